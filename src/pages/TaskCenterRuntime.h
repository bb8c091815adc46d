#pragma once

#include "pages/TaskCenterModel.h"

#include <functional>

class TaskMgr;

// The task list's road to the rest of the program: media jobs through the page base's direct
// starter (the logic manager once start-up installs it), the task manager's quit request, the
// file system, the usage events, the wall clock and GUID row keys. What changed goes to the
// two handlers; a task's end to the window manager, whose exit question waits on it.
class TaskCenterRuntime : public ITaskCenterHost {
 public:
  std::function<void(int64_t key)> onTaskChanged;
  std::function<void(int count)> onNotViewedCountChanged;
  // The task manager whose workers get the quit request (the process's own when null).
  TaskMgr* taskMgr = nullptr;

  int64_t StartTask(int funcType, const std::string& params, const std::string& callerTag,
                    const std::string& extra) override;
  void RequestQuit(int64_t taskId) override;
  bool FileExists(const std::wstring& path) override;
  uint64_t FileSize(const std::wstring& path) override;
  void ReportEvent(const std::string& event) override;
  void ReportTtsDurationOverrun(int duration, int wordsCount) override;
  int64_t Now() override;
  int64_t NewRowKey() override;
  void OnTaskChanged(int64_t key) override;
  void OnTaskEnded(int64_t key) override;
  void OnNotViewedCountChanged(int count) override;
};
