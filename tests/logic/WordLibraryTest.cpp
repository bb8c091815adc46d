/*
 * Table-driven checks of ParsePolyphonicLibrary, FindWordStretches and IsValidDeviceId. Each test
 * lists its rows in place, calls the function once per row and compares the complete result with
 * the expected one. The comparisons are EXPECT checks, so a failing row is reported by its label
 * and the rows after it still run.
 */
#include "logic/WordLibrary.h"

#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A line counts only when both brackets are on it. "4E50(le4,\r\nyue4)" therefore gives no entry
// for 4E50, while the 957F line after it is still read.
TEST(WordLibrary, PolyphonicLinesTable) {
  struct Case {
    const char* name;
    std::string text;
    std::map<char16_t, std::wstring> table;
  } cases[] = {
      {"two readings", "4E50(le4,yue4)\r\n", {{0x4E50, L"le4,yue4"}}},
      {"one reading is not stored", "4E00(yi1)\r\n", {}},
      {"text between code and bracket", "4E50\xE4\xB9\x90 (le4,yue4)\r\n", {{0x4E50, L"le4,yue4"}}},
      {"last line without a line end",
       "4E00(yi1)\r\n884c(xing2,hang2)",
       {{0x884C, L"xing2,hang2"}}},
      {"closing bracket on the next line",
       "4E50(le4,\r\nyue4)\r\n957F(chang2,zhang3)\r\n",
       {{0x957F, L"chang2,zhang3"}}},
      {"no closing bracket at all", "4E50(le4,yue4\r\n", {}},
      {"empty line between does not shift the next one",
       "4E50(le4,yue4)\r\n\r\n884C(xing2,hang2)\r\n",
       {{0x4E50, L"le4,yue4"}, {0x884C, L"xing2,hang2"}}},
      {"later line replaces", "4E50(a,b)\r\n4E50(le4,yue4)\r\n", {{0x4E50, L"le4,yue4"}}},
      {"bracket inside the first four characters does not count", "4E(a,b)\r\n", {}},
      {"only the first brackets count", "4E50(le4,yue4)(x,y)\r\n", {{0x4E50, L"le4,yue4"}}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    std::map<char16_t, std::wstring> table;
    ParsePolyphonicLibrary(c.text, table);
    // Comparing whole maps also catches entries that should not have been stored, such as a
    // character with a single reading.
    EXPECT_EQ(table, c.table) << c.name;
  }
}

TEST(WordLibrary, StretchesTable) {
  struct Case {
    const char* name;
    std::wstring text;
    std::vector<std::wstring> words;
    // The table is filled before the call because the function adds to it: {7,1} survives a text
    // without hits, while {0,9} gives way to {0,2}.
    std::map<int32_t, int32_t> before;
    // Start position to length. In "xabcx", "ab" covers 1 to 2 and "bc" covers 2 to 3, so they
    // join into {1, 3}.
    std::map<int32_t, int32_t> after;
  } cases[] = {
      {"overlapping words merge", L"xabcx", {L"ab", L"bc"}, {}, {{1, 3}}},
      {"touching occurrences merge", L"abab", {L"ab"}, {}, {{0, 4}}},
      {"no hit leaves the table as it was", L"xyz", {L"ab"}, {{7, 1}}, {{7, 1}}},
      {"empty word is skipped", L"abc", {L"", L"c"}, {}, {{2, 1}}},
      {"separate hits stay apart", L"ab-ab", {L"ab"}, {}, {{0, 2}, {3, 2}}},
      {"contained word", L"xabcdx", {L"abcd", L"bc"}, {}, {{1, 4}}},
      {"an entry of the same start is overwritten", L"ab", {L"ab"}, {{0, 9}}, {{0, 2}}},
      // A character outside the BMP counts two code units, as the editor counts them.
      {"positions in UTF-16 units", L"\U0001F600\u654F\u611F", {L"\u654F\u611F"}, {}, {{2, 2}}},
      {"word outside the BMP", L"a\U0001F600b", {L"\U0001F600b"}, {}, {{1, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> words;
    for (const auto& word : c.words) words.push_back(platform::WideToUtf16(word));
    std::map<int32_t, int32_t> stretches = c.before;
    FindWordStretches(platform::WideToUtf16(c.text), words, stretches);
    EXPECT_EQ(stretches, c.after) << c.name;
  }
}

TEST(WordLibrary, DeviceIdTable) {
  struct Case {
    // A std::string with an explicit length keeps the zero byte in the last row; a plain literal
    // would end at "ab".
    std::string id;
    bool valid;
  } cases[] = {
      {"0F6C4A2B-9D1E-4C3B-8A7F-112233445566", true},
      {"abc", true},
      {"", false},
      {"abc\r\n", false},
      {"0F6C4A2B-9D1E-4C3B-8A7F-112233445566\r\nX-Evil: 1", false},
      {"{0F6C4A2B-9D1E-4C3B-8A7F-112233445566}", false},
      {"0F6C4A2B-9D1E-4C3B-8A7F-1122334455667", false},
      {"zz", false},
      {std::string("ab\0cd", 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDeviceId(c.id), c.valid) << c.id;
}

}  // namespace
