/*
 * Keeps each event as a flag guarded by its group's mutex, with one condition variable for the
 * whole group. Setting an event wakes all the group's waiters, and each checks its own flags again
 * before it returns or sleeps on.
 */
#include "platform/ManualResetEvent.h"

namespace platform {

ManualResetEvent::ManualResetEvent(std::shared_ptr<EventGroup> group)
    : _group(group ? std::move(group) : std::make_shared<EventGroup>()) {}

void ManualResetEvent::Set() {
  std::lock_guard<std::mutex> lock(_group->mutex);
  _set = true;
  _group->changed.notify_all();
}

void ManualResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(_group->mutex);
  _set = false;
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(_group->mutex);
  return _set;
}

void ManualResetEvent::Wait() const {
  std::unique_lock<std::mutex> lock(_group->mutex);
  _group->changed.wait(lock, [this] { return _set; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(_group->mutex);
  return _group->changed.wait_for(lock, timeout, [this] { return _set; });
}

std::size_t ManualResetEvent::WaitForAny(std::initializer_list<const ManualResetEvent*> events) {
  // The first event's group stands for all, so the list must not be empty.
  EventGroup& group = *(*events.begin())->_group;
  std::unique_lock<std::mutex> lock(group.mutex);
  for (;;) {
    std::size_t index = 0;
    for (const ManualResetEvent* event : events) {
      // With only the second of two events set, this returns 1.
      if (event->_set) return index;
      ++index;
    }
    group.changed.wait(lock);
  }
}

}  // namespace platform
