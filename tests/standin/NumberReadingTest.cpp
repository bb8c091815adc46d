/*
 * Checks how a number's text becomes words, comparing strings only, so no voice has to run. The
 * first test drives NumberWords through a table of number, reading and language. The second drives
 * SpokenNumber, whose Mandarin result is phoneme codes in double brackets and whose English result
 * stays plain words. No state passes between the cases, so rows can be added or moved freely.
 */
#include "service/NumberReading.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

// The words each reading gives a number, as a person would say it.
TEST(NumberReading, NumbersInTheWordsOfTheirReading) {
  using enum NumberReading;
  // 2026 recurs under each reading so that a mix-up of readings shows. Other rows pin edges:
  // sixteen digits as Cardinal fall back to digit by digit, and Mandarin 15 drops the leading one
  // that 110 keeps before its ten. Telephone groups eleven bare digits 3-4-4, while the hyphen in
  // 010-12345678 ends a group.
  const struct {
    const char* number;
    NumberReading reading;
    bool mandarin;
    // Plain expects empty words too, even for a well-formed 2026.
    const char* words;  // empty: no number of that kind, read as it stands
  } cases[] = {
      {.number = "2026", .reading = Digits, .mandarin = false, .words = "two zero two six"},
      {.number = "2026",
       .reading = Cardinal,
       .mandarin = false,
       .words = "two thousand twenty-six"},
      {.number = "2026", .reading = Telephone, .mandarin = false, .words = "two oh two six"},
      {.number = "13800138000",
       .reading = Telephone,
       .mandarin = false,
       .words = "one three eight, oh oh one three, eight oh oh oh"},
      {.number = "0", .reading = Cardinal, .mandarin = false, .words = "zero"},
      {.number = "1,000,015",
       .reading = Cardinal,
       .mandarin = false,
       .words = "one million fifteen"},
      {.number = "105", .reading = Cardinal, .mandarin = false, .words = "one hundred five"},
      {.number = "-3.25",
       .reading = Cardinal,
       .mandarin = false,
       .words = "minus three point two five"},
      {.number = "1234567890123456",
       .reading = Cardinal,
       .mandarin = false,
       .words = "one two three four five six seven eight nine zero one two three four five six"},
      {.number = "12x", .reading = Cardinal, .mandarin = false, .words = ""},
      {.number = "1-2", .reading = Digits, .mandarin = false, .words = ""},
      {.number = "2026", .reading = Digits, .mandarin = true, .words = "二零二六"},
      {.number = "2026", .reading = Cardinal, .mandarin = true, .words = "两千零二十六"},
      {.number = "2026", .reading = Telephone, .mandarin = true, .words = "二零二六"},
      {.number = "2", .reading = Cardinal, .mandarin = true, .words = "二"},
      {.number = "15", .reading = Cardinal, .mandarin = true, .words = "十五"},
      {.number = "110", .reading = Cardinal, .mandarin = true, .words = "一百一十"},
      {.number = "1012", .reading = Cardinal, .mandarin = true, .words = "一千零一十二"},
      {.number = "20000", .reading = Cardinal, .mandarin = true, .words = "两万"},
      {.number = "100005", .reading = Cardinal, .mandarin = true, .words = "十万零五"},
      {.number = "100000001", .reading = Cardinal, .mandarin = true, .words = "一亿零一"},
      {.number = "1000000000000", .reading = Cardinal, .mandarin = true, .words = "一万亿"},
      {.number = "-0.5", .reading = Cardinal, .mandarin = true, .words = "负零点五"},
      {.number = "13800138000",
       .reading = Telephone,
       .mandarin = true,
       .words = "幺三八，零零幺三，八零零零"},
      {.number = "010-12345678",
       .reading = Telephone,
       .mandarin = true,
       .words = "零幺零，幺二三四，五六七八"},
      {.number = "2026", .reading = Plain, .mandarin = true, .words = ""},
  };
  for (const auto& c : cases) {
    // EXPECT rather than ASSERT, so one wrong row does not hide those after it. The reading is
    // cast because a scoped enum has no stream output of its own; a failure shows its numeric
    // value.
    EXPECT_EQ(NumberWords(c.number, c.reading, c.mandarin), c.words)
        << c.number << " read " << static_cast<int>(c.reading)
        << (c.mandarin ? " in Mandarin" : "");
  }
}

// The Mandarin voice says numerals its dictionary lacks by their syllables; the groups of a
// telephone number keep their pause.
TEST(NumberReading, MandarinNumeralsAreSaidByTheirSyllables) {
  EXPECT_EQ(SpokenNumber("20", NumberReading::Cardinal, true), "[['@r51]] [[s.'i.35]]");
  // The space splits the number into two groups, and their comma stays outside the brackets, apart
  // from the phonemes.
  EXPECT_EQ(SpokenNumber("1 2", NumberReading::Telephone, true), "[[j'Au55]], [['@r51]]");
  EXPECT_EQ(SpokenNumber("20", NumberReading::Cardinal, false), "twenty");
}

}  // namespace
}  // namespace standin
