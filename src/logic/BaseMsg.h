#pragma once

#include <cstdint>
#include <string>

// Error codes of BaseMsg::errorCode besides -1 (not set) and 0 (success).
inline constexpr int32_t TASK_ERR_NETWORK = 0x2000000;
inline constexpr int32_t TASK_ERR_DATA = 0x1000003;

// The one mapping from a service call's result (0 success, 1 transfer failed, 3 reply not
// JSON, 4 reply "code" not 1) to a message's error code.
int32_t ServiceResultToTaskError(int serviceResult);

// Base of every task result message. Made by its task on the worker, posted once through
// MsgMgr::PostMsg and never written after that; always owned through a shared pointer to the
// concrete record.
struct BaseMsg {
  virtual ~BaseMsg() = default;

  int32_t taskId = -1;
  bool isResult = false;
  bool isTaskFinish = false;
  bool isSuccess = false;
  int32_t progress = 0;
  int32_t errorCode = -1;
  std::string msg;
};
