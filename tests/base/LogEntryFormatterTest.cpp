/*
 * Checks how a log record, a file name and a wide text become one UTF-16 line ending in \r\n.
 * Append adds entries to the formatter's buffer, which is read back through data() and byteCount()
 * and emptied by Clear. The tests compare whole lines, then several entries in one buffer.
 */
#include "base/LogEntryFormatter.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Logger.h"

namespace {

// The buffer is counted in bytes and a UTF-16 unit takes two, hence the division.
std::u16string Units(const LogEntryFormatter& formatter) {
  return std::u16string(reinterpret_cast<const char16_t*>(formatter.data()),
                        formatter.byteCount() / 2);
}

TEST(LogEntryFormatterTest, HeaderFiguresAndTextBecomeUtf16) {
  struct Case {
    LogRecord record;
    std::wstring text;
    std::u16string expected;
  };
  // The date packs year, month and day as decimal digits, and the time is seconds since midnight:
  // 7 * 3600 + 8 * 60 + 9 = 25689 gives 07:08:09. The year is padded to four digits, so 9991231
  // becomes 0999-12-31, and level 7 has no name of its own.
  const Case cases[] = {
      {{20260305, 7 * 3600 + 8 * 60 + 9, 2, 4242, 42, false},
       L"plain",
       u"2026-03-05 07:08:09 | ERROR | ThreadID:4242 | File: f.cpp | Line:42:plain\r\n"},
      {{9991231, 23 * 3600 + 59 * 60 + 59, 7, 1, -3, false},
       L"x",
       u"0999-12-31 23:59:59 | UNKOWN | ThreadID:1 | File: f.cpp | Line:-3:x\r\n"},
      // Outside the BMP as a pair; surrogates and values past U+10FFFF are no characters.
      {{20260305, 0, 5, 1, 1, false},
       std::wstring(L"a") + wchar_t(0x1F600) + wchar_t(0xD800) + wchar_t(0x110000) + L"中",
       u"2026-03-05 00:00:00 | DEBUG | ThreadID:1 | File: f.cpp | Line:1:a\U0001F600\uFFFD\uFFFD中"
       u"\r\n"},
      {{20260305, 0, 4, 1, 1, true},
       L"cut",
       u"2026-03-05 00:00:00 | INFO | ThreadID:1 | File: f.cpp | Line:1:cut [... cut: longer "
       u"than 1048576 characters]\r\n"},
  };
  for (const Case& c : cases) {
    // A new formatter for each case, because Append would add to the text of the one before.
    LogEntryFormatter formatter;
    formatter.Append(c.record, L"f.cpp", c.text);
    EXPECT_EQ(Units(formatter), c.expected);
  }
}

// The second's stamp is reused between entries; a new second or day must not keep the old one.
TEST(LogEntryFormatterTest, EntriesOfDifferentSecondsKeepTheirOwnTime) {
  LogEntryFormatter formatter;
  formatter.Append({20260305, 1, 4, 1, 1, false}, L"f", L"a");
  formatter.Append({20260305, 2, 4, 1, 1, false}, L"f", L"b");
  // Only the day changes here while the second stays 2, so a stamp reused by time alone would show
  // the old date.
  formatter.Append({20260306, 2, 4, 1, 1, false}, L"f", L"c");
  const std::u16string units = Units(formatter);
  EXPECT_NE(units.find(u"2026-03-05 00:00:01 | INFO | ThreadID:1 | File: f | Line:1:a\r\n"
                       u"2026-03-05 00:00:02 | INFO | ThreadID:1 | File: f | Line:1:b\r\n"
                       u"2026-03-06 00:00:02 | INFO"),
            std::u16string::npos);
  formatter.Clear();
  EXPECT_EQ(formatter.byteCount(), 0u);
}

}  // namespace
