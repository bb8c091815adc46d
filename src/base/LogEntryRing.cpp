#include "base/LogEntryRing.h"

#include <bit>
#include <new>
#include <thread>

struct alignas(64) LogEntryRing::Node {
  LogRecord record;
  std::size_t sourceLength = 0;
  std::wstring chars;
};

namespace {

using Node = LogEntryRing::Node;

// The tail's top bit: set when the ring closes, so that a push and closing cannot cross.
constexpr uint64_t kClosed = 1ULL << 63;

// A cell's whole state is one word: the node it holds (nodes are 64-byte aligned and user
// addresses have at most 48 bits, so 42 bits name one), the round of tickets it serves (a cell
// serves ticket t, then t + cells, and so on) and whether the node holds that ticket's entry.
constexpr int kRoundBits = 21;
static_assert(sizeof(void*) == 8 && alignof(LogEntryRing::Node) == 64);
constexpr uint64_t kRoundMask = (1ULL << kRoundBits) - 1;
constexpr uint64_t kFull = 1;

uint64_t Pack(const Node* node, uint64_t round, bool full) {
  return (reinterpret_cast<uintptr_t>(node) >> 6) << (kRoundBits + 1) | (round & kRoundMask) << 1 |
         (full ? kFull : 0);
}
Node* NodeIn(uint64_t state) {
  return reinterpret_cast<Node*>(static_cast<uintptr_t>(state >> (kRoundBits + 1)) << 6);
}
bool IsFull(uint64_t state) { return (state & kFull) != 0; }
// How far the cell's round is ahead of `round` (negative: behind), in modular arithmetic.
int64_t RoundsAhead(uint64_t state, uint64_t round) {
  const uint64_t diff = ((state >> 1) - round) & kRoundMask;
  return diff >= (1ULL << (kRoundBits - 1)) ? static_cast<int64_t>(diff) - (1LL << kRoundBits)
                                            : static_cast<int64_t>(diff);
}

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

// The caller's own node, filled before it takes a ticket; the node it gets back from the cell
// becomes its next. Cleared when the thread ends, so an entry logged by a later destructor of
// the thread makes a new node instead of reusing a freed one.
struct CallerNodeHolder {
  Node* node = nullptr;
  ~CallerNodeHolder() {
    delete node;
    node = nullptr;
  }
};
Node*& CallerNode() {
  thread_local CallerNodeHolder holder;
  return holder.node;
}

}  // namespace

struct alignas(64) LogEntryRing::Cell {
  std::atomic<uint64_t> state{0};
  // The round and date of the entry last put in, for the writer to name the file the oldest
  // entry opens before it takes it.
  std::atomic<uint64_t> dated{~0ULL};
};

// Room for the waiting entries, the tickets of callers on their way to their cells, and cells
// a sacrificing caller has not handed on yet: twice the bound is plenty.
LogEntryRing::LogEntryRing(std::size_t bound)
    : _cells(new Cell[std::bit_ceil(2 * (bound + 1))]),
      _mask(std::bit_ceil(2 * (bound + 1)) - 1),
      _shift(std::countr_zero(std::bit_ceil(2 * (bound + 1)))),
      _bound(bound) {
  for (std::size_t i = 0; i <= _mask; ++i) {
    _cells[i].state.store(Pack(new Node, 0, false), std::memory_order_relaxed);
  }
}

LogEntryRing::~LogEntryRing() {
  for (std::size_t i = 0; i <= _mask; ++i) delete NodeIn(_cells[i].state.load());
}

LogEntryRing::Cell& LogEntryRing::CellOf(uint64_t ticket) const { return _cells[ticket & _mask]; }

uint64_t LogEntryRing::RoundOf(uint64_t ticket) const { return (ticket >> _shift) & kRoundMask; }

