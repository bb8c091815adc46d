#include "base/LogTail.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "support/TempFolder.h"

namespace {

std::string Bytes(std::u16string_view units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

std::string ReadAll(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[4096];
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  if (fd >= 0) ::close(fd);
  return text;
}

// The time is filled in at the write, from the clock's seconds and the offset the tail was made
// with; the file gets the entries as the logger writes them, after a new file's byte-order mark.
TEST(LogTailTest, EntriesAreStampedWithTheLocalTimeOfTheWrite) {
  const struct {
    long long utc;
    long offset;
    const char16_t* stamp;
  } cases[] = {
      {0, 0, u"1970-01-01 00:00:00"},
      {1709251199, 3600, u"2024-03-01 00:59:59"},   // past a leap day by the offset
      {1735691400, -3600, u"2024-12-31 23:30:00"},  // back into the previous year
      {951825600, 0, u"2000-02-29 12:00:00"},       // a century that is a leap year
      {4107542400, 0, u"2100-03-01 00:00:00"},      // one that is not
      {-1, 0, u"1969-12-31 23:59:59"},
  };
  testing_support::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc);
    LogTail tail(c.offset);
    tail.Add(2, 77, L"a.cpp", 10, L"first");
    tail.Add(4, 77, L"b.cpp", 20, L"второй 中");
    const std::u16string stamp = c.stamp;
    const std::u16string expected =
        stamp + u" | ERROR | ThreadID:77 | File: a.cpp | Line:10:first\r\n" + stamp +
        u" | INFO | ThreadID:77 | File: b.cpp | Line:20:второй 中\r\n";
    const std::string path = folder.Utf8("log");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tail.Write(fd, c.utc));
    ::close(fd);
    EXPECT_EQ(ReadAll(path), "\xFF\xFE" + Bytes(expected));
  }
}

// The framing the logger opens its file with: a byte-order mark for a new file, a byte that
// evens out one a cut-short write left at an odd size, nothing before entries of a sound one.
TEST(LogTailTest, EntriesGoAfterTheLogFilesOwnFraming) {
  const struct {
    const char* what;
    std::string before;
    std::string framing;
  } cases[] = {
      {"a new file", "", "\xFF\xFE"},
      {"a file cut short",
       std::string("\xFF\xFE"
                   "a",
                   3),
       std::string(1, '\0')},
      {"a sound file",
       std::string("\xFF\xFE"
                   "a\0",
                   4),
       ""},
  };
  testing_support::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Utf8("QvAudio.log");
    testing_support::WriteBytes(path, c.before);
    LogTail tail(0);
    tail.Add(2, 1, L"a.cpp", 1, L"gone");
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tail.Write(fd, 0));
    ::close(fd);
    EXPECT_EQ(ReadAll(path), c.before + c.framing + Bytes(tail.units()));
  }
}

}  // namespace
