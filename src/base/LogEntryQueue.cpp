#include "base/LogEntryQueue.h"

void LogEntryQueue::Push(std::string_view bytes, int dateKey) {
  _bytes.append(bytes);
  _marks.push_back({_bytes.size(), dateKey});
}

void LogEntryQueue::DropOldest() {
  if (empty()) return;
  ++_first;
  // While the writer cannot open its file nobody takes the queue; dropped entries must not
  // pile up in the buffer meanwhile.
  if (_first > size() && _first > 64) Compact();
}

void LogEntryQueue::Compact() {
  const std::size_t offset = Begin(_first);
  _bytes.erase(0, offset);
  _marks.erase(_marks.begin(), _marks.begin() + static_cast<std::ptrdiff_t>(_first));
  for (Mark& mark : _marks) mark.end -= offset;
  _first = 0;
}

void LogEntryQueue::Clear() {
  _bytes.clear();
  _marks.clear();
  _first = 0;
}

void LogEntryQueue::Swap(LogEntryQueue& other) {
  _bytes.swap(other._bytes);
  _marks.swap(other._marks);
  std::swap(_first, other._first);
}

void LogEntryQueue::Prepend(const LogEntryQueue& source, std::size_t from) {
  LogEntryQueue joined;
  for (std::size_t i = from; i < source.size(); ++i) {
    joined.Push(source.Range(i, i + 1), source.DateKeyAt(i));
  }
  for (std::size_t i = 0; i < size(); ++i) joined.Push(Range(i, i + 1), DateKeyAt(i));
  Swap(joined);
}

std::string_view LogEntryQueue::Range(std::size_t first, std::size_t last) const {
  if (first >= last) return {};
  const std::size_t begin = Begin(_first + first);
  return std::string_view(_bytes).substr(begin, _marks[_first + last - 1].end - begin);
}
