#pragma once

#include <cstdint>
#include <string>

#include "Task/FFMpegFuncMsgRouter.h"
#include "Task/FFMpegFuncTask.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "media/MediaInfoWork.h"
#include "ui/PageTaskHandOver.h"

namespace page_test {

// The process's task runtime as the program starts it (hidden message window, worker pool,
// media work functions), with the media jobs' messages routed by caller tag and the pages' jobs
// started as the logic manager starts them, without the rest of the program's start-up. Once
// per process; null when the message window could not be made.
inline FFMpegFuncMsgRouter* StartPageRuntime(int workers) {
  static FFMpegFuncMsgRouter router;
  static const bool started = [workers] {
    if (!MsgMgr::Instance().Init()) return false;
    TaskMgr::Instance().Init(workers);
    RegisterMediaWorkFunctions();
    router.Attach(MsgMgr::Instance());
    SetPageDirectTaskStarter(
        [](int type, const std::string& params, const std::string& tag1, const std::string& tag2) {
          return static_cast<int64_t>(
              FFMpegFuncTask::Start(TaskMgr::Instance(), type, tag1, tag2, params));
        });
    return true;
  }();
  return started ? &router : nullptr;
}

}  // namespace page_test
