#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace platform {

// Events that share one group can be waited for together (WaitForAny); a lone event makes its
// own group.
struct EventGroup {
  std::mutex mutex;
  std::condition_variable changed;
};

// A manual-reset event: stays set until reset; every waiter wakes while it is set.
class ManualResetEvent {
 public:
  explicit ManualResetEvent(std::shared_ptr<EventGroup> group = nullptr);
  ManualResetEvent(const ManualResetEvent&) = delete;
  ManualResetEvent& operator=(const ManualResetEvent&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  void Wait() const;
  // True when the event was set within the time.
  bool WaitFor(std::chrono::milliseconds timeout) const;

  // Waits without a time-out until one of the events is set and returns the index of the first
  // set one in the order given, so an earlier event wins when several are set. All events must
  // share one group.
  static std::size_t WaitForAny(std::initializer_list<const ManualResetEvent*> events);

 private:
  std::shared_ptr<EventGroup> _group;
  bool _set = false;
};

}  // namespace platform
