/*
 * Pins down the contracts of the helpers for number and GUID text, replacing, splitting, local
 * time, bounded formatting and path parts. Most tests are tables run by one loop, so a new case is
 * a new row, and many rows stream their input to name the one that fails. The tests share no
 * fixture. The time test alone changes process-wide state, the TZ variable, and restores it before
 * it ends.
 */
#include "base/CommonHelper.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>

namespace {

// Parsing skips leading blanks, takes an optional sign and stops at the first character that is no
// digit; without digits the result is 0. Values out of range clamp to the limits of the type
// instead of wrapping: "2147483648" gives 2147483647 from StringToInt but stays exact in
// StringToInt64.
TEST(CommonHelper, NumbersToTextAndBack) {
  EXPECT_EQ(IntToString(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  const struct {
    std::string text;
    int64_t asInt;
    int64_t asInt64;
  } cases[] = {
      {"", 0, 0},
      {"  \t+17xyz", 17, 17},
      {"-0012", -12, -12},
      {"x12", 0, 0},
      {"- 5", 0, 0},
      {"2147483648", std::numeric_limits<int32_t>::max(), 2147483648},
      {"-2147483649", std::numeric_limits<int32_t>::min(), -2147483649},
      {"9223372036854775807", std::numeric_limits<int32_t>::max(),
       std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int32_t>::min(),
       std::numeric_limits<int64_t>::min()},
      {"99999999999999999999999", std::numeric_limits<int32_t>::max(),
       std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999999", std::numeric_limits<int32_t>::min(),
       std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringToInt(c.text), c.asInt) << c.text;
    EXPECT_EQ(StringToInt64(c.text), c.asInt64) << c.text;
  }
}

// The search goes on behind the inserted text, so "aaa" with "a" replaced by "aa" ends at six
// letters instead of growing forever. An empty search text leaves the input unchanged.
TEST(CommonHelper, ReplaceAllResumesAfterTheInsertedText) {
  const struct {
    std::string text, from, to, out;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa"}, {"abcabc", "bc", "", "aa"}, {"xyz", "q", "r", "xyz"},
      {"", "a", "b", ""},           {"abc", "", "x", "abc"},
  };
  // The row is copied, not bound by reference, because the table is const and ReplaceAll is to get
  // a modifiable string.
  for (auto c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out);

  std::wstring wide = L"中中中";
  EXPECT_EQ(ReplaceAllW(wide, L"中", L"中中"), L"中中中中中中");
  std::wstring path = L"a/b/c";
  EXPECT_EQ(ReplaceAllW(path, L"/", L"\\"), L"a\\b\\c");
}

// Empty pieces at the front and in the middle are kept, but nothing is added after a final
// separator: ",a,,b," gives "", "a", "", "b". An empty text or separator gives no pieces and still
// returns 0.
TEST(CommonHelper, SplitStringATable) {
  const struct {
    std::string text;
    std::string separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {",a,,b,", ",", {"", "a", "", "b"}}, {"a", ",", {"a"}}, {"", ",", {}}, {"a,b", "", {}},
      {"a::b::", "::", {"a", "b"}},
  };
  for (const auto& c : cases) {
    // The vector starts filled to show that pieces are appended and earlier elements stay.
    std::vector<std::string> out{"before"};
    EXPECT_EQ(SplitStringA(c.text, out, c.separator), 0);
    std::vector<std::string> expected{"before"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(out, expected) << c.text;
  }
}

TEST(CommonHelper, SplitStringWTable) {
  const struct {
    std::wstring text;
    std::wstring separator;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"a,,b,", L",", {L"a", L"", L"b"}},
      {L"\u654f\u611f\r\n\u8bcd", L"\r\n", {L"\u654f\u611f", L"\u8bcd"}},
      {L"a", L",", {L"a"}},
      {L"", L",", {}},
      {L"a,b", L"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> out{L"before"};
    EXPECT_EQ(SplitStringW(c.text, out, c.separator), 0);
    std::vector<std::wstring> expected{L"before"};
    expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
    EXPECT_EQ(out, expected);
  }
}

TEST(CommonHelper, NewGuidStringAIsTheBracedRegistryForm) {
  const std::string guid = NewGuidStringA();
  // 32 hex digits, four hyphens and two braces make 38.
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid.back(), '}');
  for (std::size_t i = 1; i < 37; ++i) {
    // With the brace at index 0, groups of 8, 4, 4, 4 and 12 digits put the hyphens at 1 + 8 = 9,
    // then 14, 19 and 24.
    const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
    const char c = guid[i];
    EXPECT_TRUE(hyphen ? c == '-' : (std::isdigit(c) || (c >= 'A' && c <= 'F'))) << guid;
  }
  EXPECT_NE(NewGuidStringA(), guid);
}

TEST(CommonHelper, FormatTime64InLocalTime) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // the pointer serves only to tell an unset variable from an empty one.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(FormatTime64(0, ""), "1970-01-01 00:00:00");
  // One day plus 3661 seconds is 2 January, 01:01:01. The format receives year, month, day, hour,
  // minute and second as integers, so a plain %d shows them without leading zeros.
  EXPECT_EQ(FormatTime64(86400 + 3661, "%d/%d/%d %d-%d-%d"), "1970/1/2 1-1-1");
  ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
  EXPECT_EQ(FormatTime64(0, ""), "1970-01-01 08:00:00");
  if (old != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // The result is cut to at most 255 characters, however long the format is.
  EXPECT_LE(FormatTime64(0, std::string(400, 'x')).size(), 255u);
}

TEST(CommonHelper, FormatToBuffersStopAt99Characters) {
  char narrow[100];
  FormatToBuffer100(narrow, "%s", std::string(150, 'n').c_str());
  EXPECT_EQ(std::string(narrow), std::string(99, 'n'));
  wchar_t wide[100];
  FormatToBufferW100(wide, L"%ls", std::wstring(150, L'w').c_str());
  EXPECT_EQ(std::wstring(wide), std::wstring(99, L'w'));
  // Writing a short text over the full buffer shows that each call ends its own text.
  FormatToBufferW100(wide, L"%d.%d", 1, 2);
  EXPECT_EQ(std::wstring(wide), L"1.2");
}

TEST(CommonHelper, NewGuidsAreRegistryFormAndDistinct) {
  std::set<std::wstring> seen;
  for (int i = 0; i < 100; ++i) {
    const std::wstring g = NewGuidStringW();
    ASSERT_EQ(g.size(), 38u);
    EXPECT_EQ(g.front(), L'{');
    EXPECT_EQ(g.back(), L'}');
    for (std::size_t k : {9u, 14u, 19u, 24u}) EXPECT_EQ(g[k], L'-');
    for (wchar_t c : g)
      EXPECT_TRUE(std::wstring_view(L"{}-0123456789ABCDEF").find(c) != std::wstring_view::npos);
    seen.insert(g);
  }
  // A set drops duplicates, so 100 elements mean that no two GUIDs were equal.
  EXPECT_EQ(seen.size(), 100u);
}

// The name is what follows the last slash, and the extension starts at the last dot of that name.
// A dot in a folder name does not count, nor does one that begins the name, as in ".hidden".
TEST(CommonHelper, FileNameAndExtensionTable) {
  const struct {
    std::string path, name, ext;
  } cases[] = {
      {"/music/a.mp3", "a.mp3", ".mp3"},
      {"/music/a.b.wav", "a.b.wav", ".wav"},
      {"/music.d/readme", "readme", ""},
      {"plain", "plain", ""},
      {"/music/\xE4\xB8\xAD.MP4", "\xE4\xB8\xAD.MP4", ".MP4"},
      {"", "", ""},
      {"/music/", "", ""},
      {"/home/.hidden", ".hidden", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetFileNameUtf8(c.path), c.name) << c.path;
    EXPECT_EQ(GetFileExtensionUtf8(c.path), c.ext) << c.path;
  }
}

}  // namespace
