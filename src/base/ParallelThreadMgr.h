#pragma once

#include "base/KtThread.h"
#include "base/TaskManager.h"
#include "base/ThreadMgr.h"

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// A pool that never makes a task wait behind another: each post goes to an idle worker, or to
// a new one when none is idle. Finished workers return to the idle list lazily, at the next
// post; the pool only shrinks when stopped as a whole. Lock order: group lock, idle lock, a
// worker's lock.
class CParallelThreadMgr : public IThreadMgr {
 public:
  explicit CParallelThreadMgr(ThreadLauncher launcher = {});
  // Stops what UnInit did not: a worker left waiting on a destroyed pool would never end.
  ~CParallelThreadMgr() override;

  bool Init(int workerCount) override;
  bool UnInit() override;
  bool PostTask(std::shared_ptr<CBaseTask> task) override;
  bool CancelTask(int serial) override;
  bool ClearDeviceTasks(const std::wstring& device) override;
  bool IsTaskExist(int serial) override;
  void ClearAllTasks() override;

  // Idle plus busy workers.
  std::size_t GetWorkerCount();
  // Starts idle workers until the pool holds workerCount; the workers there are stay as they
  // are. Lets a pool that started empty take its warm workers later.
  void StartWorkersUpTo(std::size_t workerCount);

 private:
  using Worker = std::shared_ptr<CTaskManager>;

  bool PostTaskToGroup(const std::shared_ptr<CBaseTask>& task);
  void RecycleFinishedWorkers();
  Worker TakeIdleWorker();
  void ReturnWorker(const Worker& worker);
  Worker NewStartedWorker();
  void ClearGroupWorkers(std::list<Worker>& workers);
  void StopIdleWorkers();
  void StopBusyWorkers();

  ThreadLauncher _launcher;
  int _workerCount = 0;
  std::list<Worker> _idleWorkers;
  std::mutex _idleLock;
  std::map<std::wstring, std::list<Worker>> _deviceGroups;
  std::mutex _groupLock;
};
