#pragma once

#include "base/BaseTask.h"

#include <memory>
#include <string>

// The worker pool as its users see it.
class IThreadMgr {
 public:
  virtual bool Init(int workerCount) = 0;
  virtual bool UnInit() = 0;
  // True only when a running worker took the task.
  virtual bool PostTask(std::shared_ptr<CBaseTask> task) = 0;
  virtual bool CancelTask(int serial) = 0;
  virtual bool ClearDeviceTasks(const std::wstring& device) = 0;
  virtual bool IsTaskExist(int serial) = 0;
  virtual void ClearAllTasks() = 0;
  virtual ~IThreadMgr() = default;
};
