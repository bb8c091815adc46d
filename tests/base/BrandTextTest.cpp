/*
 * Checks how a brand key selects the product name and help page, and how brand words in a text are
 * swapped from one brand to another. Keys other than the second brand's exact one fall back to the
 * default brand, which the empty key also gives.
 */
#include "base/BrandText.h"

#include <gtest/gtest.h>

namespace {

TEST(BrandText, OnlyTheExactKeySelectsTheSecondBrand) {
  // Near misses in case, surrounding blanks and length must all act like the empty key.
  for (const char* key : {"", "qvdx", "TMBR", "tmbr ", " tmbr", "tmb"}) {
    EXPECT_EQ(GetBrandName(key), GetBrandName("")) << key;
    EXPECT_EQ(GetHelpUrlByChannel(key), GetHelpUrlByChannel("")) << key;
  }
  EXPECT_NE(GetBrandName("tmbr"), GetBrandName(""));
}

TEST(BrandText, HelpPagesAreHttpsWithTheirPaths) {
  const std::wstring second = GetHelpUrlByChannel("tmbr");
  const std::wstring def = GetHelpUrlByChannel("qvdx");
  EXPECT_TRUE(second.starts_with(L"https://"));
  EXPECT_TRUE(second.ends_with(L"/sp-help.html"));
  EXPECT_TRUE(def.starts_with(L"https://"));
  EXPECT_TRUE(def.ends_with(L"/tutorial/174.html#Guide-64350ee5642e3"));
}

// Swaps do not always reverse: two company names of the default brand become one in the second,
// and the way back yields just the first of them. With the second brand as both source and target,
// even a default brand word stays.
TEST(BrandText, WordSwapTable) {
  const struct {
    const char* source;
    const char* target;
    std::wstring in;
    std::wstring out;
  } cases[] = {
      {"", "tmbr", L"Qovi文字转语音", L"Tembra"},
      {"", "tmbr", L"欢迎使用Qovi - Orlunasoft & Kelvrasoft",
       L"欢迎使用Tembra - Tembra工作室 & Tembra工作室"},
      {"", "qvdx", L"Kelvrasoft出品的Qovi", L"Orlunasoft出品的Qovi"},
      {"tmbr", "", L"Tembra工作室", L"Orlunasoft"},
      {"tmbr", "", L"Tembra - Tembra工作室", L"Qovi文字转语音 - Orlunasoft"},
      {"tmbr", "tmbr", L"Tembra工作室 Qovi", L"Tembra工作室 Qovi"},
      {"", "tmbr", L"没有品牌词", L"没有品牌词"},
      {"", "tmbr", L"", L""},
      // Inserted words are not replaced again: the title is swapped whole before the brand.
      {"", "tmbr", L"QoviQovi文字转语音", L"TembraTembra"},
  };
  for (const auto& c : cases) {
    std::wstring text = c.in;
    // Target comes before source, and both are plain strings, so swapped arguments would still
    // compile.
    ReplaceBrandWords(c.target, c.source, text);
    EXPECT_EQ(text, c.out) << c.source << " -> " << c.target;
    // The first call edits its text in place, so the second function needs a fresh copy to be held
    // to the same table.
    std::wstring again = c.in;
    ReplaceProductName(c.target, again, c.source);
    EXPECT_EQ(again, c.out);
  }
}

}  // namespace
