#pragma once

#include "base/MsgWindow.h"
#include "logic/BaseMsg.h"
#include "logic/MsgIds.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class TaskMgr;

// Carries task results from worker threads to the UI thread: a result record waits in a
// table under a fresh key while only the key travels through the hidden window; the handler
// bound to the message id takes it out on the UI thread, drops a finished task from the task
// manager and hands the record to the receiver the logic layer bound to that id.
class MsgMgr {
 public:
  using ResultHandler = std::function<void(const std::shared_ptr<BaseMsg>&)>;
  using ParamHandler = std::function<void(uintptr_t wParam)>;
  using CopyDataHandler = std::function<void(uintptr_t action, const std::string& data)>;

  // The process's manager on the process's message window and task manager. Never destroyed:
  // a worker may still post while static objects are torn down.
  static MsgMgr& Instance();

  MsgMgr(MsgWindow& window, TaskMgr& taskMgr);
  MsgMgr(const MsgMgr&) = delete;
  MsgMgr& operator=(const MsgMgr&) = delete;

  // Once: creates the hidden window "<channel>AudioMsgWnd" and binds the handlers. On the UI
  // thread with the application object made.
  bool Init();
  void RegisterHandlers();

  // Any thread. Nothing is reported; a record whose post fails stays in the table.
  void PostMsg(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg);
  int32_t StoreMsg(const std::shared_ptr<BaseMsg>& msg);
  std::shared_ptr<BaseMsg> TakeMsg(int32_t key);
  // UI thread; true when the message will be handled.
  bool PostParamMsg(uint32_t msgId, uintptr_t value);
  // Any thread: the task's Run has returned, or ended by throwing.
  void PostTaskRunEnded(int32_t taskId, bool threw);

  // The receivers the logic layer binds. A result receiver gets the record of its id, which it
  // converts to the concrete message of that id (BindResult does it).
  void SetResultHandler(uint32_t msgId, ResultHandler handler);
  template <class Msg>
  void BindResult(uint32_t msgId, std::function<void(const std::shared_ptr<Msg>&)> handler) {
    SetResultHandler(msgId, [handler = std::move(handler)](const std::shared_ptr<BaseMsg>& m) {
      handler(std::static_pointer_cast<Msg>(m));
    });
  }
  // 0x1500 to 0x1503.
  void SetParamHandler(uint32_t msgId, ParamHandler handler);
  void SetCopyDataHandler(CopyDataHandler handler);

  // Set by the main window's last exit step, never cleared: results and browser messages are
  // dropped from then on, so none reaches a window being destroyed.
  void SetQuit();
  bool IsQuit() const { return _isQuit; }

  std::size_t PendingCount();
  const std::wstring& GetWndClassName() const { return _wndClassName; }

  // The handler bodies, public so a test can call them as the window would.
  void OnResultMsg(uint32_t msgId, uintptr_t wParam);
  void OnMsgCopyData(uintptr_t wParam, intptr_t lParam);
  void OnMsgActivateMainWnd(uintptr_t wParam);
  void OnParamMsg(uint32_t msgId, uintptr_t wParam);
  void OnMsgTaskRunEnded(uintptr_t wParam, intptr_t lParam);

 private:
  std::shared_ptr<const ResultHandler> FindResultHandler(uint32_t msgId);
  ParamHandler FindParamHandler(uint32_t msgId);

  MsgWindow& _window;
  TaskMgr& _taskMgr;
  bool _isInit = false;
  bool _initResult = false;
  bool _isQuit = false;
  std::wstring _wndClassName;
  // Set once by Init and kept for the life of the process; workers read the plain pointer
  // without a lock.
  MsgWindow::Handle _handle;
  std::atomic<MsgWindowTarget*> _target{nullptr};
  std::map<int32_t, std::shared_ptr<BaseMsg>> _msgMap;
  std::mutex _msgMutex;
  // Written on the UI thread before messages flow, read there only.
  // Shared so a receiver that rebinds receivers while it runs does not destroy itself.
  std::map<uint32_t, std::shared_ptr<const ResultHandler>> _resultHandlers;
  std::map<uint32_t, ParamHandler> _paramHandlers;
  CopyDataHandler _copyDataHandler;
};
