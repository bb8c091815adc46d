#include "base/LogTail.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/LogEntryFormatter.h"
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
// with, into entries the logger's own formatter would write for that local date and time.
TEST(LogTailTest, EntriesAreStampedWithTheLocalTimeOfTheWrite) {
  const struct {
    long long utc;
    long offset;
    int dateKey;
    int timeOfDay;
  } cases[] = {
      {0, 0, 19700101, 0},
      {1709251199, 3600, 20240301, 59 * 60 + 59},          // past a leap day by the offset
      {1735691400, -3600, 20241231, 23 * 3600 + 30 * 60},  // back into the previous year
      {951825600, 0, 20000229, 12 * 3600},                 // a century that is a leap year
      {4107542400, 0, 21000301, 0},                        // one that is not
      {-1, 0, 19691231, 23 * 3600 + 59 * 60 + 59},
  };
  testing_support::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utc);
    LogTail tail(c.offset);
    tail.Add(2, 77, L"a.cpp", 10, L"first");
    tail.Add(4, 77, L"b.cpp", 20, L"второй 中");
    LogEntryFormatter expected;
    expected.Append({c.dateKey, c.timeOfDay, 2, 77, 10, false}, L"a.cpp", L"first");
    expected.Append({c.dateKey, c.timeOfDay, 4, 77, 20, false}, L"b.cpp", L"второй 中");
    const int fd =
        ::open(folder.Utf8("log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(tail.Write(fd, c.utc));
    ::close(fd);
    EXPECT_EQ(Bytes(tail.units()), std::string(expected.data(), expected.byteCount()));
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
