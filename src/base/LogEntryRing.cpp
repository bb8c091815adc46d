#include "base/LogEntryRing.h"

#include <bit>
#include <thread>
#include <vector>

namespace {

// The tail's top bit: set when the ring closes, so that a push and closing cannot cross.
constexpr uint64_t kClosed = 1ULL << 63;

// A cell's state: the ticket it serves, times four, plus what happened to it. A cell serves
// ticket t, then t + cells, and so on.
constexpr uint64_t Free(uint64_t ticket) { return ticket * 4; }
constexpr uint64_t Full(uint64_t ticket) { return ticket * 4 + 1; }
// Sacrificed before its caller had put the entry in; that caller frees the cell.
constexpr uint64_t Void(uint64_t ticket) { return ticket * 4 + 2; }

// Waits for another thread a few instructions away from its next step; only a thread that
// was descheduled inside that window makes anyone wait longer, so after a short spin the
// waiter gives up its core.
void Pause(int& spins) {
  if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    std::this_thread::yield();
  }
}

}  // namespace

struct alignas(64) LogEntryRing::Cell {
  std::atomic<uint64_t> state{0};
  // Readable by the writer before it takes the entry, to name the file the entry opens.
  std::atomic<int> dateKey{0};
  LogRecord record;
  std::size_t sourceLength = 0;
  std::wstring chars;
};

// Room for the waiting entries, those a sacrificing caller or the writer has not finished with
// yet, and callers between their ticket and their cell: twice the bound is plenty.
LogEntryRing::LogEntryRing(std::size_t bound)
    : _cells(new Cell[std::bit_ceil(2 * (bound + 1))]),
      _mask(std::bit_ceil(2 * (bound + 1)) - 1),
      _bound(bound) {
  for (std::size_t i = 0; i <= _mask; ++i)
    _cells[i].state.store(Free(i), std::memory_order_relaxed);
}

LogEntryRing::~LogEntryRing() = default;

LogEntryRing::Cell& LogEntryRing::CellOf(uint64_t ticket) const { return _cells[ticket & _mask]; }

bool LogEntryRing::Push(const LogRecord& record, std::size_t sourceLength,
                        std::wstring& chars) noexcept {
  const uint64_t ticket = _tail.fetch_add(1, std::memory_order_seq_cst);
  if ((ticket & kClosed) != 0) return false;
  // From the ticket to the entry being in its cell, the writer cannot pass this entry: that
  // window holds nothing but the cell's own hand-over.
  Cell& cell = CellOf(ticket);
  int spins = 0;
  bool sacrificed = false;
  for (uint64_t state = cell.state.load(std::memory_order_acquire); state != Free(ticket);
       state = cell.state.load(std::memory_order_acquire)) {
    if (state == Void(ticket)) {
      sacrificed = true;
      break;
    }
    Pause(spins);
  }
  if (!sacrificed) {
    cell.record = record;
    cell.dateKey.store(record.dateKey, std::memory_order_relaxed);
    cell.sourceLength = sourceLength;
    cell.chars.swap(chars);
    uint64_t expected = Free(ticket);
    sacrificed =
        !cell.state.compare_exchange_strong(expected, Full(ticket), std::memory_order_acq_rel);
  }
  // Sacrificed before it was in: the cell goes on to its next ticket.
  if (sacrificed) cell.state.store(Free(ticket + _mask + 1), std::memory_order_release);
  // More than `bound` before this entry: the oldest give way, one for each entry over.
  for (uint64_t head = Head(); static_cast<int64_t>(ticket - head) > static_cast<int64_t>(_bound);
       head = Head()) {
    if (_head.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel)) {
      _dropped.fetch_add(1, std::memory_order_relaxed);
      Discard(head);
    }
  }
  return true;
}

// The sacrificed entry's content stays in the cell as storage for the next ticket.
void LogEntryRing::Discard(uint64_t ticket) {
  Cell& cell = CellOf(ticket);
  int spins = 0;
  for (;;) {
    uint64_t state = cell.state.load(std::memory_order_acquire);
    if (state == Full(ticket)) {
      if (cell.state.compare_exchange_strong(state, Free(ticket + _mask + 1),
                                             std::memory_order_acq_rel)) {
        return;
      }
    } else if (state == Free(ticket)) {
      if (cell.state.compare_exchange_strong(state, Void(ticket), std::memory_order_acq_rel)) {
        return;
      }
    } else {
      // The cell still serves an earlier ticket.
      Pause(spins);
    }
  }
}

uint64_t LogEntryRing::Admitted() const {
  const uint64_t tail = _tail.load(std::memory_order_seq_cst);
  if ((tail & kClosed) == 0) return tail;
  int spins = 0;
  uint64_t closedAt = _closedAt.load(std::memory_order_acquire);
  while (closedAt == ~0ULL) {
    Pause(spins);
    closedAt = _closedAt.load(std::memory_order_acquire);
  }
  return closedAt;
}

uint64_t LogEntryRing::Waiting() const {
  const uint64_t head = Head();
  const uint64_t admitted = Admitted();
  return admitted > head ? admitted - head : 0;
}

uint64_t LogEntryRing::TakeAll(LogEntryQueue& batch) {
  uint64_t head = Head();
  uint64_t end = Admitted();
  while (end > head && !_head.compare_exchange_weak(head, end, std::memory_order_acq_rel)) {
    end = Admitted();
  }
  if (end <= head) return head;
  // Taken tickets cannot be sacrificed any more, but their callers may still be putting them
  // in. Every cell that is ready is handed back at once, so that a caller descheduled before
  // its entry was in holds up no cell but its own; the writer waits for those afterwards.
  std::vector<Late>& late = _late;
  late.clear();
  for (uint64_t ticket = head; ticket < end; ++ticket) {
    Cell& cell = CellOf(ticket);
    if (cell.state.load(std::memory_order_acquire) != Full(ticket)) {
      const bool placed = batch.PushSwap(LogRecord{}, 0, _placeholder);
      late.push_back({ticket, placed ? batch.size() - 1 : kNowhere});
      continue;
    }
    batch.PushSwap(cell.record, cell.sourceLength, cell.chars);
    cell.state.store(Free(ticket + _mask + 1), std::memory_order_release);
  }
  for (const Late& entry : late) {
    Cell& cell = CellOf(entry.ticket);
    int spins = 0;
    while (cell.state.load(std::memory_order_acquire) != Full(entry.ticket)) Pause(spins);
    if (entry.index != kNowhere) {
      batch.SwapAt(entry.index, cell.record, cell.sourceLength, cell.chars);
    }
    cell.state.store(Free(entry.ticket + _mask + 1), std::memory_order_release);
  }
  return end;
}

bool LogEntryRing::OldestDateKey(int& dateKey) const {
  int spins = 0;
  for (;;) {
    const uint64_t head = Head();
    if (head >= Admitted()) return false;
    const Cell& cell = CellOf(head);
    const uint64_t state = cell.state.load(std::memory_order_acquire);
    if (state == Full(head)) {
      const int key = cell.dateKey.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      // Still the same entry: no caller has reused the cell while the date was read.
      if (cell.state.load(std::memory_order_relaxed) == state) {
        dateKey = key;
        return true;
      }
    }
    Pause(spins);
  }
}

void LogEntryRing::Close() {
  const uint64_t tail = _tail.fetch_or(kClosed, std::memory_order_seq_cst);
  if ((tail & kClosed) == 0) _closedAt.store(tail, std::memory_order_release);
}
