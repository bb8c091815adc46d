#include "base/ThreadHandOver.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <mutex>
#include <vector>

// The receiver is made on the receiving thread and posted to only under the lock; the close
// takes it out under the lock, so no post is half done when it goes, and deleting it drops what
// is queued for it.
struct ThreadHandOver::Shared {
  std::mutex lock;
  bool closed = false;
  std::vector<int> pending;  // in the order they came, each key once
  std::unique_ptr<QObject> receiver;
  Handler handler;

  static void Post(const std::shared_ptr<Shared>& shared, int key);
};

namespace {

class HandOverReceiver : public QObject {
 public:
  explicit HandOverReceiver(std::weak_ptr<ThreadHandOver::Shared> shared)
      : _shared(std::move(shared)) {}
  // Touches nothing of the receiver after the first handler call: a handler may close the
  // hand-over, which deletes the receiver.
  void Drain();

 private:
  std::weak_ptr<ThreadHandOver::Shared> _shared;
};

void HandOverReceiver::Drain() {
  const std::shared_ptr<ThreadHandOver::Shared> shared = _shared.lock();
  if (!shared) return;
  std::vector<int> keys;
  {
    std::lock_guard<std::mutex> guard(shared->lock);
    if (shared->closed) return;
    keys.swap(shared->pending);
  }
  for (int key : keys) {
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      if (shared->closed) return;
    }
    shared->handler(key);
  }
}

}  // namespace

void ThreadHandOver::Shared::Post(const std::shared_ptr<Shared>& shared, int key) {
  std::lock_guard<std::mutex> guard(shared->lock);
  if (shared->closed || !shared->receiver) return;
  std::vector<int>& pending = shared->pending;
  if (std::find(pending.begin(), pending.end(), key) != pending.end()) return;
  pending.push_back(key);
  if (pending.size() == 1) {
    QMetaObject::invokeMethod(static_cast<HandOverReceiver*>(shared->receiver.get()),
                              &HandOverReceiver::Drain, Qt::QueuedConnection);
  }
}

ThreadHandOver::ThreadHandOver(Handler handler) : _shared(std::make_shared<Shared>()) {
  _shared->handler = std::move(handler);
  _shared->receiver = std::make_unique<HandOverReceiver>(_shared);
}

ThreadHandOver::~ThreadHandOver() { Close(); }

void ThreadHandOver::Post(int key) const { Shared::Post(_shared, key); }

std::function<void(int key)> ThreadHandOver::Poster() const {
  return [shared = _shared](int key) { Shared::Post(shared, key); };
}

void ThreadHandOver::Close() {
  std::unique_ptr<QObject> receiver;
  {
    std::lock_guard<std::mutex> guard(_shared->lock);
    _shared->closed = true;
    receiver = std::move(_shared->receiver);
  }
}
