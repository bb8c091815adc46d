/*
 * Runs background tasks on a worker pool and keeps each one alive until the UI thread is done with
 * it. StartTask records the task in a table and hands the pool a wrapper that calls RunTask and
 * then posts a run-ended notice through the message manager. RemoveTask takes a task out of the
 * table, but one still inside Run moves to a parking table, which RealRemoveTask sweeps by age.
 * MakeFailure builds the failed final message for a task that threw or found no worker.
 */
#include "logic/TaskMgr.h"

#include "base/Logger.h"
#include "logic/BaseMsg.h"
#include "logic/MsgMgr.h"

#include <chrono>
#include <exception>

namespace {

// A parked task is released once this many seconds have passed since it was parked.
constexpr int64_t kParkSeconds = 7;

int64_t SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

TaskMgr& TaskMgr::Instance() {
  static TaskMgr instance;
  return instance;
}

TaskMgr::TaskMgr(ThreadLauncher launcher)
    : _threadMgr(std::move(launcher)), _clock(SystemSeconds) {}

TaskMgr::~TaskMgr() {
  // The tables go first, the pool last (member order); running tasks keep themselves alive
  // through the pool task that runs them.
  _parkedTasks.clear();
  _tasks.clear();
}

// An empty clock falls back to the system one, because calling an empty std::function throws.
void TaskMgr::SetClock(Clock clock) { _clock = clock ? std::move(clock) : Clock(SystemSeconds); }

void TaskMgr::SetMsgMgr(MsgMgr* msgMgr) { _msgMgr = msgMgr; }

MsgMgr& TaskMgr::Messages() { return _msgMgr != nullptr ? *_msgMgr : MsgMgr::Instance(); }

void TaskMgr::Init(int workerCount) {
  if (_isInit) return;
  _threadMgr.Init(workerCount);
  _isInit = true;
  _isRun = true;
}

void TaskMgr::StartIdleWorkers(int workerCount) {
  if (_isInit && workerCount > 0)
    _threadMgr.StartWorkersUpTo(static_cast<std::size_t>(workerCount));
}

void TaskMgr::UnInit() {
  if (!_isInit) return;
  _threadMgr.UnInit();
  _isInit = false;
  _isRun = false;
}

int32_t TaskMgr::StartTask(const std::wstring& name, const std::shared_ptr<BaseAsyncTask>& task) {
  if (!task) return 0;
  // Looked up on the calling thread and captured as a plain pointer, so a manager given to
  // SetMsgMgr must outlive the tasks started with it.
  MsgMgr* messages = &Messages();
  // The pool task shares ownership of the task: a worker still inside Run when the tables are
  // cleared at exit must not be left with a freed task.
  auto poolTask = CreateBaseTask(task.get(), name, [task, messages](TaskContext* context) {
    const bool threw = RunTask(context) != 0;
    messages->PostTaskRunEnded(task->taskId, threw);
  });
  // The id and the table entry must be in place before PostTask: a worker may start at once, and
  // the run-ended notice and the table lookups go by this id.
  task->taskId = poolTask->GetSerial();
  InsertTask(task->taskId, task);
  if (!_threadMgr.PostTask(poolTask)) {
    // No worker took it, so it will never run: its caller still gets a final answer.
    LOG_ERROR(L"task %ls (%d) could not be handed to a worker", name.c_str(), task->taskId);
    PostFailure(*messages, *task);
    messages->PostTaskRunEnded(task->taskId, false);
  }
  return task->taskId;
}

void TaskMgr::InsertTask(int32_t taskId, const std::shared_ptr<BaseAsyncTask>& task) {
  RealRemoveTask();
  _tasks[taskId] = task;
}

std::shared_ptr<BaseAsyncTask> TaskMgr::RemoveTask(int32_t taskId) {
  const auto it = _tasks.find(taskId);
  if (it == _tasks.end()) return nullptr;
  // The sweep touches the parking table only, so the iterator into _tasks stays valid.
  RealRemoveTask();
  std::shared_ptr<BaseAsyncTask> task = std::move(it->second);
  if (task->running) {
    task->quitRequested = true;
    _parkedTasks.emplace(_clock(), task);
  }
  _tasks.erase(it);
  return task;
}

std::shared_ptr<BaseAsyncTask> TaskMgr::GetTask(int32_t taskId) {
  const auto it = _tasks.find(taskId);
  return it == _tasks.end() ? nullptr : it->second;
}

void TaskMgr::RealRemoveTask() {
  if (!_isInit || !_isRun) return;
  const int64_t now = _clock();
  for (auto it = _parkedTasks.begin(); it != _parkedTasks.end();) {
    // A task parked at second 100 stays at 106 and goes at 107 if its Run has returned. One still
    // running stays whatever its age, and a clock set back gives a negative age, which delays the
    // release.
    const int64_t age = now - it->first;
    if (age >= kParkSeconds && !it->second->running) {
      it = _parkedTasks.erase(it);
      LOG_INFO(L"real remove task. ");
    } else {
      ++it;
    }
  }
}

void TaskMgr::OnTaskRunEnded(int32_t taskId) {
  const auto it = _tasks.find(taskId);
  if (it == _tasks.end()) return;
  LOG_INFO(L"task %d ended without a final message", taskId);
  _tasks.erase(it);
}

int TaskMgr::RunTask(TaskContext* context) {
  auto* task = static_cast<BaseAsyncTask*>(context->owner);
  int result = 0;
  task->running = true;
  try {
    task->Run(context);
  } catch (const std::exception& e) {
    LOG_ERROR(L"task %ls (%d) threw: %hs", context->name.c_str(), task->taskId, e.what());
    result = -1;
  } catch (...) {
    LOG_ERROR(L"task %ls (%d) threw", context->name.c_str(), task->taskId);
    result = -1;
  }
  // Reached after an exception too; if the flag stayed true, a parked task would never be
  // released.
  task->running = false;
  return result;
}

TaskFailureMsg TaskMgr::MakeFailure(BaseAsyncTask& task) {
  TaskFailureMsg failure;
  try {
    failure = task.MakeFailureMsg();
  } catch (...) {
    LOG_ERROR(L"task %d could not make its failure message", task.taskId);
    return {};
  }
  if (!failure.msg) return {};
  // Overwrites whatever the task filled in itself, so the message always counts as a final, failed
  // result of this task.
  failure.msg->taskId = task.taskId;
  failure.msg->isResult = true;
  failure.msg->isTaskFinish = true;
  failure.msg->isSuccess = false;
  return failure;
}

void TaskMgr::PostFailure(MsgMgr& messages, BaseAsyncTask& task) {
  TaskFailureMsg failure = MakeFailure(task);
  if (failure.msg) messages.PostMsg(failure.msgId, failure.msg);
}

TaskFailureMsg TaskMgr::FailureOfUnfinishedTask(int32_t taskId) {
  const auto it = _tasks.find(taskId);
  return it == _tasks.end() ? TaskFailureMsg() : MakeFailure(*it->second);
}
