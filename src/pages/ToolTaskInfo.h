#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Status values of a listed task. 1 is an older spelling of "waiting" that every test of the
// status accepts as well.
enum ToolTaskStatus {
  TOOL_TASK_WAITING_OLD = 1,
  TOOL_TASK_WAITING = 2,
  TOOL_TASK_RUNNING = 3,
  TOOL_TASK_FAILED = 4,
  TOOL_TASK_FINISHED = 5,
};

// One row of the task centre: a long media conversion handed over by a page.
struct ToolTaskInfo {
  int64_t _taskId = -1;
  int _status = TOOL_TASK_WAITING;
  std::wstring _errorText;
  int _progress = 0;
  int64_t _time = 0;
  uint64_t _fileSize = 0;
  int _duration = 0;
  int _wordCount = 0;
  int _pageKind = -2;
  int _funcType = 0;
  std::string _params;
  std::string _paramsKey;
  std::string _callerTag;
  std::string _extra;
  std::wstring _outputPath;
  std::string _resultText;
  Json::Value _result;

  bool IsWaiting() const {
    return _status == TOOL_TASK_WAITING || _status == TOOL_TASK_WAITING_OLD;
  }
  bool IsRunning() const { return _status == TOOL_TASK_RUNNING; }
  bool IsFailed() const { return _status == TOOL_TASK_FAILED; }
  bool IsFinished() const { return _status == TOOL_TASK_FINISHED; }
};
