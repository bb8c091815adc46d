/*
 * Checks the text and number helpers, mostly with tables whose inputs sit at the edges where the
 * output changes form. A loop runs each table and prints the input or the row's name on a
 * mismatch. The round trip at the end feeds one pinyin conversion into the other; otherwise the
 * tests share nothing and can run in any order.
 */
#include "base/FormatUtil.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Sizes below 10 bytes, negatives included, show as 0K. Kilobytes are cut off, so 1048575 stays
// 1023K, while megabytes round to one decimal, so 1073741823 becomes 1024M and not 1G. No unit
// follows G: 5 << 40 gives 5120G.
TEST(FormatUtil, FormatFileSizeTable) {
  const struct {
    int64_t bytes;
    const wchar_t* text;
  } cases[] = {
      {0, L"0K"},
      {9, L"0K"},
      {-5, L"0K"},
      {10, L"10B"},
      {1023, L"1023B"},
      {1024, L"1K"},
      {1048575, L"1023K"},
      {1048576, L"1M"},
      {1572864, L"1.5M"},
      {1073741823, L"1024M"},
      {1073741824, L"1G"},
      {1610612736, L"1.5G"},
      {int64_t{5} << 40, L"5120G"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

// Zero minutes appear only between hours and seconds: 3601 keeps them, 3600 leaves them out.
TEST(FormatUtil, FormatDurationTable) {
  const struct {
    int32_t seconds;
    const wchar_t* text;
  } cases[] = {
      {0, L"0秒"},
      {59, L"59秒"},
      {60, L"1分"},
      {61, L"1分1秒"},
      {3599, L"59分59秒"},
      {3600, L"1小时"},
      {3601, L"1小时0分1秒"},
      {3660, L"1小时1分"},
      {7322, L"2小时2分2秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(FormatUtil, UrlEncodeTable) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a b", "a+b"},
      {"=@!~-_.", "=@!~-_."},
      {"+/*", "%2B%2F%2A"},
      {"\xE4\xB8\xAD", "%E4%B8%AD"},
      {std::string("\0&", 2), "%00%26"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

TEST(FormatUtil, RoundToIntHalfAwayFromZero) {
  EXPECT_EQ(RoundToInt(2.5), 3);
  EXPECT_EQ(RoundToInt(-2.5), -3);
  EXPECT_EQ(RoundToInt(2.49), 2);
  EXPECT_EQ(RoundToInt(0.0), 0);
  EXPECT_EQ(RoundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(RoundToInt(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt(-1e300), std::numeric_limits<int32_t>::min());
}

// The scale is the smaller of the two side ratios and never above 1: 200x100 in a 100x100 box
// halves to 100x50, and the 50 rows left over are split into 25 above and 25 below.
TEST(FormatUtil, CalcCenteredFitRectTable) {
  const struct {
    const char* name;
    int32_t sw, sh, bw, bh;
    int32_t l, t, r, b;
  } cases[] = {
      {"wide picture", 200, 100, 100, 100, 0, 25, 100, 75},
      {"small picture not enlarged", 50, 50, 100, 100, 25, 25, 75, 75},
      {"tall picture", 100, 400, 200, 200, 75, 0, 125, 200},
      {"zero height", 100, 0, 100, 100, 0, 0, 0, 0},
      {"unknown size", -1, -1, 100, 100, 0, 0, 0, 0},
      {"empty box", 100, 100, 0, 50, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting from 7 shows that the all-zero results are really written and not just left over.
    int32_t l = 7, t = 7, r = 7, b = 7;
    CalcCenteredFitRect(c.sw, c.sh, c.bw, c.bh, l, t, r, b);
    EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{c.l, c.t, c.r, c.b}))
        << c.name;
  }
}

// A tag runs from the last '<' before a '>', so "<a<b>" keeps "<a". In "<<b>>" the removal of
// "<b>" leaves "<>", which goes too.
TEST(FormatUtil, RemoveMarkupTagsTable) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"<b>word</b>", "word"},       {"a>b", "a>b"}, {"a<b", "a<b"}, {"<a<b>", "<a"},
      {"x<p a=\"1\">y</p>z", "xyz"}, {"<<b>>", ""},  {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    RemoveMarkupTags(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// Tone 5 only loses its digit, 0 is no tone and stays, and v is written as ü. With no vowel to
// mark, "m2" still drops the digit.
TEST(FormatUtil, PinyinNumberToToneMarkTable) {
  const struct {
    std::wstring in;
    std::wstring out;
  } cases[] = {
      {L"hao3", L"hǎo"},  {L"liu2", L"liú"}, {L"ma5", L"ma"}, {L"a", L"a"},
      {L"hao0", L"hao0"}, {L"gui4", L"guì"}, {L"lv3", L"lǚ"}, {L"lü4", L"lǜ"},
      {L"nv5", L"nü"},    {L"m2", L"m"},     {L"", L""},      {L"xue2", L"xué"},
  };
  for (const auto& c : cases) EXPECT_EQ(PinyinNumberToToneMark(c.in), c.out) << c.in;
}

TEST(FormatUtil, PinyinToneMarkToNumberTable) {
  const struct {
    std::wstring in;
    std::wstring out;
  } cases[] = {
      {L"hǎo", L"hao3"}, {L"ma", L"ma5"},   {L"lǚ", L"lv3"}, {L"ma3", L"ma3"},
      {L"", L""},        {L"liú", L"liu2"}, {L"nǘ", L"nv2"},
  };
  for (const auto& c : cases) EXPECT_EQ(PinyinToneMarkToNumber(c.in), c.out) << c.in;
}

TEST(FormatUtil, PinyinRoundTripsForEveryVowelAndTone) {
  for (const wchar_t* base : {L"ba", L"bo", L"de", L"di", L"du", L"lv", L"liu", L"gui"}) {
    for (wchar_t tone = L'1'; tone <= L'4'; ++tone) {
      const std::wstring numbered = std::wstring(base) + tone;
      EXPECT_EQ(PinyinToneMarkToNumber(PinyinNumberToToneMark(numbered)), numbered);
    }
  }
}

}  // namespace
