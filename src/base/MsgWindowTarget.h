#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

class QObject;
class MsgWindow;

// The receiving end of the message window: a queue that any thread posts to and the UI
// thread drains from its event loop (nested loops included), handing each message to the
// window procedure in the order it was posted. A post answers true only when the message will
// be handled; after the window is destroyed every post answers false.
class MsgWindowTarget : public std::enable_shared_from_this<MsgWindowTarget> {
 public:
  // Bytes that may wait for the UI thread (text bytes plus a record's own size); a post beyond
  // it is refused and logged, so a flood from another process cannot take the memory.
  static constexpr std::size_t kMaxQueuedBytes = 64u << 20;

  explicit MsgWindowTarget(MsgWindow* window);
  ~MsgWindowTarget();
  MsgWindowTarget(const MsgWindowTarget&) = delete;
  MsgWindowTarget& operator=(const MsgWindowTarget&) = delete;

  // Binds the target to the calling thread's event loop; call once on the UI thread.
  void Open();
  bool Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // A text message: the bytes are copied now and handed over as a copy-data record.
  bool PostCopyData(uintptr_t action, std::string bytes);
  // UI thread: hands what was accepted to the window, then refuses further posts.
  void Close();
  bool IsOpen();

  void Drain();

 private:
  struct Queued {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    bool copyData;
    std::string bytes;
    // Posted by a thread other than the one that drains it: no key or click asked for it.
    bool fromOtherThread;
  };

  static std::size_t Cost(const Queued& item);
  bool Enqueue(Queued&& item);
  void PostWake();
  void Deliver(const Queued& item);

  MsgWindow* _window;
  std::mutex _lock;
  std::list<Queued> _queue;
  // Guards the receiver, which Close deletes, against posts in flight; taken after _lock.
  std::shared_mutex _receiverLock;
  QObject* _receiver = nullptr;
  bool _open = false;
  // Guarded by _lock: the thread that drains the queue.
  std::thread::id _uiThread;
  // UI thread only: what the current round took from the queue, and whether it posted a wake.
  std::list<Queued> _batch;
  bool _selfWakePosted = false;
  // Guarded by _lock: what waits in the queue. The batch's share is atomic because the UI
  // thread counts it down while posters read it under _lock.
  std::size_t _queuedBytes = 0;
  std::atomic<std::size_t> _batchBytes{0};
  // Refused since the last refusal was logged; the first of a run is logged at once.
  uint64_t _refusedRun = 0;
};
