/*
 * Keeps the queue of media jobs behind the task list. AddTask records a request or finds an equal
 * one, StartWaitingTasks hands waiting records to the host, and OnTaskMessage turns worker
 * messages into progress, a finished result or a failure, then fills the freed slot. Records sit
 * in a map by row key while a vector holds their display order, so a key must enter and leave both
 * together. The waiting and running counts are kept by hand and must move with every status
 * change. Nothing here brings an ended record back to waiting.
 */
#include "pages/TaskCenterModel.h"

#include "Task/FFMpegFuncMsg.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"

#include <algorithm>
#include <cstdlib>

namespace {

const wchar_t kStartFailedText[] = L"开启任务失败！";
const wchar_t kLogoutText[] = L"账号退出任务自动取消！";
const wchar_t kOutputMissingText[] = L"找不到输出文件";
const wchar_t kNoSpeechText[] = L"没有识别到语音";

// Empty when the parameters are no JSON or name no output; the result message then has to name the
// file.
std::wstring OutputOfParams(const std::string& paramsJson) {
  Json::Value params;
  if (!ParseJson(paramsJson, params)) return {};
  return Utf8ToWide(JsonGetString(params, "output", ""));
}

// A recognition that heard no sentence succeeds with nothing to write: its missing file is no
// fault of the output, and the row says what the recogniser found.
bool HeardNoSpeech(int funcType, const Json::Value& result) {
  if (funcType != FFMPEG_FUNC_VIDEO_TO_TEXT && funcType != FFMPEG_FUNC_AUDIO_TO_TEXT) return false;
  Json::Value sentences;
  // The "text" member is itself JSON text and needs a second parse. "[]" counts as no speech; text
  // that does not parse to an array does not.
  return ParseJson(JsonGetString(result, "text", ""), sentences) && sentences.isArray() &&
         sentences.empty();
}

}  // namespace

int ExtraPageIndex(const std::string& extraJson) {
  Json::Value extra;
  if (!ParseJson(extraJson, extra)) return 0;
  return JsonGetInt(extra, "pageIndex", 0);
}

// The first three GUID fields fill the key from the low end: "{00000001-0002-0003-..." gives 1 | 2
// << 32 | 3 << 48, or 0x0003000200000001. A third field of 8000 or more sets the sign bit, so the
// key can be negative.
int64_t RowKeyFromGuid(const std::string& guid) {
  std::string hex;
  for (char c : guid) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  // Sixteen hex digits make the eight bytes; fewer give -1, which AddTask rejects as a key.
  if (hex.size() < 16) return -1;
  const uint64_t data1 = std::strtoull(hex.substr(0, 8).c_str(), nullptr, 16);
  const uint64_t data2 = std::strtoull(hex.substr(8, 4).c_str(), nullptr, 16);
  const uint64_t data3 = std::strtoull(hex.substr(12, 4).c_str(), nullptr, 16);
  return static_cast<int64_t>(data1 | (data2 << 32) | (data3 << 48));
}

TaskCenterModel::TaskCenterModel(ITaskCenterHost& host) : _host(host) {}

// JsonCpp keeps object members sorted, so {"b":1,"output":"x","a":2} and {"a":2,"b":1} give the
// same key. Erasing line feeds removes only layout, because a line feed inside a JSON string is
// written as an escape.
std::string TaskCenterModel::MakeParamsKey(const std::string& paramsJson) {
  Json::Value params;
  if (!ParseJson(paramsJson, params) || !params.isObject()) return {};
  params.removeMember("output");
  std::string key = JsonToString(params);
  key.erase(std::remove(key.begin(), key.end(), '\n'), key.end());
  return key;
}

int64_t TaskCenterModel::FindEqualTask(const std::string& paramsJson, int funcType) const {
  const std::string key = MakeParamsKey(paramsJson);
  // Records with unreadable parameters also carry an empty key; without this check they would all
  // count as equal.
  if (key.empty()) return -1;
  for (const auto& [rowKey, task] : _tasks) {
    if (task->_funcType == funcType && task->_paramsKey == key) return rowKey;
  }
  return -1;
}

