#pragma once

#include "base/BaseTask.h"
#include "base/KtThread.h"
#include "platform/ManualResetEvent.h"

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

// One worker of the pool: a FIFO of tasks run one after another on its own thread.
class CTaskManager : public std::enable_shared_from_this<CTaskManager> {
 public:
  explicit CTaskManager(ThreadLauncher launcher = {});
  virtual ~CTaskManager();
  CTaskManager(const CTaskManager&) = delete;
  CTaskManager& operator=(const CTaskManager&) = delete;

  // Must be held by a shared pointer: the thread shares ownership so that a thread that
  // outlives Stop never touches a freed worker.
  virtual bool Start();
  virtual bool Stop();
  // Stop with a wait that ends at a deadline shared by every worker stopped together, so stuck
  // tasks cost one exit time-out in all rather than one each.
  bool Stop(std::chrono::steady_clock::time_point deadline);
  virtual unsigned ThreadLoop();

  bool AddTask(const std::shared_ptr<CBaseTask>& task);
  bool PopTask();
  bool CancelTask(int serial);

  bool IsIdle();
  bool IsRunning();
  // Running cleared, stop and cancel events set; the first half of Stop, which the pool does
  // for every worker before waiting for any of them.
  void RequestStop();
  // Drops the queue and asks the current task to cancel; false when the worker is not running.
  bool ClearTasks();
  bool HasTask(int serial);

  static unsigned ThreadEntry(void* argument);

  static constexpr std::chrono::milliseconds kExitTimeout{1000};

 private:
  std::mutex _lock;
  std::deque<std::shared_ptr<CBaseTask>> _queue;
  std::shared_ptr<CBaseTask> _current;
  std::shared_ptr<CKtThread> _thread;
  ThreadLauncher _launcher;
  std::shared_ptr<platform::EventGroup> _loopEvents;
  platform::ManualResetEvent _workEvent;
  platform::ManualResetEvent _stopEvent;
  platform::ManualResetEvent _cancelEvent;
  bool _idle = true;
  bool _running = false;
};
