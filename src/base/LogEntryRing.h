#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/LogEntryQueue.h"

// The logger's hand-over between callers and its one writer, without a lock. A caller fills an
// entry it owns, takes a place in the order (a ticket, one atomic increment) and puts the entry
// into the ticket's cell with one compare-and-swap: an entry is admitted whole or not at all, so
// neither the writer nor other callers ever wait for a caller that was descheduled half-way. A
// caller that arrives at its cell after the writer or an older caller passed its ticket by takes
// a new one. At most bound + 1 entries wait: a caller that finds more than `bound` tickets before
// its own sacrifices the oldest, and never waits for the writer.
class LogEntryRing {
 public:
  explicit LogEntryRing(std::size_t bound);
  ~LogEntryRing();
  LogEntryRing(const LogEntryRing&) = delete;
  LogEntryRing& operator=(const LogEntryRing&) = delete;

  // `chars` holds the source name, then the text; it is swapped into the ring and comes back
  // holding the storage of an earlier entry, for the caller to reuse. False once closed, or
  // when no memory can be had for the caller's first entry.
  bool Push(const LogRecord& record, std::size_t sourceLength, std::wstring& chars) noexcept;

  // Tickets handed out so far; once closed, the tickets handed out before closing.
  uint64_t Admitted() const;
  // Tickets handed out and neither taken by the writer nor sacrificed: the entries waiting, and
  // tickets whose callers are about to put theirs in.
  uint64_t Waiting() const;
  // The writer's side: moves every waiting entry, oldest first, to the back of `batch` and
  // returns the ticket after the last one taken. Entries the batch has no memory for are lost.
  uint64_t TakeAll(LogEntryQueue& batch);
  // The date of the oldest waiting entry; false when none waits.
  bool OldestDateKey(int& dateKey) const;
  // Later pushes fail; what was admitted before stays to be taken.
  void Close();

  uint64_t Dropped() const { return _dropped.load(std::memory_order_relaxed); }
  // Entries the writer sacrificed from what it had taken already.
  void AddDropped(uint64_t count) { _dropped.fetch_add(count, std::memory_order_relaxed); }

  struct Node;

 private:
  struct Cell;
  Cell& CellOf(uint64_t ticket) const;
  uint64_t Head() const { return _head.load(std::memory_order_acquire); }
  uint64_t RoundOf(uint64_t ticket) const;
  // Ends the ticket's turn in its cell once the head has passed it; true when it held an entry.
  // A caller not there yet is passed by at once, or, for the writer, after a moment's grace.
  bool Release(uint64_t ticket, LogEntryQueue* batch);

  std::unique_ptr<Cell[]> _cells;
  std::size_t _mask = 0;
  int _shift = 0;
  uint64_t _bound = 0;
  // Callers hammer the tail; the writer and the callers that sacrifice entries move the head,
  // and the count of sacrificed entries shares its line, which such a caller already holds.
  alignas(64) std::atomic<uint64_t> _tail{0};
  alignas(64) std::atomic<uint64_t> _head{0};
  std::atomic<uint64_t> _dropped{0};
  std::atomic<uint64_t> _closedAt{~0ULL};
};
