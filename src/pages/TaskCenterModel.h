#pragma once

#include "pages/ToolTaskInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FFMpegFuncMsg;

// What the task list needs from the rest of the program: starting and stopping media work, the
// file system, the statistics reporter, the clock and row keys; and where it says that a row
// changed. Tests pass a recording fake.
class ITaskCenterHost {
 public:
  virtual ~ITaskCenterHost() = default;
  // The worker task id, negative when the work could not be started.
  virtual int64_t StartTask(int funcType, const std::string& params, const std::string& callerTag,
                            const std::string& extra) = 0;
  // Asks a running worker task to stop (when it still runs).
  virtual void RequestQuit(int64_t taskId) = 0;
  virtual bool FileExists(const std::wstring& path) = 0;
  virtual uint64_t FileSize(const std::wstring& path) = 0;
  // A usage event by name ("tts_success", "synthesis_failed", ...).
  virtual void ReportEvent(const std::string& event) = 0;
  virtual void ReportTtsDurationOverrun(int duration, int wordsCount) = 0;
  virtual int64_t Now() = 0;
  // A fresh positive row key.
  virtual int64_t NewRowKey() = 0;
  // A record's state changed: its row needs a redraw.
  virtual void OnTaskChanged(int64_t key) { (void)key; }
  // A waiting or running record has ended, finished or failed (after its OnTaskChanged).
  virtual void OnTaskEnded(int64_t key) { (void)key; }
  virtual void OnNotViewedCountChanged(int count) { (void)count; }
};

// The task list without its widgets: records under row keys, the order of the rows (index 0
// at the top, newest first), the type filter, the queue with its running limits, and the
// reactions to the tasks' messages. Runs on the UI thread only.
class TaskCenterModel {
 public:
  static constexpr int kMaxRunning = 5;
  static constexpr int kAllKinds = -2;

  struct AddResult {
    int64_t key = -1;
    bool reused = false;
    // Rows of earlier equal requests that failed or whose output is gone; they left the list.
    std::vector<int64_t> removedKeys;
  };

  explicit TaskCenterModel(ITaskCenterHost& host);

  // Lists a request, or returns the listed equal one (moved to the top). A new record waits; the
  // caller builds its row and then runs StartWaitingTasks, or DropNewTask when the row cannot
  // be built.
  AddResult AddTask(const std::string& extraJson, int pageKind, int funcType,
                    const std::string& paramsJson, const std::string& callerTag);
  void DropNewTask(int64_t key);
  // Starts waiting records, oldest first, within the running limits.
  void StartWaitingTasks();
  // A progress or result message of a task started here. False when it matches no running
  // record and was ignored.
  bool OnTaskMessage(const FFMpegFuncMsg& msg);
  // Fails every waiting and running record and asks the running workers to stop.
  void OnUserLogout();
  // False for an unknown key or a running record.
  bool RemoveTask(int64_t key);
  // Removes every record that is not running; the removed keys.
  std::vector<int64_t> ClearList();

  // Same function type and the same parameters apart from "output"; the first key in key
  // order, or -1.
  int64_t FindEqualTask(const std::string& paramsJson, int funcType) const;
  // The compact parameter text without "output"; empty when the text is not a JSON object.
  static std::string MakeParamsKey(const std::string& paramsJson);

  void SetTypeFilter(int pageKind) { _filter = pageKind; }
  int GetTypeFilter() const { return _filter; }
  bool IsRowVisible(int64_t key) const;
  int GetVisibleRowCount() const;

  bool HasUnfinishedTask() const;
  void ClearNotViewedCount();

  std::shared_ptr<ToolTaskInfo> GetTask(int64_t key) const;
  int64_t FindKeyByTaskId(int64_t taskId) const;
  const std::vector<int64_t>& GetRows() const { return _rows; }
  int GetWaitingCount() const { return _waitingCount; }
  int GetRunningCount() const { return _runningCount; }
  int GetNotViewedCount() const { return _notViewedCount; }

  // The usage event of a finished task of the kind ("" for none).
  static std::string SuccessEventOf(int pageKind, const std::string& extraJson, bool onReuse);

 private:
  bool CanReuse(const ToolTaskInfo& task, const std::string& paramsJson);
  bool MayStart(const ToolTaskInfo& task) const;
  void StartTask(int64_t key, ToolTaskInfo& task);
  void OnTaskResult(int64_t key, ToolTaskInfo& task, const FFMpegFuncMsg& msg);
  void EraseRecord(int64_t key);
  void MoveRowToTop(int64_t key);
  void SetNotViewedCount(int count);

  ITaskCenterHost& _host;
  std::map<int64_t, std::shared_ptr<ToolTaskInfo>> _tasks;
  std::vector<int64_t> _rows;
  int _filter = kAllKinds;
  int _waitingCount = 0;
  int _runningCount = 0;
  int _notViewedCount = 0;
};

// The "pageIndex" of a request's extra JSON (0 when absent or not JSON).
int ExtraPageIndex(const std::string& extraJson);
// A row key from a new GUID: its first eight bytes read as one little-endian number.
int64_t RowKeyFromGuid(const std::string& guid);
