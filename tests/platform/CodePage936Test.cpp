/*
 * Checks the conversion between CP936 bytes and wide strings in both directions. Small tables pin
 * single results, including how broken input and characters without bytes turn into '?'.
 * Exhaustive walks over the pairs and over code points up to 0x2FFFF then compare the two
 * directions with each other, so a wrong mapping shows up even where no table row names it. The
 * last tests cover the validity check and conversions running on several threads at once.
 */
#include "platform/CodePage936.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Cp936ToWide;
using platform::WideToCp936;

// A lead byte without a fitting trail costs only itself: 0x30 lies below the first trail value
// 0x40, so 81 30 gives '?' and the digit is then read on its own.
TEST(CodePage936, DecodeTable) {
  const struct {
    const char* name;
    // Rows with an embedded zero pass an explicit length, since the literal alone would end at the
    // zero. Literals are split before a "b" because a hex escape would otherwise swallow it as
    // another digit.
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"empty", "", L""},
      {"ascii with embedded zero", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"two characters", "\xD6\xD0\xCE\xC4", L"\u4E2D\u6587"},
      {"euro byte", "x\x80y", L"x\u20ACy"},
      {"lone lead byte at end", "a\xD6", L"a?"},
      {"lead byte before a line feed keeps the line feed", "\xD6\n", L"?\n"},
      {"lead byte before a digit", "\x81\x30", L"?0"},
      {"byte 0xFF",
       "a\xFF\xFF"
       "b",
       L"a\uF8F5\uF8F5b"},
      {"user-defined area start", "\xAA\xA1", L"\uE000"},
      {"user-defined area low block", "\xA1\x40", L"\uE4C6"},
      {"private-use cell beside the older mappings", "\xA2\xE4", L"\uE76D"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp936ToWide(c.bytes), c.wide) << c.name;
}

// Pairs where Windows keeps private-use code points and GB18030-2005 has standard characters
// (given for each row, to show what must not come out).
const struct {
  uint16_t pair;
  wchar_t windows;
  char32_t gb18030;
} kOlderPrivateUse[] = {
    {0xA2E3, 0xE76C, 0x20AC}, {0xA6D9, 0xE78D, 0xFE10}, {0xA6DF, 0xE793, 0xFE16},
    {0xA6EC, 0xE794, 0xFE17}, {0xA6ED, 0xE795, 0xFE18}, {0xA6F3, 0xE796, 0xFE19},
    {0xA8BC, 0xE7C7, 0x1E3F}, {0xA8BF, 0xE7C8, 0x01F9}, {0xA989, 0xE7E7, 0x303E},
    {0xA995, 0xE7F3, 0x2FFB}, {0xFE50, 0xE815, 0x2E81}, {0xFE51, 0xE816, 0x20087},
    {0xFE7E, 0xE843, 0x9FB9}, {0xFE80, 0xE844, 0x4723}, {0xFE91, 0xE855, 0x241FE},
    {0xFEA0, 0xE864, 0x9FBB},
};

