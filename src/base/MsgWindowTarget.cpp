#include "base/MsgWindowTarget.h"

#include "base/Logger.h"
#include "base/MsgWindow.h"
#include "base/OtherThreadWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <utility>

namespace {

// Qt's posted-event queue is locked inside QtCore, where the thread sanitizer cannot see it, so
// it takes posts from several threads, and the delivery of an event made on another thread,
// for races. Its builds pass both through a lock of ours that it does see.
class PostedEventsGuard {
 public:
#if defined(__SANITIZE_THREAD__)
  PostedEventsGuard() : _lock(Lock()) {}

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  std::lock_guard<std::mutex> _lock;
#endif
};

// Bounds one drain so a flood of posts cannot starve timers and input of the same loop.
constexpr int kMessagesPerWake = 256;

QEvent::Type WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class Receiver : public QObject {
 public:
  explicit Receiver(std::weak_ptr<MsgWindowTarget> target) : _target(std::move(target)) {}

 protected:
  void customEvent(QEvent* event) override {
    { [[maybe_unused]] PostedEventsGuard guard; }
    if (event->type() != WakeEventType()) return;
    if (auto target = _target.lock()) target->Drain();
  }

 private:
  std::weak_ptr<MsgWindowTarget> _target;
};

}  // namespace

MsgWindowTarget::MsgWindowTarget(MsgWindow* window) : _window(window) {}

MsgWindowTarget::~MsgWindowTarget() {
  // Normally gone through Close on the UI thread; from elsewhere only a deferred delete is safe.
  if (_receiver != nullptr) _receiver->deleteLater();
}

void MsgWindowTarget::Open() {
  {
    std::lock_guard<std::shared_mutex> receiverLock(_receiverLock);
    if (_receiver == nullptr) _receiver = new Receiver(weak_from_this());
  }
  std::lock_guard<std::mutex> lock(_lock);
  _open = true;
  _uiThread = std::this_thread::get_id();
}

bool MsgWindowTarget::IsOpen() {
  std::lock_guard<std::mutex> lock(_lock);
  return _open;
}

bool MsgWindowTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return Enqueue({message, wParam, lParam, false, {}, false});
}

bool MsgWindowTarget::PostCopyData(uintptr_t action, std::string bytes) {
  return Enqueue({MsgWindow::kCopyData, action, 0, true, std::move(bytes), false});
}

std::size_t MsgWindowTarget::Cost(const Queued& item) { return sizeof(Queued) + item.bytes.size(); }

bool MsgWindowTarget::Enqueue(Queued&& item) {
  const std::size_t cost = Cost(item);
  // The node is made before the lock and only linked under it: a poster preempted inside the
  // lock (in the allocator, say) would stall the UI thread and every other poster.
  std::list<Queued> node;
  node.push_back(std::move(item));
  uint64_t refusedRun = 0;
  bool accepted = false;
  std::size_t waiting = 0;
  {
    std::lock_guard<std::mutex> lock(_lock);
    if (!_open) return false;
    node.front().fromOtherThread = std::this_thread::get_id() != _uiThread;
    waiting = _queuedBytes + _batchBytes.load(std::memory_order_relaxed);
    if (waiting + cost > kMaxQueuedBytes) {
      refusedRun = ++_refusedRun;
    } else {
      refusedRun = std::exchange(_refusedRun, 0);
      accepted = true;
      _queuedBytes += cost;
      _queue.splice(_queue.end(), node);
    }
  }
  // Once when the run of refusals starts and once when it ends, so a flood cannot flood the log.
  if (!accepted) {
    if (refusedRun == 1) {
      LOG_WARN(L"message window full (%zu bytes waiting); posts are refused until it catches up",
               waiting);
    }
    return false;
  }
  if (refusedRun > 0) {
    LOG_WARN(L"message window takes posts again; %llu were refused while it was full",
             static_cast<unsigned long long>(refusedRun));
  }
  // Every post wakes the loop itself, as Qt's own queued calls do. A single poster charged
  // with the wake-up for everyone would, when preempted on a busy machine, leave the whole
  // queue waiting for its next time slice while the UI thread sleeps. Outside the queue lock,
  // so the woken UI thread does not find it held.
  PostWake();
  return true;
}

void MsgWindowTarget::PostWake() {
  std::shared_lock<std::shared_mutex> receiverLock(_receiverLock);
  if (_receiver == nullptr) return;
  [[maybe_unused]] PostedEventsGuard guard;
  QCoreApplication::postEvent(_receiver, new QEvent(WakeEventType()));
}

void MsgWindowTarget::Drain() {
  _selfWakePosted = false;
  {
    std::lock_guard<std::mutex> lock(_lock);
    if (!_open) return;
    _batch.splice(_batch.end(), _queue);
    _batchBytes.fetch_add(std::exchange(_queuedBytes, 0), std::memory_order_relaxed);
  }
  for (int handled = 0; handled < kMessagesPerWake && !_batch.empty(); ++handled) {
    const Queued item = std::move(_batch.front());
    _batch.pop_front();
    _batchBytes.fetch_sub(Cost(item), std::memory_order_relaxed);
    // A handler may run a nested loop (a modal window), which goes on with this batch. Qt
    // lets such a loop sleep through wakes posted before the current round of events, so one
    // posted now keeps the rest coming.
    if (!_batch.empty() && !_selfWakePosted) {
      _selfWakePosted = true;
      PostWake();
    }
    Deliver(item);
  }
}

void MsgWindowTarget::Deliver(const Queued& item) {
  std::optional<OtherThreadWork> posted;
  if (item.fromOtherThread) posted.emplace();
  if (item.copyData) {
    CopyDataStruct data;
    data.dwData = item.wParam;
    data.cbData = static_cast<uint32_t>(item.bytes.size());
    data.lpData = item.bytes.data();
    _window->WndProc(this, item.message, item.wParam, reinterpret_cast<intptr_t>(&data));
  } else {
    _window->WndProc(this, item.message, item.wParam, item.lParam);
  }
}

void MsgWindowTarget::Close() {
  std::list<Queued> rest;
  QObject* receiver = nullptr;
  {
    std::lock_guard<std::mutex> lock(_lock);
    std::lock_guard<std::shared_mutex> receiverLock(_receiverLock);
    if (!_open && _receiver == nullptr) return;
    _open = false;
    rest.splice(rest.end(), _batch);
    rest.splice(rest.end(), _queue);
    receiver = _receiver;
    _receiver = nullptr;
    _queuedBytes = 0;
    _batchBytes.store(0, std::memory_order_relaxed);
  }
  delete receiver;
  for (const Queued& item : rest) Deliver(item);
}