bool LogEntryRing::Push(const LogRecord& record, std::size_t sourceLength,
                        std::wstring& chars) noexcept {
  Node*& mine = CallerNode();
  if (mine == nullptr) {
    mine = new (std::nothrow) Node;
    if (mine == nullptr) return false;
  }
  mine->record = record;
  mine->sourceLength = sourceLength;
  mine->chars.swap(chars);
  uint64_t ticket = 0;
  for (bool admitted = false; !admitted;) {
    ticket = _tail.fetch_add(1, std::memory_order_seq_cst);
    if ((ticket & kClosed) != 0) {
      mine->chars.swap(chars);
      return false;
    }
    Cell& cell = CellOf(ticket);
    const uint64_t round = RoundOf(ticket);
    int spins = 0;
    for (uint64_t state = cell.state.load(std::memory_order_acquire);;) {
      const int64_t ahead = RoundsAhead(state, round);
      // Passed by: the ticket is void, the entry takes a new one.
      if (ahead > 0) break;
      if (ahead < 0) {
        // The cell's earlier ticket is being handed on.
        Pause(spins);
        state = cell.state.load(std::memory_order_acquire);
        continue;
      }
      if (cell.state.compare_exchange_weak(state, Pack(mine, round, true),
                                           std::memory_order_acq_rel, std::memory_order_acquire)) {
        cell.dated.store(round << 32 | static_cast<uint32_t>(record.dateKey),
                         std::memory_order_release);
        mine = NodeIn(state);
        admitted = true;
        break;
      }
    }
  }
  // What comes back is an earlier entry's storage.
  mine->chars.swap(chars);
  // More than `bound` tickets before this entry: the oldest give way, one for each over.
  for (uint64_t head = Head(); static_cast<int64_t>(ticket - head) > static_cast<int64_t>(_bound);
       head = Head()) {
    if (_head.compare_exchange_weak(head, head + 1, std::memory_order_acq_rel) &&
        Release(head, nullptr)) {
      _dropped.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return true;
}

bool LogEntryRing::Release(uint64_t ticket, LogEntryQueue* batch) {
  Cell& cell = CellOf(ticket);
  const uint64_t round = RoundOf(ticket);
  int spins = 0;
  int grace = batch != nullptr ? 64 : 0;
  for (uint64_t state = cell.state.load(std::memory_order_acquire);;) {
    if (RoundsAhead(state, round) < 0) {
      Pause(spins);
      state = cell.state.load(std::memory_order_acquire);
      continue;
    }
    Node* node = NodeIn(state);
    if (IsFull(state)) {
      // A sacrificed entry's node stays in the cell as storage for the next round.
      if (batch != nullptr) batch->PushSwap(node->record, node->sourceLength, node->chars);
      cell.state.store(Pack(node, round + 1, false), std::memory_order_release);
      return true;
    }
    // Its caller took the ticket but has not reached the cell: a caller close behind is worth
    // a moment of the writer's time, as passing it by costs it a new ticket.
    if (grace > 0) {
      --grace;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
      state = cell.state.load(std::memory_order_acquire);
      continue;
    }
    if (cell.state.compare_exchange_weak(state, Pack(node, round + 1, false),
                                         std::memory_order_acq_rel, std::memory_order_acquire)) {
      return false;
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
  for (uint64_t ticket = head; ticket < end; ++ticket) Release(ticket, &batch);
  return end;
}

bool LogEntryRing::OldestDateKey(int& dateKey) const {
  int spins = 0;
  for (;;) {
    const uint64_t head = Head();
    if (head >= Admitted()) return false;
    const uint64_t dated = CellOf(head).dated.load(std::memory_order_acquire);
    // Only the head's own entry counts, and only while it is still the head.
    if ((dated >> 32) == RoundOf(head) && Head() == head) {
      dateKey = static_cast<int>(static_cast<uint32_t>(dated));
      return true;
    }
    Pause(spins);
  }
}

void LogEntryRing::Close() {
  const uint64_t tail = _tail.fetch_or(kClosed, std::memory_order_seq_cst);
  if ((tail & kClosed) == 0) _closedAt.store(tail, std::memory_order_release);
}
