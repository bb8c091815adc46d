/*
 * Entries are built ahead with empty times, then stamped with one shared time and appended to a
 * file, so Add has to run before Write, which only restamps and sends what is stored.
 */
#include "base/LogTail.h"

#include "platform/Fd.h"

#include <sys/stat.h>

#include <chrono>

void StartLogFileAppend(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return;
  if (info.st_size == 0) {
    platform::WriteAll(fd, "\xFF\xFE", 2);
  } else if (info.st_size % 2 != 0) {
    platform::WriteAll(fd, "", 1);
  }
}

void LogTail::Add(int level, int threadId, std::wstring_view source, int line,
                  std::wstring_view text) {
  LogRecord record;
  record.level = level;
  record.threadId = threadId;
  record.line = line;
  // Taken before Append, so it is the index of this entry's first unit, where Write puts the time.
  _stamps.push_back(_entries.units().size());
  _entries.Append(record, source, text);
}

bool LogTail::Write(int fd, long long utcSeconds) {
  using namespace std::chrono;
  const sys_seconds local{seconds{utcSeconds + _utcOffset}};
  // floor also rounds down before the epoch: a local second of -1 gives day -1 and timeOfDay
  // 86399.
  const sys_days day = floor<days>(local);
  // Calendar arithmetic alone: no time-zone database, no lock, no allocation.
  const year_month_day date{day};
  const int dateKey = static_cast<int>(date.year()) * 10000 +
                      static_cast<int>(static_cast<unsigned>(date.month())) * 100 +
                      static_cast<int>(static_cast<unsigned>(date.day()));
  const int timeOfDay = static_cast<int>((local - day).count());
  for (const std::size_t at : _stamps) _entries.Restamp(at, dateKey, timeOfDay);
  StartLogFileAppend(fd);
  return platform::WriteAll(fd, _entries.data(), _entries.byteCount()).complete;
}
