#pragma once

#include "platform/ManualResetEvent.h"

#include <functional>
#include <memory>
#include <string>

// What a task's callback gets for the duration of one call.
struct TaskContext {
  void* owner = nullptr;
  // The cancel event of the worker running the task; set when someone cancels the task. Tasks
  // that want to stop early test it.
  platform::ManualResetEvent* cancelEvent = nullptr;
  int reserved1 = 0;
  int reserved2 = 0;
  int serial = 0;
  std::wstring name;
};

using TaskCallback = std::function<void(TaskContext* context)>;

// One job of the worker pool; always held by a shared pointer.
class CBaseTask {
 public:
  CBaseTask(void* owner, std::wstring name, TaskCallback callback);
  virtual ~CBaseTask() = default;
  CBaseTask(const CBaseTask&) = delete;
  CBaseTask& operator=(const CBaseTask&) = delete;

  // Calls the callback, then marks the task done. An exception from the callback ends here,
  // logged: it would otherwise end the whole process from a worker thread.
  virtual void Run();

  int GetSerial() const { return _serial; }
  const std::wstring& GetName() const { return _name; }
  bool IsDone() const { return _done; }

  // Set by the worker that queues the task, under that worker's lock.
  void SetCancelEvent(platform::ManualResetEvent* event) { _cancelEvent = event; }

 private:
  TaskCallback _callback;
  int _reserved1 = 0;
  int _reserved2 = 0;
  int _serial;
  std::wstring _name;
  void* _owner;
  platform::ManualResetEvent* _cancelEvent = nullptr;
  bool _done = false;
};

std::shared_ptr<CBaseTask> CreateBaseTask(void* owner, const std::wstring& name,
                                          TaskCallback callback);
// Empty when the callback is empty.
std::shared_ptr<CBaseTask> MakeBaseTask(void* owner, const std::wstring& name,
                                        TaskCallback callback);