bool TaskCenterModel::CanReuse(const ToolTaskInfo& task, const std::string& paramsJson) {
  if (task.IsWaiting() || task.IsRunning()) return true;
  // An ended record is reusable only if it succeeded and its file is still on disk.
  if (!task.IsFinished() || !_host.FileExists(task._outputPath)) return false;
  // A finished result counts only where the new request wants its file: after the user moved
  // the output folder, the old file in the old folder is not what was asked for.
  return GetParentFolder(task._outputPath) == GetParentFolder(OutputOfParams(paramsJson));
}

TaskCenterModel::AddResult TaskCenterModel::AddTask(const std::string& extraJson, int pageKind,
                                                    int funcType, const std::string& paramsJson,
                                                    const std::string& callerTag) {
  AddResult result;
  const std::string paramsKey = MakeParamsKey(paramsJson);
  if (!paramsKey.empty()) {
    std::vector<int64_t> stale;
    for (const auto& [rowKey, task] : _tasks) {
      if (rowKey <= 0 || task->_funcType != funcType || task->_paramsKey != paramsKey) continue;
      if (CanReuse(*task, paramsJson)) {
        // Reusing a finished result counts as a success for the statistics, since no worker
        // message will follow to report it.
        if (task->IsFinished()) {
          const std::string event = SuccessEventOf(task->_pageKind, task->_extra, true);
          if (!event.empty()) _host.ReportEvent(event);
        }
        task->_time = _host.Now();
        MoveRowToTop(rowKey);
        _host.OnTaskChanged(rowKey);
        result.key = rowKey;
        result.reused = true;
        return result;
      }
      // A finished result in another folder stays listed: it is still the user's file.
      if (task->IsFailed() || !_host.FileExists(task->_outputPath)) stale.push_back(rowKey);
    }
    // Erasing waits until the scan is over, because it would invalidate the map iterator of the
    // loop. Waiting and running matches were returned above, so no count changes here. A reuse
    // returns earlier and leaves the failed matches listed.
    for (int64_t rowKey : stale) EraseRecord(rowKey);
    result.removedKeys = stale;
  }

  auto task = std::make_shared<ToolTaskInfo>();
  task->_time = _host.Now();
  task->_pageKind = pageKind;
  task->_funcType = funcType;
  task->_params = paramsJson;
  task->_callerTag = callerTag;
  task->_extra = extraJson;
  task->_outputPath = OutputOfParams(paramsJson);
  task->_paramsKey = paramsKey;

  // Keys must be positive: -1 means "no record" in the lookups, and the scan above skips keys of 0
  // or less. A key in use would overwrite another record.
  int64_t key = _host.NewRowKey();
  while (key <= 0 || _tasks.count(key) != 0) key = _host.NewRowKey();
  _tasks[key] = task;
  // Newest first whatever the filter hides: the runner reads the bottom row as the oldest.
  _rows.insert(_rows.begin(), key);
  ++_waitingCount;
  SetNotViewedCount(_notViewedCount + 1);
  result.key = key;
  return result;
}

// Takes back what AddTask did, both counts included. A record that has already started or ended is
// left alone.
void TaskCenterModel::DropNewTask(int64_t key) {
  auto task = GetTask(key);
  if (!task || !task->IsWaiting()) return;
  EraseRecord(key);
  --_waitingCount;
  SetNotViewedCount(_notViewedCount - 1);
}

// Two kinds of work run one at a time: page kind 0 with a nonzero pageIndex, and page kind 4.
// While a kind 0 task with pageIndex 1 runs, one with pageIndex 2 waits, but one with pageIndex 0
// may start. The total limit is the caller's to check.
bool TaskCenterModel::MayStart(const ToolTaskInfo& task) const {
  if (task._pageKind == 0 && ExtraPageIndex(task._extra) != 0) {
    for (const auto& [key, other] : _tasks) {
      if (other->IsRunning() && other->_pageKind == 0 && ExtraPageIndex(other->_extra) != 0) {
        return false;
      }
    }
  }
  if (task._pageKind == 4) {
    for (const auto& [key, other] : _tasks) {
      if (other->IsRunning() && other->_pageKind == 4) return false;
    }
  }
  return true;
}

