#include "base/LogEntryQueue.h"

#include <utility>

bool LogEntryQueue::Push(const LogRecord& record, std::wstring_view source,
                         std::wstring_view text) noexcept {
  const std::size_t begin = _chars.size();
  try {
    if (_entries.size() == _entries.capacity()) _entries.reserve(_entries.capacity() * 2 + 64);
    _chars.append(source);
    _chars.append(text);
  } catch (...) {
    // A half-appended entry would be written as part of the next one.
    _chars.resize(begin);
    return false;
  }
  _entries.push_back({record, begin, static_cast<uint32_t>(source.size()), _chars.size()});
  return true;
}

void LogEntryQueue::DropOldest() {
  if (empty()) return;
  ++_first;
  // While the writer cannot open its file nobody takes the queue; dropped entries must not
  // pile up in the buffer meanwhile.
  if (_first > size() && _first > 64) Compact();
}

void LogEntryQueue::Compact() {
  if (empty()) return Clear();
  const std::size_t offset = _entries[_first].begin;
  _chars.erase(0, offset);
  _entries.erase(_entries.begin(), _entries.begin() + static_cast<std::ptrdiff_t>(_first));
  for (Entry& entry : _entries) {
    entry.begin -= offset;
    entry.end -= offset;
  }
  _first = 0;
}

void LogEntryQueue::Clear() {
  _chars.clear();
  _entries.clear();
  _first = 0;
}

void LogEntryQueue::Swap(LogEntryQueue& other) {
  _chars.swap(other._chars);
  _entries.swap(other._entries);
  std::swap(_first, other._first);
}

void LogEntryQueue::Prepend(const LogEntryQueue& source, std::size_t from) {
  LogEntryQueue joined;
  for (std::size_t i = from; i < source.size(); ++i) {
    joined.Push(source.RecordAt(i), source.SourceAt(i), source.TextAt(i));
  }
  for (std::size_t i = 0; i < size(); ++i) joined.Push(RecordAt(i), SourceAt(i), TextAt(i));
  Swap(joined);
}

std::wstring_view LogEntryQueue::SourceAt(std::size_t i) const {
  const Entry& entry = _entries[_first + i];
  return std::wstring_view(_chars).substr(entry.begin, entry.sourceLength);
}

std::wstring_view LogEntryQueue::TextAt(std::size_t i) const {
  const Entry& entry = _entries[_first + i];
  const std::size_t textBegin = entry.begin + entry.sourceLength;
  return std::wstring_view(_chars).substr(textBegin, entry.end - textBegin);
}
