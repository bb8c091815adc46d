/*
 * Runs each posted task on a worker thread of its own, reusing workers whose task is over. A
 * worker sits either in the idle list or in a device group: posting takes one from the idle list,
 * or starts a new one, and files it under the group; finishing, cancelling or clearing sends it
 * back. Finished workers are not moved when they end but at the next post. The group lock guards
 * the groups and the idle lock the idle list; where both are held, the group lock is taken first,
 * and keeping that order prevents a deadlock.
 */
#include "base/ParallelThreadMgr.h"

#include "base/Logger.h"

namespace {

const wchar_t kNoDevice[] = L"nodevice";

}  // namespace

CParallelThreadMgr::CParallelThreadMgr(ThreadLauncher launcher) : _launcher(std::move(launcher)) {}

CParallelThreadMgr::~CParallelThreadMgr() {
  StopIdleWorkers();
  StopBusyWorkers();
  LOG_DEBUG(L"ParallelThreadMgr Destroy");
}

CParallelThreadMgr::Worker CParallelThreadMgr::NewStartedWorker() {
  auto worker = std::make_shared<CTaskManager>(_launcher);
  if (!worker->Start()) {
    // A worker without a thread would swallow every task given to it.
    LOG_ERROR(L"worker thread could not be started");
    return nullptr;
  }
  return worker;
}

// Stops whatever workers there are before it fills the idle list again, so a repeated call starts
// afresh. The count is a starting stock and not a limit: a post that finds no free worker starts
// another.
bool CParallelThreadMgr::Init(int workerCount) {
  StopIdleWorkers();
  StopBusyWorkers();
  std::lock_guard<std::mutex> lock(_idleLock);
  _workerCount = workerCount;
  _idleWorkers.clear();
  for (int i = 0; i < workerCount; ++i) {
    if (Worker worker = NewStartedWorker()) _idleWorkers.push_back(std::move(worker));
  }
  return true;
}

bool CParallelThreadMgr::UnInit() {
  StopIdleWorkers();
  StopBusyWorkers();
  return true;
}

bool CParallelThreadMgr::PostTask(std::shared_ptr<CBaseTask> task) {
  if (!task) return false;
  return PostTaskToGroup(task);
}

// The group lock is held from recycling to filing, so a cancel or clear from another thread sees
// the task either not yet posted or already in its group. Recycling comes first so that a worker
// just finished can take this very task instead of a new thread being started.
bool CParallelThreadMgr::PostTaskToGroup(const std::shared_ptr<CBaseTask>& task) {
  std::lock_guard<std::mutex> lock(_groupLock);
  RecycleFinishedWorkers();
  Worker worker = TakeIdleWorker();
  if (!worker || !worker->AddTask(task)) return false;
  _deviceGroups[kNoDevice].push_back(std::move(worker));
  return true;
}