void TaskCenterModel::StartTask(int64_t key, ToolTaskInfo& task) {
  const int64_t taskId = _host.StartTask(task._funcType, task._params, "5", task._extra);
  if (taskId < 0) {
    task._status = TOOL_TASK_FAILED;
    task._errorText = kStartFailedText;
  } else {
    task._status = TOOL_TASK_RUNNING;
    task._taskId = taskId;
    task._progress = 1;
    ++_runningCount;
  }
  // The record leaves the queue whether or not the start worked, so a failed start is not tried
  // again.
  --_waitingCount;
  _host.OnTaskChanged(key);
  if (taskId < 0) _host.OnTaskEnded(key);
}

void TaskCenterModel::StartWaitingTasks() {
  // A copy: a start may report a message synchronously in tests and change the rows.
  const std::vector<int64_t> rows = _rows;
  // From the bottom row up, so oldest first. A record held back by MayStart is skipped without
  // blocking newer ones. The limits and the status are read afresh on each pass, because a start
  // may have changed them.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (_waitingCount <= 0 || _runningCount >= kMaxRunning) return;
    auto task = GetTask(*it);
    if (!task || !task->IsWaiting() || !MayStart(*task)) continue;
    StartTask(*it, *task);
  }
}

bool TaskCenterModel::OnTaskMessage(const FFMpegFuncMsg& msg) {
  const int64_t key = FindKeyByTaskId(msg.taskId);
  auto task = GetTask(key);
  // A late message for a record that logout has already failed stops here; otherwise the running
  // count would drop twice for one task.
  if (!task || !task->IsRunning()) return false;
  if (!msg.isResult) {
    task->_progress = msg.progress;
  } else {
    OnTaskResult(key, *task, msg);
  }
  _host.OnTaskChanged(key);
  if (msg.isResult) _host.OnTaskEnded(key);
  // Runs last, after the ended record is fully updated and reported, since a result has just freed
  // a slot.
  StartWaitingTasks();
  return true;
}

void TaskCenterModel::OnTaskResult(int64_t key, ToolTaskInfo& task, const FFMpegFuncMsg& msg) {
  (void)key;
  // Lowered before the outcome is known, because success, failure and a missing file all free the
  // slot.
  --_runningCount;
  if (!msg.isSuccess) {
    if (task._funcType == 23) _host.ReportEvent("synthesis_failed");
    task._status = TOOL_TASK_FAILED;
    // Why, with the failure: the service's words when it gave any, else the client's own.
    task._errorText = Utf8ToWide(TaskFailureReason(msg));
    return;
  }
  task._result = msg.result;
  task._resultText = JsonGetString(msg.result, "text", "");
  // A file put under the output's name while the job ran moved the output to a numbered name.
  if (const std::string written = JsonGetString(msg.result, "output", ""); !written.empty()) {
    task._outputPath = Utf8ToWide(written);
  } else if (task._outputPath.empty()) {
    // Used only when neither the request nor the result's "output" named a file.
    task._outputPath = Utf8ToWide(JsonGetString(msg.result, "file", ""));
  }
  // A job the worker calls successful still fails here without its file, and returns before any
  // size or success event is recorded.
  if (task._outputPath.empty() || !_host.FileExists(task._outputPath)) {
    task._status = TOOL_TASK_FAILED;
    task._errorText =
        HeardNoSpeech(task._funcType, msg.result) ? kNoSpeechText : kOutputMissingText;
    return;
  }
  task._status = TOOL_TASK_FINISHED;
  switch (task._funcType) {
    case 6:
    case 26:
      task._duration = JsonGetInt(msg.result, "duration", 0);
      // The duration is in milliseconds: 590000 is 9 minutes 50 seconds and reports nothing,
      // 590001 does.
      if (task._duration > 590000 && JsonGetInt(msg.result, "anchorType", 0) == 1) {
        _host.ReportTtsDurationOverrun(task._duration, JsonGetInt(msg.result, "wordscount", 0));
      }
      break;
    case 21:
    case 22:
      task._wordCount = JsonGetInt(msg.result, "wordcount", 0);
      break;
    case 23:
      _host.ReportEvent("synthesis_success");
      task._duration = JsonGetInt(msg.result, "duration", 0);
      break;
    default:
      break;
  }
  task._fileSize = _host.FileSize(task._outputPath);
  const std::string event = SuccessEventOf(task._pageKind, task._extra, false);
  if (!event.empty()) _host.ReportEvent(event);
}

