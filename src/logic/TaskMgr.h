#pragma once

#include "base/ParallelThreadMgr.h"
#include "logic/BaseAsyncTask.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class MsgMgr;

// Owner of the running background work: starts each task on the worker pool under the pool
// task's serial as its id, and keeps it until its final message has been handled on the UI
// thread. The tables are used on the UI thread only.
class TaskMgr {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970

  static TaskMgr& Instance();

  // The launcher starts the pool's worker threads (the system's by default).
  explicit TaskMgr(ThreadLauncher launcher = {});
  ~TaskMgr();
  TaskMgr(const TaskMgr&) = delete;
  TaskMgr& operator=(const TaskMgr&) = delete;

  void Init(int workerCount);
  void UnInit();
  // Starts idle workers up to workerCount after an Init with fewer; nothing before Init.
  void StartIdleWorkers(int workerCount);

  // Starts the task under the pool task name and answers its id.
  int32_t StartTask(const std::wstring& name, const std::shared_ptr<BaseAsyncTask>& task);
  void InsertTask(int32_t taskId, const std::shared_ptr<BaseAsyncTask>& task);
  // The task dropped from the table, null for an unknown id. A task still inside Run is
  // parked with its quit request set.
  std::shared_ptr<BaseAsyncTask> RemoveTask(int32_t taskId);
  std::shared_ptr<BaseAsyncTask> GetTask(int32_t taskId);
  // Releases parked tasks whose Run has returned at least 7 seconds after they were parked.
  void RealRemoveTask();
  // UI thread, after a task's Run has returned: a task still recorded then never had a final
  // message handled (it posted none), so it is dropped here rather than kept until exit.
  void OnTaskRunEnded(int32_t taskId);
  // UI thread, after a task's Run threw: its failed final message while the task is still
  // recorded (no final message of its own was handled), else none.
  TaskFailureMsg FailureOfUnfinishedTask(int32_t taskId);

  // The pool's callback: runs the task found through the context's owner. 0, or -1 when Run
  // threw (the exception is logged and stops here).
  static int RunTask(TaskContext* context);

  std::size_t GetTaskCount() const { return _tasks.size(); }
  std::size_t GetParkedTaskCount() const { return _parkedTasks.size(); }

  // Seams: the wall clock of the parking rule, and the message manager that carries failure
  // messages and run-ended notices (the process's own when null).
  void SetClock(Clock clock);
  void SetMsgMgr(MsgMgr* msgMgr);

 private:
  MsgMgr& Messages();
  // Marks the task family's failure message as a failed final result and posts it.
  static void PostFailure(MsgMgr& messages, BaseAsyncTask& task);
  static TaskFailureMsg MakeFailure(BaseAsyncTask& task);

  CParallelThreadMgr _threadMgr;
  bool _isInit = false;
  bool _isRun = false;
  std::map<int32_t, std::shared_ptr<BaseAsyncTask>> _tasks;
  std::multimap<int64_t, std::shared_ptr<BaseAsyncTask>> _parkedTasks;
  Clock _clock;
  MsgMgr* _msgMgr = nullptr;
};
