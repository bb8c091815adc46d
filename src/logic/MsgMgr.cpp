/*
 * Carries results and notices to the UI thread through a hidden window. A result record waits in a
 * mutex-guarded map while only its integer key travels in the window message; the receiving side
 * takes the record out by that key and passes it to the handler set for the message id. Plain
 * values travel in the message itself. Init has to come before posting, since there is no window
 * target until then. Each finished task is also reported to the task manager from here.
 */
#include "logic/MsgMgr.h"

#include "base/GlobalDefine.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "logic/TaskMgr.h"

#include <iterator>

namespace {

// Ties a result message to the name its log lines use. The table also decides which ids
// RegisterHandlers binds to OnResultMsg, so a new result message needs a row here.
struct ResultId {
  uint32_t id;
  const wchar_t* handler;
  // The status poll and the media engine post too often for begin and end lines.
  bool logged;
};

// In the order the handlers are bound.
constexpr ResultId kResultIds[] = {
    {MSG_GET_PHONE_VER_CODE, L"OnMsgGetPhoneVerCode", true},
    {MSG_USER_LOGIN, L"OnMsgUserLogin", true},
    {MSG_USER_LOGOUT, L"OnMsgUserLogout", true},
    {MSG_GET_THIRD_PART_LOGIN_INFO, L"OnMsgGetThirdPartLoginInfo", true},
    {MSG_GET_THIRD_PART_LOGIN_STATU, L"OnMsgGetThirdPartLoginStatu", true},
    {MSG_DOWNLOAD_FILE, L"OnMsgDownloadFile", true},
    {MSG_FFMPEG_FUNC, L"OnMsgFFMpegFunc", false},
    {MSG_GET_ANCHOR_LIST, L"OnMsgGetAnchorList", true},
    {MSG_GET_BG_MUSIC_LIST, L"OnMsgGetBgMusicList", true},
    {MSG_GET_AUDIO_EFFECT_LIST, L"OnMsgGetAudioEffectList", true},
    {MSG_GET_TEXT_TEMPLATE_LIST, L"OnMsgGetTextTemplateList", true},
    {MSG_INSTALL_FFMPEG_PLUGIN, L"OnMsgInstallFFmpegPlugin", true},
    {MSG_CHECK_UPDATE, L"OnMsgCheckUpdate", true},
    {MSG_CHECK_USER_STATU, L"OnMsgCheckUserStatu", false},
    {MSG_GET_CLIENT_ADV2, L"OnMsgGetClientAdv2", true},
    {MSG_GET_CLIENT_ADV3, L"OnMsgGetClientAdv3", true},
};

const ResultId* FindResultId(uint32_t id) {
  for (const ResultId& entry : kResultIds) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

const wchar_t* ParamHandlerName(uint32_t id) {
  switch (id) {
    case MSG_MAINWND_POP_MENU:
      return L"OnMsgMainWndPopMenu";
    case MSG_TRAY_POP_MENU:
      return L"OnMsgTrayPopMenu";
    // Stands for MSG_POP_LOGIN_WND, the one other id bound to OnParamMsg; a further id would be
    // logged under this name until it gets its own case.
    default:
      return L"OnMsgPopLoginWnd";
  }
}

}  // namespace

MsgMgr& MsgMgr::Instance() {
  // Created on first use and never deleted, so a post made while the program exits does not meet a
  // destroyed object.
  static MsgMgr* instance = new MsgMgr(*MsgWindow::Instance(), TaskMgr::Instance());
  return *instance;
}

MsgMgr::MsgMgr(MsgWindow& window, TaskMgr& taskMgr) : _window(window), _taskMgr(taskMgr) {}

bool MsgMgr::Init() {
  // A repeated call returns the first result and does not create the window or bind the handlers
  // again.
  if (_isInit) return _initResult;
  // A channel "qvdx" gives the class name "qvdxAudioMsgWnd".
  _wndClassName = GetChannel(L"") + L"AudioMsgWnd";
  _window.Create(_wndClassName, _handle);
  // A plain pointer into what _handle holds, so _handle has to stay in place as long as anything
  // posts.
  _target = _handle.get();
  RegisterHandlers();
  _isInit = true;
  _initResult = true;
  return true;
}

void MsgMgr::RegisterHandlers() {
  _window.RegisterHandler(MSG_COPY_DATA, [this](uint32_t, uintptr_t wParam, intptr_t lParam) {
    OnMsgCopyData(wParam, lParam);
  });
  _window.RegisterHandler(MSG_ACTIVATE_MAIN_WND, [this](uint32_t, uintptr_t wParam, intptr_t) {
    OnMsgActivateMainWnd(wParam);
  });
  for (uint32_t id : {MSG_MAINWND_POP_MENU, MSG_TRAY_POP_MENU, MSG_POP_LOGIN_WND}) {
    _window.RegisterHandler(
        id, [this](uint32_t message, uintptr_t wParam, intptr_t) { OnParamMsg(message, wParam); });
  }
  for (const ResultId& entry : kResultIds) {
    _window.RegisterHandler(entry.id, [this](uint32_t message, uintptr_t wParam, intptr_t) {
      OnResultMsg(message, wParam);
    });
  }
  _window.RegisterHandler(MSG_TASK_RUN_ENDED, [this](uint32_t, uintptr_t wParam, intptr_t lParam) {
    OnMsgTaskRunEnded(wParam, lParam);
  });
}

int32_t MsgMgr::StoreMsg(const std::shared_ptr<BaseMsg>& msg) {
  // The atomic increment gives two workers posting at the same moment different keys.
  const int32_t key = SequenceCounter.fetch_add(1);
  // The entry is allocated before the lock and freed after it: a worker preempted while it
  // holds the lock stalls every other worker and the UI thread.
  std::map<int32_t, std::shared_ptr<BaseMsg>> entry;
  entry.emplace(key, msg);
  auto node = entry.extract(entry.begin());
  std::lock_guard<std::mutex> lock(_msgMutex);
  _msgMap.insert(std::move(node));
  return key;
}

void MsgMgr::PostMsg(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg) {
  // The record has to be in the map before its key is posted; otherwise the UI thread could handle
  // the message first and find nothing.
  const int32_t key = StoreMsg(msg);
  if (MsgWindowTarget* target = _target) target->Post(msgId, static_cast<uintptr_t>(key), 0);
}

std::shared_ptr<BaseMsg> MsgMgr::TakeMsg(int32_t key) {
  decltype(_msgMap)::node_type node;
  {
    std::lock_guard<std::mutex> lock(_msgMutex);
    // Extracting removes the entry, so a record is handed out once and a second message with the
    // same key gets null. The node is declared outside the lock's scope, which keeps its release
    // out of the locked part.
    node = _msgMap.extract(key);
  }
  return node ? std::move(node.mapped()) : nullptr;
}

bool MsgMgr::PostParamMsg(uint32_t msgId, uintptr_t value) {
  MsgWindowTarget* target = _target;
  return target != nullptr && target->Post(msgId, value, 0);
}

void MsgMgr::PostTaskRunEnded(int32_t taskId, bool threw) {
  if (MsgWindowTarget* target = _target) {
    // Going through uint32_t avoids sign extension: task id -1 travels as 0xFFFFFFFF and
    // OnMsgTaskRunEnded turns it back into -1.
    target->Post(MSG_TASK_RUN_ENDED, static_cast<uintptr_t>(static_cast<uint32_t>(taskId)),
                 threw ? 1 : 0);
  }
}

std::size_t MsgMgr::PendingCount() {
  std::lock_guard<std::mutex> lock(_msgMutex);
  return _msgMap.size();
}

void MsgMgr::SetResultHandler(uint32_t msgId, ResultHandler handler) {
  // Held by shared pointer so that a handler which replaces itself while running stays alive until
  // its call returns.
  _resultHandlers[msgId] = std::make_shared<const ResultHandler>(std::move(handler));
}

void MsgMgr::SetParamHandler(uint32_t msgId, ParamHandler handler) {
  _paramHandlers[msgId] = std::move(handler);
}

void MsgMgr::SetCopyDataHandler(CopyDataHandler handler) { _copyDataHandler = std::move(handler); }

// From here on result, copy-data and activation messages are ignored, while the end of a task's
// run is still passed to the task manager.
void MsgMgr::SetQuit() { _isQuit = true; }

std::shared_ptr<const MsgMgr::ResultHandler> MsgMgr::FindResultHandler(uint32_t msgId) {
  const auto it = _resultHandlers.find(msgId);
  return it == _resultHandlers.end() ? nullptr : it->second;
}

MsgMgr::ParamHandler MsgMgr::FindParamHandler(uint32_t msgId) {
  const auto it = _paramHandlers.find(msgId);
  // Returns a copy, empty for an id without a handler; callers test it before calling.
  return it == _paramHandlers.end() ? ParamHandler() : it->second;
}

void MsgMgr::OnResultMsg(uint32_t msgId, uintptr_t wParam) {
  const ResultId* entry = FindResultId(msgId);
  if (entry == nullptr) return;
  if (entry->logged) LOG_INFO(L"begin %ls.", entry->handler);
  // Tested before the record is taken, so after SetQuit the record stays in the map and its task
  // is not removed here.
  if (_isQuit) {
    LOG_INFO(L"end HANDLE_MSG_TEMPLATE._isQuit is true");
    return;
  }
  const std::shared_ptr<BaseMsg> baseMsg = TakeMsg(static_cast<int32_t>(wParam));
  if (!baseMsg) {
    LOG_ERROR(L"end HANDLE_MSG_TEMPLATE.baseMsg is null");
    return;
  }
  // The task is removed before the handler runs, and also when no handler is set for the id.
  if (baseMsg->isTaskFinish) {
    LOG_INFO(L"HANDLE_MSG_TEMPLATE.isTaskFinish is true");
    _taskMgr.RemoveTask(baseMsg->taskId);
  }
  const auto handler = FindResultHandler(msgId);
  // The pointer is null when no handler was ever set; the function inside is empty when an empty
  // one was set.
  if (handler && *handler) (*handler)(baseMsg);
  if (entry->logged) LOG_INFO(L"end %ls.", entry->handler);
}

void MsgMgr::OnMsgCopyData(uintptr_t wParam, intptr_t lParam) {
  if (_isQuit) return;
  std::string data;
  const auto* copy = reinterpret_cast<const CopyDataStruct*>(lParam);
  if (copy != nullptr && copy->lpData != nullptr) {
    // Copied by length, so zero bytes inside the data survive. Without data the handler still
    // runs, with an empty string.
    data.assign(static_cast<const char*>(copy->lpData), copy->cbData);
  }
  if (const CopyDataHandler handler = _copyDataHandler) handler(wParam, data);
}

void MsgMgr::OnMsgActivateMainWnd(uintptr_t wParam) {
  if (_isQuit) return;
  if (const ParamHandler handler = FindParamHandler(MSG_ACTIVATE_MAIN_WND)) handler(wParam);
}

void MsgMgr::OnParamMsg(uint32_t msgId, uintptr_t wParam) {
  const wchar_t* name = ParamHandlerName(msgId);
  LOG_INFO(L"begin %ls.", name);
  if (const ParamHandler handler = FindParamHandler(msgId)) handler(wParam);
  LOG_INFO(L"end %ls.", name);
}

void MsgMgr::OnMsgTaskRunEnded(uintptr_t wParam, intptr_t lParam) {
  const auto taskId = static_cast<int32_t>(static_cast<uint32_t>(wParam));
  if (lParam != 0) {
    // The window hands over a task's messages in the order it posted them, so a final message
    // it posted before throwing has already been handled and dropped the task: the caller
    // then has its one answer and must not get a second.
    const TaskFailureMsg failure = _taskMgr.FailureOfUnfinishedTask(taskId);
    // Handled directly instead of posted, so the caller has its failure before the task manager
    // hears below that the run has ended. OnResultMsg takes its record by key, which is why the
    // failure is stored first.
    if (failure.msg) OnResultMsg(failure.msgId, static_cast<uintptr_t>(StoreMsg(failure.msg)));
  }
  // Reached for normal returns as well as for throws, and after any failure has been delivered.
  _taskMgr.OnTaskRunEnded(taskId);
}