// The status is changed at once, without waiting for the workers. Whatever they send afterwards
// finds no running record and is ignored by OnTaskMessage.
void TaskCenterModel::OnUserLogout() {
  for (const auto& [key, task] : _tasks) {
    if (task->IsWaiting()) {
      task->_status = TOOL_TASK_FAILED;
      task->_errorText = kLogoutText;
      --_waitingCount;
      _host.OnTaskChanged(key);
      _host.OnTaskEnded(key);
    } else if (task->IsRunning()) {
      _host.RequestQuit(task->_taskId);
      task->_status = TOOL_TASK_FAILED;
      task->_errorText = kLogoutText;
      --_runningCount;
      _host.OnTaskChanged(key);
      _host.OnTaskEnded(key);
    }
  }
}

bool TaskCenterModel::RemoveTask(int64_t key) {
  auto task = GetTask(key);
  if (!task || task->IsRunning()) return false;
  if (task->IsWaiting()) --_waitingCount;
  EraseRecord(key);
  return true;
}

std::vector<int64_t> TaskCenterModel::ClearList() {
  std::vector<int64_t> removed;
  // A copy, because RemoveTask erases from _rows during the loop.
  const std::vector<int64_t> rows = _rows;
  for (int64_t key : rows) {
    if (RemoveTask(key)) removed.push_back(key);
  }
  return removed;
}

bool TaskCenterModel::IsRowVisible(int64_t key) const {
  auto task = GetTask(key);
  if (!task) return false;
  return _filter == kAllKinds || task->_pageKind == _filter;
}

int TaskCenterModel::GetVisibleRowCount() const {
  return static_cast<int>(
      std::count_if(_rows.begin(), _rows.end(), [this](int64_t key) { return IsRowVisible(key); }));
}

bool TaskCenterModel::HasUnfinishedTask() const {
  return std::any_of(_tasks.begin(), _tasks.end(), [](const auto& entry) {
    return entry.second->IsWaiting() || entry.second->IsRunning();
  });
}

void TaskCenterModel::ClearNotViewedCount() { SetNotViewedCount(0); }

std::shared_ptr<ToolTaskInfo> TaskCenterModel::GetTask(int64_t key) const {
  auto it = _tasks.find(key);
  return it == _tasks.end() ? nullptr : it->second;
}

// A running record wins over ended ones with the same task id, so a message reaches the live task
// first.
int64_t TaskCenterModel::FindKeyByTaskId(int64_t taskId) const {
  for (const auto& [key, task] : _tasks) {
    if (task->_taskId == taskId && task->IsRunning()) return key;
  }
  for (const auto& [key, task] : _tasks) {
    if (task->_taskId == taskId) return key;
  }
  return -1;
}

std::string TaskCenterModel::SuccessEventOf(int pageKind, const std::string& extraJson,
                                            bool onReuse) {
  switch (pageKind) {
    case 0:
      return ExtraPageIndex(extraJson) != 0 ? "file_voice_success" : "tts_success";
    case 1:
      return "audio_client_success";
    case 2:
      return "video_voice_success";
    case 3:
      return "video_text_success";
    case 4:
      // A fresh result of kind 4 gives no event here, because OnTaskResult reports
      // "synthesis_success" itself for function type 23. On reuse that code does not run, so the
      // event comes from here.
      return onReuse ? "synthesis_success" : "";
    default:
      return {};
  }
}

// Leaves the counts alone: a caller that erases a waiting record must lower _waitingCount itself.
void TaskCenterModel::EraseRecord(int64_t key) {
  _tasks.erase(key);
  _rows.erase(std::remove(_rows.begin(), _rows.end(), key), _rows.end());
}

// This also changes the queue: with rows A, B, C, moving a waiting C to the top gives C, A, B, so
// B is now tried first and C last.
void TaskCenterModel::MoveRowToTop(int64_t key) {
  _rows.erase(std::remove(_rows.begin(), _rows.end(), key), _rows.end());
  _rows.insert(_rows.begin(), key);
}

void TaskCenterModel::SetNotViewedCount(int count) {
  // The user may clear the count between an AddTask and its DropNewTask; 0 - 1 then stays at 0.
  _notViewedCount = std::max(0, count);
  _host.OnNotViewedCountChanged(_notViewedCount);
}