std::string PairBytes(uint16_t pair) {
  // Lead byte first: 0xA2E3 becomes the bytes A2 E3.
  return {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
}

TEST(CodePage936, OlderPrivateUseMappingsBothWays) {
  for (const auto& row : kOlderPrivateUse) {
    const std::string bytes = PairBytes(row.pair);
    EXPECT_EQ(Cp936ToWide(bytes), std::wstring(1, row.windows)) << std::hex << row.pair;
    EXPECT_EQ(WideToCp936(std::wstring(1, row.windows)), bytes) << std::hex << row.pair;
    // The euro sign is exempt because it does have bytes, the single 0x80 checked below, so it
    // does not become '?'.
    if (row.gb18030 != 0x20AC) {
      EXPECT_EQ(WideToCp936(std::wstring(1, static_cast<wchar_t>(row.gb18030))), "?")
          << std::hex << static_cast<uint32_t>(row.gb18030);
    }
  }
  EXPECT_EQ(WideToCp936(L"\uF8F5"), "\xFF");
  EXPECT_EQ(WideToCp936(L"\u20AC"), "\x80");
}

TEST(CodePage936, EncodingIsTheExactInverseOfDecoding) {
  // Every character some byte sequence decodes to, and nothing else, has bytes; and they are
  // the bytes it came from.
  std::set<wchar_t> decoded;
  for (int b = 0; b <= 0xFF; ++b) {
    // 0x81 to 0xFE are lead bytes and stand for no character alone, so they are left to the pair
    // walk.
    if (b < 0x81 || b == 0xFF) decoded.insert(Cp936ToWide(std::string(1, static_cast<char>(b)))[0]);
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::wstring wide = Cp936ToWide(PairBytes(static_cast<uint16_t>(lead << 8 | trail)));
      ASSERT_EQ(wide.size(), 1u);
      // An unassigned pair also decodes to '?', which byte 0x3F has already put in the set;
      // inserting it again would look like a duplicate.
      if (wide != L"?") {
        EXPECT_TRUE(decoded.insert(wide[0]).second) << "decoded twice";
      }
    }
  }
  std::vector<uint32_t> wrong;
  std::size_t encodable = 0;
  for (uint32_t c = 0; c <= 0x2FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::wstring wide(1, static_cast<wchar_t>(c));
    const std::string bytes = WideToCp936(wide);
    // A lone "?" is both the replacement and the true encoding of U+003F, so that one character
    // counts as encodable. For others it is wrong only if some bytes decode to them.
    if (bytes == "?" && c != '?') {
      if (decoded.count(static_cast<wchar_t>(c)) != 0) wrong.push_back(c);
      continue;
    }
    ++encodable;
    if (Cp936ToWide(bytes) != wide) wrong.push_back(c);
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, first U+" << std::hex
                             << (wrong.empty() ? 0 : wrong.front());
  // Equal counts also catch a decoded character that the loop above never visits, such as a
  // surrogate value.
  EXPECT_EQ(encodable, decoded.size());
}

TEST(CodePage936, EncodeTable) {
  const struct {
    const char* name;
    std::wstring wide;
    std::string bytes;
  } cases[] = {
      {"empty", L"", ""},
      {"mixed", L"a\u4E2Db",
       "a\xD6\xD0"
       "b"},
      {"embedded zero", std::wstring(L"\0x", 2), std::string("\0x", 2)},
      {"euro sign", L"\u20AC", "\x80"},
      {"private use maps back to the user-defined area", L"\uE000", "\xAA\xA1"},
      {"emoji has no form", L"a\U0001F600b", "a?b"},
      {"hangul has no form", L"\uD55C", "?"},
      {"lone surrogate value", std::wstring(1, static_cast<wchar_t>(0xD800)), "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToCp936(c.wide), c.bytes) << c.name;
}

TEST(CodePage936, EveryValidPairRoundTrips) {
  // Whatever a valid pair decodes to must encode back to the same pair; a broken fallback
  // would turn whole blocks into '?'.
  std::vector<std::string> mismatches;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::wstring wide = Cp936ToWide(pair);
      ASSERT_EQ(wide.size(), 1u);
      if (wide != L"?" && WideToCp936(wide) != pair) mismatches.push_back(pair);
    }
  }
  EXPECT_TRUE(mismatches.empty()) << mismatches.size();
}

// Validity is stricter than decoding: a lone 0xFF decodes to U+F8F5 yet is rejected, while a lone
// 0x80 passes.
TEST(CodePage936, ValidityFollowsPairStructure) {
  EXPECT_TRUE(platform::IsValidCp936(""));
  EXPECT_TRUE(platform::IsValidCp936("abc\xD6\xD0\x80"));
  EXPECT_FALSE(platform::IsValidCp936("abc\xD6"));
  EXPECT_FALSE(platform::IsValidCp936("\xD6\x30"));
  EXPECT_FALSE(platform::IsValidCp936("\xFF"));  // a byte of its own, but no pair structure
}

TEST(CodePage936, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
  // One slot per thread, sized before any starts, so the counts need no lock; they are read only
  // after the joins.
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        if (Cp936ToWide(WideToCp936(L"\u4E2D\u6587\u20AC")) != L"\u4E2D\u6587\u20AC") ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
