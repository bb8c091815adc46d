#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The logger's queue of finished entries, oldest first. The entries share one byte buffer, so
// queuing one costs a copy and, once the buffer has grown, no allocation; the writer swaps the
// whole queue out and hands the buffer back empty with its capacity.
class LogEntryQueue {
 public:
  std::size_t size() const { return _marks.size() - _first; }
  bool empty() const { return size() == 0; }

  void Push(std::string_view bytes, int dateKey);
  void DropOldest();
  void Clear();
  void Swap(LogEntryQueue& other);
  // Puts the entries of `source` from `from` on in front of this queue's.
  void Prepend(const LogEntryQueue& source, std::size_t from);

  // Entry i counts from the oldest; [first, last) of consecutive entries is one byte range.
  std::string_view Range(std::size_t first, std::size_t last) const;
  int DateKeyAt(std::size_t i) const { return _marks[_first + i].dateKey; }

 private:
  struct Mark {
    std::size_t end;
    int dateKey;
  };
  std::size_t Begin(std::size_t absolute) const {
    return absolute == 0 ? 0 : _marks[absolute - 1].end;
  }
  void Compact();

  std::string _bytes;
  std::vector<Mark> _marks;
  std::size_t _first = 0;
};
