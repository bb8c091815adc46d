#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a caller hands over for one entry; the writer turns it into the header and the text.
struct LogRecord {
  int dateKey = 0;    // year * 10000 + month * 100 + day, local
  int timeOfDay = 0;  // seconds since local midnight
  int level = 0;
  int threadId = 0;
  int line = 0;
  bool cut = false;  // the text was longer than the cap and ends where it was cut
};

// The logger's queue of entries, oldest first. Entries keep the caller's wide text as it is
// (one copy into a shared buffer that, once grown, needs no allocation); the writer swaps the
// whole queue out, formats it, and hands the buffer back empty with its capacity.
class LogEntryQueue {
 public:
  std::size_t size() const { return _entries.size() - _first; }
  bool empty() const { return size() == 0; }

  // False, with the queue as it was, when memory for the entry cannot be had.
  bool Push(const LogRecord& record, std::wstring_view source, std::wstring_view text) noexcept;
  void DropOldest();
  void Clear();
  void Swap(LogEntryQueue& other);
  // Puts the entries of `source` from `from` on in front of this queue's.
  void Prepend(const LogEntryQueue& source, std::size_t from);

  // Entry i counts from the oldest.
  const LogRecord& RecordAt(std::size_t i) const { return _entries[_first + i].record; }
  int DateKeyAt(std::size_t i) const { return RecordAt(i).dateKey; }
  std::wstring_view SourceAt(std::size_t i) const;
  std::wstring_view TextAt(std::size_t i) const;

 private:
  struct Entry {
    LogRecord record;
    std::size_t begin;
    uint32_t sourceLength;
    std::size_t end;
  };
  void Compact();

  std::wstring _chars;
  std::vector<Entry> _entries;
  std::size_t _first = 0;
};
