/*
 * Holds log entries in a ring of slots that starts at 64 and doubles when full. Entry i lies at
 * (_first + i) modulo the slot count, and its source and text share one string split at
 * sourceLength. Dropping or clearing entries only moves the indices, so slots keep their storage
 * for reuse.
 */
#include "base/LogEntryQueue.h"

#include <algorithm>
#include <utility>

namespace {

// A slot whose storage grew past this gives it back when the writer is done with it.
constexpr std::size_t kKeptSlotChars = 1024;

}  // namespace

// Only a full ring grows: its entries move to the front of the new one, in order.
bool LogEntryQueue::Grow() noexcept {
  try {
    std::vector<Slot> grown(std::max<std::size_t>(64, _slots.size() * 2));
    for (std::size_t i = 0; i < _count; ++i) {
      grown[i] = std::move(_slots[(_first + i) % _slots.size()]);
    }
    _slots.swap(grown);
    _first = 0;
    return true;
  } catch (...) {
    return false;
  }
}

bool LogEntryQueue::Push(const LogRecord& record, std::wstring_view source,
                         std::wstring_view text) noexcept {
  // An empty ring counts as full, so the modulo below never divides by zero.
  if (_count == _slots.size() && !Grow()) return false;
  Slot& slot = _slots[(_first + _count) % _slots.size()];
  try {
    slot.chars.assign(source);
    slot.chars.append(text);
  } catch (...) {
    // _count hasn't been raised yet, so the half-filled slot stays outside the queue.
    return false;
  }
  slot.record = record;
  slot.sourceLength = source.size();
  ++_count;
  return true;
}

void LogEntryQueue::DropOldest() {
  if (empty()) return;
  _first = (_first + 1) % _slots.size();
  --_count;
}

void LogEntryQueue::Clear() {
  _first = 0;
  _count = 0;
}

// Visits live slots too and would empty their text, so the entries must be finished with first.
void LogEntryQueue::TrimStorage() {
  for (Slot& slot : _slots) {
    if (slot.chars.capacity() > kKeptSlotChars) std::wstring().swap(slot.chars);
  }
}

void LogEntryQueue::Swap(LogEntryQueue& other) {
  _slots.swap(other._slots);
  std::swap(_first, other._first);
  std::swap(_count, other._count);
}

// With A, B, C in `source`, `from` 1 and D here, the queue becomes B, C, D.
void LogEntryQueue::Prepend(const LogEntryQueue& source, std::size_t from) {
  LogEntryQueue joined;
  for (std::size_t i = from; i < source.size(); ++i) {
    joined.Push(source.RecordAt(i), source.SourceAt(i), source.TextAt(i));
  }
  for (std::size_t i = 0; i < size(); ++i) joined.Push(RecordAt(i), SourceAt(i), TextAt(i));
  Swap(joined);
}

std::wstring_view LogEntryQueue::SourceAt(std::size_t i) const {
  const Slot& slot = SlotAt(i);
  return std::wstring_view(slot.chars).substr(0, slot.sourceLength);
}

std::wstring_view LogEntryQueue::TextAt(std::size_t i) const {
  const Slot& slot = SlotAt(i);
  return std::wstring_view(slot.chars).substr(slot.sourceLength);
}
