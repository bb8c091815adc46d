#pragma once

#include "base/BaseTask.h"

#include <atomic>
#include <cstdint>
#include <memory>

struct BaseMsg;

// What a task posts when its run could not end normally (it threw, or the pool never ran it):
// the message id of its family and a fresh concrete message. The task manager marks it as a
// failed final result before posting.
struct TaskFailureMsg {
  uint32_t msgId = 0;
  std::shared_ptr<BaseMsg> msg;
};

// Base of every background job: runs once on a worker of the pool and reports through result
// messages. Always owned by shared pointers (the task manager's table and the pool task that
// runs it), so a task outlives every thread that may still touch it.
class BaseAsyncTask {
 public:
  BaseAsyncTask() = default;
  virtual ~BaseAsyncTask() = default;
  BaseAsyncTask(const BaseAsyncTask&) = delete;
  BaseAsyncTask& operator=(const BaseAsyncTask&) = delete;

  virtual void Run(TaskContext* context) = 0;

  // The failed final message of this task family; the default has none, so such a task just
  // leaves the table without telling anyone.
  virtual TaskFailureMsg MakeFailureMsg() { return {}; }

  // Set on the UI thread before the task is handed to the pool, read-only afterwards.
  int32_t taskId = 0;
  // Written by the worker, read on the UI thread.
  std::atomic<bool> running{false};
  // Written on the UI thread (sign-out, a parked task), polled by long work.
  std::atomic<bool> quitRequested{false};
};
