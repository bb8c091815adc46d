#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/KtThread.h"
#include "base/MsgWindow.h"
#include "logic/BaseAsyncTask.h"
#include "logic/BaseMsg.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "net/NetTestSupport.h"

namespace logic_test {

using net_test::LogCapture;

// What the scripted tasks post; the worker's thread is recorded to prove where it was made.
struct TestMsg : BaseMsg {
  int payload = 0;
};

inline constexpr uint32_t kTestMsgId = MSG_DOWNLOAD_FILE;

// A task whose Run is given by the test; it posts through the manager it was made for.
class ScriptedTask : public BaseAsyncTask {
 public:
  ScriptedTask(MsgMgr& messages, std::function<void(ScriptedTask&)> body)
      : _messages(messages), _body(std::move(body)) {}

  void Run(TaskContext*) override {
    if (_body) _body(*this);
  }
  TaskFailureMsg MakeFailureMsg() override { return {kTestMsgId, std::make_shared<TestMsg>()}; }

  void Post(bool final, int payload, bool success = true) {
    auto msg = std::make_shared<TestMsg>();
    msg->taskId = taskId;
    msg->isResult = final;
    msg->isTaskFinish = final;
    msg->isSuccess = success;
    msg->errorCode = success ? 0 : -1;
    msg->payload = payload;
    _messages.PostMsg(kTestMsgId, msg);
  }

 private:
  MsgMgr& _messages;
  std::function<void(ScriptedTask&)> _body;
};

// A message window, task manager and message manager of the test's own, and the UI loop.
class RuntimeFixture : public ::testing::Test {
 protected:
  static constexpr int kHangGuardMs = 60000;

  // The pool's threads come from the system unless a test refuses them (_workersRefused), so
  // a task can be started that no worker takes.
  RuntimeFixture()
      : _tasks([this](std::function<void()> body, std::thread& out) {
          return !_workersRefused && LaunchSystemThread(std::move(body), out);
        }),
        _messages(_window, _tasks) {
    _tasks.SetMsgMgr(&_messages);
  }

  void SetUp() override {
    ASSERT_TRUE(_messages.Init());
    // Counts the run-ended notices on their way to the task manager, so a test can wait for
    // the end of a run without polling.
    _window.RegisterHandler(MSG_TASK_RUN_ENDED,
                            [this](uint32_t, uintptr_t wParam, intptr_t lParam) {
                              _messages.OnMsgTaskRunEnded(wParam, lParam);
                              if (++_runsEnded >= _runsWanted && _waitingRuns) Done();
                            });
  }
  void TearDown() override {
    _tasks.UnInit();
    _window.Destroy();
  }

  std::shared_ptr<ScriptedTask> MakeTask(std::function<void(ScriptedTask&)> body) {
    return std::make_shared<ScriptedTask>(_messages, std::move(body));
  }

  // Runs the UI loop until Done is called or the guard fires; false on the guard.
  bool RunLoop() {
    if (_done) return true;
    QEventLoop loop;
    _loop = &loop;
    bool timedOut = false;
    QTimer::singleShot(kHangGuardMs, &loop, [&] {
      timedOut = true;
      loop.quit();
    });
    loop.exec();
    _loop = nullptr;
    return !timedOut;
  }
  void Done() {
    _done = true;
    if (_loop != nullptr) _loop->quit();
  }
  // Runs the loop until `count` runs have ended since the last wait.
  bool WaitRunsEnded(int count) {
    _done = false;
    _runsWanted += count;
    if (_runsEnded >= _runsWanted) return true;
    _waitingRuns = true;
    const bool ok = RunLoop();
    _waitingRuns = false;
    _done = false;
    return ok;
  }
  // Lets every message posted so far be handled: the marker goes behind them in the queue.
  bool Flush() {
    _done = false;
    _messages.SetParamHandler(MSG_POP_LOGIN_WND, [this](uintptr_t) { Done(); });
    EXPECT_TRUE(_messages.PostParamMsg(MSG_POP_LOGIN_WND, 1));
    const bool ok = RunLoop();
    _messages.SetParamHandler(MSG_POP_LOGIN_WND, nullptr);
    _done = false;
    return ok;
  }

  LogCapture _log;
  MsgWindow _window;
  std::atomic<bool> _workersRefused{false};
  TaskMgr _tasks;
  MsgMgr _messages;
  QEventLoop* _loop = nullptr;
  bool _done = false;
  int _runsEnded = 0;
  int _runsWanted = 0;
  bool _waitingRuns = false;
};

}  // namespace logic_test
