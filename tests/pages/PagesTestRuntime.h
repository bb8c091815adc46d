#pragma once

#include "Task/FFMpegFuncMsgRouter.h"
#include "Task/FFMpegFuncTask.h"
#include "base/MsgWindow.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "ui/PageTaskHandOver.h"

#include <map>
#include <memory>
#include <string>

class CPageBody;

namespace pagestest {

// A task manager and message manager of the test's own behind the page base's direct road:
// media jobs run on real workers and their messages come back on the UI loop, routed by their
// first caller tag to the pages the test registers.
class JobRuntime {
 public:
  JobRuntime() : _messages(_window, _tasks) {
    _tasks.SetMsgMgr(&_messages);
    _ready = _messages.Init();
    _tasks.Init(8);
    _router.Attach(_messages);
    SetPageDirectTaskStarter([this](int funcType, const std::string& params,
                                    const std::string& tag1, const std::string& tag2) -> int64_t {
      ++starts;
      if (refuse) return -1;
      auto task = std::make_shared<FFMpegFuncTask>(
          funcType, tag1, tag2, params, [this](const std::shared_ptr<FFMpegFuncMsg>& msg) {
            _messages.PostMsg(MSG_FFMPEG_FUNC, msg);
          });
      return _tasks.StartTask(L"FFMpeg", task);
    });
  }
  ~JobRuntime() {
    SetPageDirectTaskStarter({});
    _tasks.UnInit();
    _window.Destroy();
  }
  JobRuntime(const JobRuntime&) = delete;
  JobRuntime& operator=(const JobRuntime&) = delete;

  bool Ready() const { return _ready; }
  void Route(int tag, FFMpegFuncMsgRouter::Receiver receiver) {
    _router.SetReceiver(tag, std::move(receiver));
  }
  TaskMgr& Tasks() { return _tasks; }

  int starts = 0;
  bool refuse = false;

 private:
  MsgWindow _window;
  TaskMgr _tasks;
  MsgMgr _messages;
  FFMpegFuncMsgRouter _router;
  bool _ready = false;
};

}  // namespace pagestest
