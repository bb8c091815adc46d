/*
 * Checks the text helpers: formatting, splitting, trimming, file names, unicode escapes, the
 * clipboard and comparison without case. Most tests run a table of inputs and expected results,
 * and print the input or the case's name on failure. Output variables often start with old
 * content, which shows whether a helper replaces it, empties it or leaves it alone.
 */
#include "base/TextUtil.h"

#include <gtest/gtest.h>

#include "base/Encoding.h"
#include "platform/Clipboard.h"

namespace {

TEST(TextUtil, FormatWStringAnyLength) {
  std::wstring out = L"old";
  FormatWString(out, L"%d-%ls", 7, L"\u4E2D");
  EXPECT_EQ(out, L"7-\u4E2D");

  // 5000 characters must come back whole, so the helper cannot rely on a small fixed buffer.
  const std::wstring longText(5000, L'x');
  FormatWString(out, L"%ls", longText.c_str());
  EXPECT_EQ(out, longText);

  out = L"kept";
  // An empty or null format leaves the target as it was, unlike a format that fails, which empties
  // it (see the next test).
  FormatWString(out, L"");
  EXPECT_EQ(out, L"kept");
  FormatWString(out, nullptr);
  EXPECT_EQ(out, L"kept");
}

TEST(TextUtil, FormatWStringInvalidFormatGivesEmpty) {
  std::wstring out = L"old";
  // A narrow argument that cannot be converted fails the whole format.
  FormatWString(out, L"%s", "\xFF\xFE");
  EXPECT_EQ(out, L"");
}

TEST(TextUtil, SplitStringTable) {
  const struct {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", "\r\n", {""}},
      {"a", "\r\n", {"a"}},
      {"HTTP/1.1 200\r\nHost: x", "\r\n", {"HTTP/1.1 200", "Host: x"}},
      {"line\r\n", "\r\n", {"line", ""}},
      {"\r\na", "\r\n", {"", "a"}},
      {"a,,b", ",", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    // The old entry must be gone afterwards: the list is replaced, not extended.
    std::vector<std::string> out{"stale"};
    SplitString(out, c.text, c.delimiter);
    // The pieces always number one more than the delimiters found, so empty text gives one empty
    // piece and "a,,b" gives three.
    EXPECT_EQ(out, c.pieces) << c.text;
  }
}

TEST(TextUtil, SplitWStringTable) {
  const struct {
    std::wstring text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {L"", {L""}},
      {L"/home/a.txt", {L"", L"home", L"a.txt"}},
      {L"home/dir/", {L"home", L"dir", L""}},
      {L"a//b", {L"a", L"", L"b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::wstring> out{L"stale"};
    // The delimiter comes first here, whereas SplitString takes it last.
    EXPECT_TRUE(SplitWString(L"/", out, c.text));
    EXPECT_EQ(out, c.pieces) << c.text;
  }
}

TEST(TextUtil, TrimBothForms) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {" \t a b\r\n", "a b"}, {"\r\n\t ", ""}, {"", ""}, {"x", "x"}, {"\va\v", "\va\v"},
  };
  // Only spaces, tabs, carriage returns and line feeds are trimmed, and only at the ends: the
  // blank inside "a b" and the vertical tabs stay. The narrow and the wide form must agree on each
  // case.
  for (const auto& c : cases) {
    std::string narrow = c.in;
    TrimString(narrow);
    EXPECT_EQ(narrow, c.out) << c.in;
    std::wstring wide = Utf8ToWide(c.in);
    TrimWString(wide);
    EXPECT_EQ(wide, Utf8ToWide(c.out)) << c.in;
  }
}

TEST(TextUtil, RemoveInvalidFileNameChars) {
  std::wstring name = L"a\\b/c:d*e?f\"g<h>i|j\nk\tl\rm \u4E2D.txt";
  EXPECT_TRUE(RemoveInvalidFileNameChars(name));
  // The forbidden characters are dropped, not replaced, along with the line feed, tab and carriage
  // return. The space, the dot and the Chinese character stay.
  EXPECT_EQ(name, L"abcdefghijklm \u4E2D.txt");
}

TEST(TextUtil, UnescapeUnicodeToUtf8Table) {
  const std::string zhong = "\xE4\xB8\xAD";
  const struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"backslash", "\\u4e2d", zhong},
      {"percent", "%u4e2d", zhong},
      {"slash", "/u4e2d", zhong},
      {"upper-case U and digits", "\\U4E2D", zhong},
      {"text around", "a\\u4e2db", "a" + zhong + "b"},
      {"surrogate pair joins", "\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
      {"lone surrogate repaired", "\\ud83dx", "\xEF\xBF\xBDx"},
      {"digits stop at a non-digit, six characters are skipped", "\\u41zzz", "Az"},
      {"escape cut short at the end", "ab\\u4", "ab\x04"},
      {"bare marker at the end", "ab\\u", std::string("ab\0", 3)},
      {"lone backslash", "a\\b", "a\\b"},
      {"plain U is lowered too", "UP", "uP"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeUnicodeToUtf8(c.in), c.out) << c.name;
}

// Keeps the last text it was given, and answers with `accept`, so a test can play a clipboard that
// refuses.
class FakeClipboard : public platform::IClipboard {
 public:
  bool SetText(const std::wstring& text) override {
    last = text;
    return accept;
  }
  std::wstring last;
  bool accept = true;
};

TEST(TextUtil, CopyTextToClipboardKeepsEveryCharacter) {
  // Has to come before SetClipboard: with no clipboard registered the copy reports false.
  EXPECT_FALSE(CopyTextToClipboard(L"nobody listens"));
  FakeClipboard fake;
  platform::SetClipboard(&fake);
  EXPECT_TRUE(CopyTextToClipboard(L"\u4E2D\U0001F600\uD55C"));
  EXPECT_EQ(fake.last, L"\u4E2D\U0001F600\uD55C");
  // The rich edits' paragraph ends become the desktop's line feeds.
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } breaks[] = {
      {L"line one\rline two", L"line one\nline two"},
      {L"a\r\nb\nc\r", L"a\nb\nc\n"},
      {L"\r\r\n\n", L"\n\n\n"},
  };
  // A carriage return and line feed together count as one break, and either alone as one:
  // "\r\r\n\n" is a lone return, a pair and a lone feed, so three line feeds.
  for (const auto& c : breaks) {
    EXPECT_TRUE(CopyTextToClipboard(c.in));
    EXPECT_EQ(fake.last, c.out);
  }
  // A refusal by the clipboard itself has to reach the caller.
  fake.accept = false;
  EXPECT_FALSE(CopyTextToClipboard(L"x"));
  platform::SetClipboard(nullptr);
}

TEST(TextUtil, CompareNoCaseW) {
  EXPECT_EQ(CompareNoCaseW(L"abc", L"ABC", 3), 0);
  // Only the first 3 characters count, so the differing X and Y are not compared.
  EXPECT_EQ(CompareNoCaseW(L"abcX", L"ABCY", 3), 0);
  EXPECT_LT(CompareNoCaseW(L"abc", L"abd", 3), 0);
  EXPECT_GT(CompareNoCaseW(L"b", L"A", 1), 0);
  // Both end together before count: equal, and nothing past the zeros is read.
  EXPECT_EQ(CompareNoCaseW(L"ab", L"AB", 100), 0);
  // A text that ends earlier is not equal to a longer one that starts with it.
  EXPECT_NE(CompareNoCaseW(L"ab", L"abc", 100), 0);
}

}  // namespace
