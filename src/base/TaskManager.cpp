/*
 * Runs queued tasks one at a time on a worker thread that sleeps on two events. AddTask queues a
 * task and sets the work event; ThreadLoop wakes, takes the front task with PopTask and runs it
 * outside the lock. The queue, the current task and the flags are shared under one mutex. Start
 * must come before AddTask, which refuses tasks while the worker is not running; after
 * RequestStop, CancelTask, ClearTasks and HasTask answer false as well.
 */
#include "base/TaskManager.h"

#include "base/Logger.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <chrono>

CTaskManager::CTaskManager(ThreadLauncher launcher)
    : _launcher(std::move(launcher)),
      _loopEvents(std::make_shared<platform::EventGroup>()),
      _workEvent(_loopEvents),
      _stopEvent(_loopEvents) {}

CTaskManager::~CTaskManager() {
  std::lock_guard<std::mutex> lock(_lock);
  _queue.clear();
  _thread.reset();
}

unsigned CTaskManager::ThreadEntry(void* argument) {
  static_cast<CTaskManager*>(argument)->ThreadLoop();
  return 0;
}

bool CTaskManager::Start() {
  std::lock_guard<std::mutex> lock(_lock);
  _queue.clear();
  _idle = true;
  _stopEvent.Reset();
  _workEvent.Reset();
  _cancelEvent.Reset();
  // A weak pointer keeps the thread's function from owning the worker that holds the thread. If no
  // shared pointer owns the worker, the lock below fails and the thread ends at once.
  std::weak_ptr<CTaskManager> weak = weak_from_this();
  _thread = std::make_shared<CKtThread>(
      [weak]() -> unsigned {
        // The running thread owns the worker until it returns, also after a detach.
        if (auto self = weak.lock()) return ThreadEntry(self.get());
        return 0;
      },
      _launcher);
  _running = _thread->Start();
  return _running;
}

void CTaskManager::RequestStop() {
  std::lock_guard<std::mutex> lock(_lock);
  _running = false;
  _stopEvent.Set();
  _cancelEvent.Set();
}

bool CTaskManager::Stop() { return Stop(std::chrono::steady_clock::now() + kExitTimeout); }

bool CTaskManager::Stop(std::chrono::steady_clock::time_point deadline) {
  RequestStop();
  std::shared_ptr<CKtThread> thread;
  {
    std::lock_guard<std::mutex> lock(_lock);
    // Taken out under the lock but waited for without it, since the loop needs the lock to finish
    // its task.
    thread = std::move(_thread);
  }
  // A deadline already past gives a wait of zero, not a negative one.
  const auto left = std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 deadline - std::chrono::steady_clock::now()),
                             std::chrono::milliseconds(0));
  if (thread && thread->IsActive() && !thread->WaitForExit(left)) {
    platform::OutputDebugText(L"Thread Exit TimeOut，Terminate\n");
    LOG_WARN(L"worker thread did not end within %lld ms; left to finish its task on its own",
             static_cast<long long>(kExitTimeout.count()));
    thread->Detach();
  }
  return true;
}

bool CTaskManager::AddTask(const std::shared_ptr<CBaseTask>& task) {
  if (!task) return false;
  std::lock_guard<std::mutex> lock(_lock);
  if (!_running) return false;
  _idle = false;
  // One cancel event serves every task of this worker; PopTask resets it so that cancelling one
  // task does not cancel the next.
  task->SetCancelEvent(&_cancelEvent);
  _queue.push_back(task);
  if (_thread) _workEvent.Set();
  return true;
}

bool CTaskManager::PopTask() {
  std::lock_guard<std::mutex> lock(_lock);
  if (_queue.empty()) {
    _current.reset();
    return false;
  }
  _current = std::move(_queue.front());
  _queue.pop_front();
  _cancelEvent.Reset();
  return true;
}

bool CTaskManager::CancelTask(int serial) {
  if (serial < 1) return false;
  std::lock_guard<std::mutex> lock(_lock);
  if (!_running) return false;
  for (auto it = _queue.begin(); it != _queue.end(); ++it) {
    if ((*it)->GetSerial() == serial) {
      // A waiting task is dropped without its Run being called.
      _queue.erase(it);
      return true;
    }
  }
  if (_current && _current->GetSerial() == serial) {
    // A running task is only asked to cancel; true does not mean it has ended.
    _cancelEvent.Set();
    return true;
  }
  return false;
}

bool CTaskManager::IsIdle() {
  std::lock_guard<std::mutex> lock(_lock);
  return _idle;
}

bool CTaskManager::IsRunning() {
  std::lock_guard<std::mutex> lock(_lock);
  return _running;
}

bool CTaskManager::ClearTasks() {
  std::lock_guard<std::mutex> lock(_lock);
  if (!_running) return false;
  _queue.clear();
  if (_current) _cancelEvent.Set();
  return true;
}

bool CTaskManager::HasTask(int serial) {
  std::lock_guard<std::mutex> lock(_lock);
  if (!_running) return false;
  if (_current && _current->GetSerial() == serial) return true;
  for (const auto& task : _queue) {
    if (task->GetSerial() == serial) return true;
  }
  return false;
}

unsigned CTaskManager::ThreadLoop() {
  // The work event stays set while tasks remain. With one task queued, the first pass runs it, the
  // second finds the queue empty, marks the worker idle and resets the event, and the third
  // sleeps.
  for (;;) {
    // Stop first: with both set the worker ends and leaves the queue unrun.
    if (platform::ManualResetEvent::WaitForAny({&_stopEvent, &_workEvent}) == 0) return 0;
    if (PopTask()) {
      std::shared_ptr<CBaseTask> task;
      {
        std::lock_guard<std::mutex> lock(_lock);
        task = _current;
      }
      task->Run();
      std::lock_guard<std::mutex> lock(_lock);
      _current.reset();
    } else {
      std::lock_guard<std::mutex> lock(_lock);
      // A task may have been added between PopTask and here; it must not be left asleep.
      if (_queue.empty()) {
        _idle = true;
        _workEvent.Reset();
      }
    }
  }
}
