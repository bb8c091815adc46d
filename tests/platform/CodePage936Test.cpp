#include "platform/CodePage936.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using platform::Cp936ToWide;
using platform::WideToCp936;

TEST(CodePage936, DecodeTable) {
  const struct {
    const char* name;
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
      {"byte 0xFF", "\xFF", L"?"},
      {"user-defined area start", "\xAA\xA1", L"\uE000"},
      {"user-defined area low block", "\xA1\x40", L"\uE4C6"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp936ToWide(c.bytes), c.wide) << c.name;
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
  // The euro sign has a second pair besides 0x80; it encodes to the single byte.
  for (const auto& pair : mismatches) EXPECT_EQ(Cp936ToWide(pair), L"\u20AC");
  EXPECT_LE(mismatches.size(), 1u);
}

TEST(CodePage936, ValidityFollowsPairStructure) {
  EXPECT_TRUE(platform::IsValidCp936(""));
  EXPECT_TRUE(platform::IsValidCp936("abc\xD6\xD0\x80"));
  EXPECT_FALSE(platform::IsValidCp936("abc\xD6"));
  EXPECT_FALSE(platform::IsValidCp936("\xD6\x30"));
  EXPECT_FALSE(platform::IsValidCp936("\xFF"));
}

TEST(CodePage936, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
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
