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

// The logger's queue of entries, oldest first: a ring of slots, each keeping the caller's wide
// text in storage it keeps for the next entry, so once the ring has grown to the queue's bound
// an entry costs no allocation and dropping the oldest costs nothing. The writer swaps the whole
// queue out, formats it, and hands it back empty with its slots.
class LogEntryQueue {
 public:
  std::size_t size() const { return _count; }
  bool empty() const { return _count == 0; }

  // False, with the queue as it was, when memory for the entry cannot be had.
  bool Push(const LogRecord& record, std::wstring_view source, std::wstring_view text) noexcept;
  void DropOldest();
  void Clear();
  // Gives back the storage of slots that once held a huge text, so one message does not keep
  // megabytes for the life of the program.
  void TrimStorage();
  void Swap(LogEntryQueue& other);
  // Puts the entries of `source` from `from` on in front of this queue's.
  void Prepend(const LogEntryQueue& source, std::size_t from);

  // Entry i counts from the oldest.
  const LogRecord& RecordAt(std::size_t i) const { return SlotAt(i).record; }
  int DateKeyAt(std::size_t i) const { return RecordAt(i).dateKey; }
  std::wstring_view SourceAt(std::size_t i) const;
  std::wstring_view TextAt(std::size_t i) const;

 private:
  struct Slot {
    LogRecord record;
    std::size_t sourceLength = 0;
    std::wstring chars;  // source name, then text
  };
  const Slot& SlotAt(std::size_t i) const { return _slots[(_first + i) % _slots.size()]; }
  bool Grow() noexcept;

  std::vector<Slot> _slots;
  std::size_t _first = 0;
  std::size_t _count = 0;
};
