#pragma once

#include "base/LogEntryFormatter.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The framing a log file's writer keeps before appending: a new file starts with the byte-order
// mark, one that a write cut short (a crash, a full disk) left at an odd size is evened out
// first, since entries appended at an odd offset would read as garbage for the rest of the day.
// Async-signal-safe.
void StartLogFileAppend(int fd);

// The log's last entries, made ahead of a moment when nothing may be allocated, locked or read
// from the time zone (a signal handler, a library's exit()): at that moment only each entry's
// time is filled in, and the entries go to the log file framed as the logger's own.
class LogTail {
 public:
  // utcOffset: the local time's, in seconds, while the entries are made; Write cannot ask.
  explicit LogTail(long utcOffset) : _utcOffset(utcOffset) {}

  void Add(int level, int threadId, std::wstring_view source, int line, std::wstring_view text);

  // Stamps every entry with the local time of `utcSeconds` (seconds since the epoch) and
  // appends them to fd. Async-signal-safe; not to be run twice at once.
  bool Write(int fd, long long utcSeconds);

  // The entries as the log file holds them (UTF-16LE), with the stamps of the last Write.
  std::u16string_view units() const { return _entries.units(); }

 private:
  LogEntryFormatter _entries;
  std::vector<std::size_t> _stamps;  // where each entry, led by its stamp, begins
  long _utcOffset;
};
