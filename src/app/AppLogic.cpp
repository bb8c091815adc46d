#include "app/AppLogic.h"

#include <QCoreApplication>

#include "app/AfterFirstPaint.h"
#include "app/AppMainWndHost.h"
#include "app/AppUIMgr.h"
#include "app/QvAudioApp.h"
#include "base/Logger.h"
#include "browser/BrowserControls.h"
#include "dubbing/DubbingPageHost.h"
#include "dubbing/TimeAxisUI.h"
#include "logic/DataMgr.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "logicmgr/LogicMgr.h"
#include "media/MediaInfoWork.h"
#include "net/HttpGlobal.h"
#include "pages/MainWnd.h"
#include "pages/PageTaskCenter.h"
#include "pages/PagesControls.h"
#include "tts/TtsControls.h"
#include "ui/PageRegistry.h"
#include "ui/UIMgr.h"

namespace {

// Never destroyed: a start that failed after the main window was made leaves the window here,
// and no window may go after the application object, which main's end destroys before any
// static object. The normal end releases the window once the loop has ended.
std::shared_ptr<MainWnd>& MainWndSlot() {
  static auto* wnd = new std::shared_ptr<MainWnd>();
  return *wnd;
}

}  // namespace

std::shared_ptr<MainWnd> AppMainWnd() { return MainWndSlot(); }

void SetAppMainWnd(std::shared_ptr<MainWnd> wnd) {
  UIMgr::Instance().SetMainWnd(wnd, [] {
    if (auto w = AppMainWnd()) w->PrepareExit();
  });
  MainWndSlot() = std::move(wnd);
}

void ReleaseAppMainWnd() {
  UIMgr::Instance().SetMainWnd(nullptr, nullptr);
  MainWndSlot().reset();
}

AppMainWndHost& AppHost() {
  // Never destroyed, as the main window that keeps its address.
  static auto* host = new AppMainWndHost();
  return *host;
}

void RegisterPages() {
  RegisterMediaWorkFunctions();
  RegisterTtsControls();
  RegisterBrowserControls();
  RegisterPagesControls();
  AppHost().hasUnfinishedTask = &TaskCenterHasUnfinishedTask;
  CTimeAxisUI::RegisterSkinClass();
  RegisterVideoDubbingPage();
}

CPageTaskCenter* AppTaskCenter() {
  auto wnd = AppMainWnd();
  return wnd ? dynamic_cast<CPageTaskCenter*>(wnd->GetPageOfTool(5)) : nullptr;
}

bool InitLogic() {
  RegisterPages();
  LogicMgr::Instance().SetUIMgr(&AppUIMgr::Instance());
  if (!LogicMgr::Instance().Init()) return false;
  AfterFirstPaint::Instance().Add([] {
    // On the window's thread, so a click on the sensitive-word check always finds it loaded.
    DataMgr::Instance().LoadSensitiveLibrary();
    LogicMgr::Instance().StartRunRecordsAndSweep();
    LogicMgr::Instance().StartIdleWorkers();
  });
  if (CPageTaskCenter* centre = AppTaskCenter()) {
    centre->SetBadgeHandler([](int count) {
      if (auto wnd = AppMainWnd()) wnd->SetTaskCenterBadge(count);
    });
  }
  // The logic's own answer to a second start, with a line in the log (and for the start-up
  // probe) that says it came.
  MsgMgr::Instance().SetParamHandler(MSG_ACTIVATE_MAIN_WND, [](uintptr_t) {
    LOG_INFO(L"a second start asks for the main window");
    if (auto wnd = AppMainWnd()) wnd->ShowAndActivate();
    QvAudioApp::Probe("activated");
  });
  return true;
}

void ExitLogic() {
  // The worker pool's end waits for its tasks; a request held since the start would hold it.
  ReleaseNetworkRequests();
  LogicMgr::Instance().Exit();
}

void ExitLogicWithoutWindows() {
  if (!LogicMgr::Instance().IsInitOk()) return;
  AppUIMgr::Instance().SetMainWndCreated(false);
  MsgMgr::Instance().SetQuit();
  ExitLogic();
}

void ExitForSession() {
  auto wnd = AppMainWnd();
  if (!wnd) {
    QCoreApplication::quit();
    return;
  }
  // An exit already under way (the user's, or a first signal's) ends as it began.
  if (wnd->IsExitPrepared() || UIMgr::Instance().IsExiting()) return;
  LOG_INFO(L"asked to stop: exiting without questions");
  UIMgr::Instance().BeginExit();
}
