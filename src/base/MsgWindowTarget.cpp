#include "base/MsgWindowTarget.h"

#include "base/Logger.h"
#include "base/MsgWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <utility>

namespace {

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
  std::lock_guard<std::mutex> lock(_lock);
  if (_receiver == nullptr) _receiver = new Receiver(weak_from_this());
  _open = true;
}

bool MsgWindowTarget::IsOpen() {
  std::lock_guard<std::mutex> lock(_lock);
  return _open;
}

bool MsgWindowTarget::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return Enqueue({message, wParam, lParam, false, {}});
}

bool MsgWindowTarget::PostCopyData(uintptr_t action, std::string bytes) {
  return Enqueue({MsgWindow::kCopyData, action, 0, true, std::move(bytes)});
}

std::size_t MsgWindowTarget::Cost(const Queued& item) { return sizeof(Queued) + item.bytes.size(); }

bool MsgWindowTarget::Enqueue(Queued&& item) {
  const std::size_t cost = Cost(item);
  uint64_t refusedRun = 0;
  bool accepted = false;
  std::size_t waiting = 0;
  {
    std::lock_guard<std::mutex> lock(_lock);
    if (!_open) return false;
    waiting = _queuedBytes;
    if (_queuedBytes + cost > kMaxQueuedBytes) {
      refusedRun = ++_refusedRun;
    } else {
      refusedRun = std::exchange(_refusedRun, 0);
      accepted = true;
      _queuedBytes += cost;
      _queue.push_back(std::move(item));
      if (!_wakePending) {
        _wakePending = true;
        // Posted under the lock: Close cannot delete the receiver in between.
        QCoreApplication::postEvent(_receiver, new QEvent(WakeEventType()));
      }
    }
  }
  // Once when the run of refusals starts and once when it ends, so a flood cannot flood the log.
  if (!accepted && refusedRun == 1) {
    LOG_WARN(L"message window full (%zu bytes waiting); posts are refused until it catches up",
             waiting);
  }
  if (accepted && refusedRun > 0) {
    LOG_WARN(L"message window takes posts again; %llu were refused while it was full",
             static_cast<unsigned long long>(refusedRun));
  }
  return accepted;
}

void MsgWindowTarget::Drain() {
  {
    std::lock_guard<std::mutex> lock(_lock);
    _wakePending = false;
  }
  for (int handled = 0;; ++handled) {
    Queued item;
    {
      std::lock_guard<std::mutex> lock(_lock);
      if (!_open || _queue.empty()) return;
      if (handled == kMessagesPerWake) {
        if (!_wakePending) {
          _wakePending = true;
          QCoreApplication::postEvent(_receiver, new QEvent(WakeEventType()));
        }
        return;
      }
      item = std::move(_queue.front());
      _queue.pop_front();
      _queuedBytes -= Cost(item);
      // A handler may run a nested loop (a modal window); that loop must go on receiving the
      // rest, so a wake stays posted while anything waits.
      if (!_queue.empty() && !_wakePending) {
        _wakePending = true;
        QCoreApplication::postEvent(_receiver, new QEvent(WakeEventType()));
      }
    }
    Deliver(item);
  }
}

void MsgWindowTarget::Deliver(const Queued& item) {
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
  std::deque<Queued> rest;
  QObject* receiver = nullptr;
  {
    std::lock_guard<std::mutex> lock(_lock);
    if (!_open && _receiver == nullptr) return;
    _open = false;
    rest.swap(_queue);
    _queuedBytes = 0;
    receiver = _receiver;
    _receiver = nullptr;
    _wakePending = false;
  }
  delete receiver;
  for (const Queued& item : rest) Deliver(item);
}