void CParallelThreadMgr::RecycleFinishedWorkers() {
  for (auto group = _deviceGroups.begin(); group != _deviceGroups.end();) {
    auto& workers = group->second;
    for (auto it = workers.begin(); it != workers.end();) {
      if ((*it)->IsIdle()) {
        // A worker whose thread has ended is dropped here instead of going back to the idle list.
        if ((*it)->IsRunning()) ReturnWorker(*it);
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    group = workers.empty() ? _deviceGroups.erase(group) : std::next(group);
  }
}

void CParallelThreadMgr::ReturnWorker(const Worker& worker) {
  std::lock_guard<std::mutex> lock(_idleLock);
  _idleWorkers.push_back(worker);
}

// Being in the idle list does not mean being free: cancelled and cleared workers are put there
// while their task may still run. Those are passed over and stay listed, while workers whose
// thread has ended are removed on the way.
CParallelThreadMgr::Worker CParallelThreadMgr::TakeIdleWorker() {
  {
    std::lock_guard<std::mutex> lock(_idleLock);
    for (auto it = _idleWorkers.begin(); it != _idleWorkers.end();) {
      if (!(*it)->IsRunning()) {
        it = _idleWorkers.erase(it);
        continue;
      }
      if ((*it)->IsIdle()) {
        Worker worker = std::move(*it);
        _idleWorkers.erase(it);
        return worker;
      }
      ++it;
    }
  }
  // Reached with the idle lock released, so starting a thread does not hold up others who need the
  // idle list.
  return NewStartedWorker();
}

bool CParallelThreadMgr::CancelTask(int serial) {
  if (serial < 1) return false;
  std::lock_guard<std::mutex> lock(_groupLock);
  for (auto group = _deviceGroups.begin(); group != _deviceGroups.end(); ++group) {
    auto& workers = group->second;
    for (auto it = workers.begin(); it != workers.end(); ++it) {
      if (!(*it)->CancelTask(serial)) continue;
      // Given new work only once its own loop has marked it idle, so a task that ignores the
      // cancel is never overlapped by the next one.
      ReturnWorker(*it);
      // The worker is handed back before this, as erasing destroys the list's own pointer to it.
      workers.erase(it);
      if (workers.empty()) _deviceGroups.erase(group);
      return true;
    }
  }
  return false;
}

// The caller holds the group lock, and ReturnWorker takes the idle lock inside it.
void CParallelThreadMgr::ClearGroupWorkers(std::list<Worker>& workers) {
  for (const Worker& worker : workers) {
    worker->ClearTasks();
    ReturnWorker(worker);
  }
  workers.clear();
}

bool CParallelThreadMgr::ClearDeviceTasks(const std::wstring& device) {
  std::lock_guard<std::mutex> lock(_groupLock);
  // An empty name means the group that PostTaskToGroup files tasks under.
  const auto group = _deviceGroups.find(device.empty() ? kNoDevice : device);
  if (group == _deviceGroups.end()) return false;
  ClearGroupWorkers(group->second);
  _deviceGroups.erase(group);
  return true;
}

// Looks through the groups only, so a cancelled task is no longer found even if its worker has not
// finished with it.
bool CParallelThreadMgr::IsTaskExist(int serial) {
  std::lock_guard<std::mutex> lock(_groupLock);
  for (auto& [name, workers] : _deviceGroups) {
    for (const Worker& worker : workers) {
      if (worker->HasTask(serial)) return true;
    }
  }
  return false;
}

void CParallelThreadMgr::ClearAllTasks() {
  std::lock_guard<std::mutex> lock(_groupLock);
  for (auto& [name, workers] : _deviceGroups) ClearGroupWorkers(workers);
  _deviceGroups.clear();
}

std::size_t CParallelThreadMgr::GetWorkerCount() {
  // Both locks together keep a worker that is moving between the lists from being missed or
  // counted twice.
  std::lock_guard<std::mutex> groupLock(_groupLock);
  std::lock_guard<std::mutex> idleLock(_idleLock);
  std::size_t count = _idleWorkers.size();
  for (const auto& [name, workers] : _deviceGroups) count += workers.size();
  return count;
}

void CParallelThreadMgr::StartWorkersUpTo(std::size_t workerCount) {
  std::lock_guard<std::mutex> groupLock(_groupLock);
  std::lock_guard<std::mutex> idleLock(_idleLock);
  std::size_t count = _idleWorkers.size();
  for (const auto& [name, workers] : _deviceGroups) count += workers.size();
  // With 3 idle and 2 grouped workers, a request for 8 starts 3 more, and a request for 5 or fewer
  // starts none. The first failed start ends the attempt.
  for (; count < workerCount; ++count) {
    Worker worker = NewStartedWorker();
    if (!worker) return;
    _idleWorkers.push_back(std::move(worker));
  }
}

void CParallelThreadMgr::StopIdleWorkers() {
  std::lock_guard<std::mutex> lock(_idleLock);
  // All are asked to stop before the first is waited for, so they wind down side by side. The one
  // deadline is shared: time spent on one worker is taken from what the next may use.
  for (const Worker& worker : _idleWorkers) worker->RequestStop();
  const auto deadline = std::chrono::steady_clock::now() + CTaskManager::kExitTimeout;
  while (!_idleWorkers.empty()) {
    _idleWorkers.front()->Stop(deadline);
    _idleWorkers.pop_front();
  }
}

void CParallelThreadMgr::StopBusyWorkers() {
  // Held until the last worker has been dealt with, so posts and cancels from other threads wait
  // until the groups are empty.
  std::lock_guard<std::mutex> lock(_groupLock);
  for (auto& [name, workers] : _deviceGroups) {
    for (const Worker& worker : workers) worker->RequestStop();
  }
  const auto deadline = std::chrono::steady_clock::now() + CTaskManager::kExitTimeout;
  for (auto& [name, workers] : _deviceGroups) {
    while (!workers.empty()) {
      workers.front()->Stop(deadline);
      workers.pop_front();
    }
  }
  _deviceGroups.clear();
}
