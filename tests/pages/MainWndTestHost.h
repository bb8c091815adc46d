/*
 * Lets a test run the main window against a scripted program instead of the real one. The window
 * holds the host by reference; its requests go into public logs, and its questions are answered
 * from public fields that a test sets before the step that reads them. OpenMainWnd joins the two:
 * it gives the host a hook that finishes the window's exit from inside BeginBrowserExit.
 * UseMainWndSkins has to run before that, because the window is built from the skin paths and
 * classes it sets.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "duilib/UIManager.h"
#include "pages/IMainWndHost.h"
#include "pages/MainWnd.h"
#include "ui/PageRegistry.h"

namespace pagestest {

// Records what the window asks of the program and answers with the test's values.
class FakeMainWndHost : public IMainWndHost {
 public:
  // Kept in call order, with repeats. Plain getters, GetUser, SetDubbingHelpDone and
  // OpenWebAddress add nothing here, and UnloadMediaLibraryAndExitLogic appears as "ExitLogic".
  std::vector<std::string> calls;
  std::vector<std::wstring> opened;
  int closePer = 3;
  int closeTipAnswer = -1;
  int dubbingHelpAnswer = 1;
  bool dubbingHelpTick = false;
  bool dubbingHelpDone = false;
  bool holdsVideo = false;
  bool hasUser = false;
  User user;
  std::function<void()> onExit;

  std::string GetChannel() override { return "qvdx"; }
  void GetAnchorList() override { calls.push_back("GetAnchorList"); }
  void GetAudioEffectList() override { calls.push_back("GetAudioEffectList"); }
  void GetAlertAdv() override { calls.push_back("GetAlertAdv"); }
  void GetSideAdv() override { calls.push_back("GetSideAdv"); }
  void CheckUpdate() override { calls.push_back("CheckUpdate"); }
  void CheckUserStatu() override { calls.push_back("CheckUserStatu"); }
  void GetLoginUserInfo() override { calls.push_back("GetLoginUserInfo"); }
  void ReportDeviceActive() override { calls.push_back("ReportDeviceActive"); }
  void ReportAccountActive() override { calls.push_back("ReportAccountActive"); }
  void ReportUseDubButn() override { calls.push_back("ReportUseDubButn"); }
  // Overwrites `u` even when it returns false, so the caller's object then holds whatever `user`
  // contains.
  bool GetUser(User& u) override {
    u = user;
    return hasUser;
  }
  void ShowLoginWnd(DuiLib::HWND) override { calls.push_back("ShowLoginWnd"); }
  // The tab is part of the entry: tab 2 is logged as "ShowAboutWnd2".
  void ShowAboutWnd(int tab) override { calls.push_back("ShowAboutWnd" + std::to_string(tab)); }
  void ShowFeedbackWnd() override { calls.push_back("ShowFeedbackWnd"); }
  void ShowConfigMenu(DuiLib::HWND, DuiLib::POINT, bool byKeys) override {
    calls.push_back(byKeys ? "ShowConfigMenu by keys" : "ShowConfigMenu");
  }
  void ShowTrayMenu(DuiLib::HWND, DuiLib::POINT) override { calls.push_back("ShowTrayMenu"); }
  int ShowClientCloseTipWnd() override {
    calls.push_back("ShowClientCloseTipWnd");
    return closeTipAnswer;
  }
  // The tick is handed back whatever the answer is, so a test can pair a refusal with "don't ask
  // again".
  int AskDubbingHelp(DuiLib::HWND, bool& dontAskAgain) override {
    calls.push_back("AskDubbingHelp");
    dontAskAgain = dubbingHelpTick;
    return dubbingHelpAnswer;
  }
  void OpenWebAddress(const std::wstring& address) override { opened.push_back(address); }
  int GetClosePer() override { return closePer; }
  bool GetDubbingHelpDone() override { return dubbingHelpDone; }
  void SetDubbingHelpDone() override { dubbingHelpDone = true; }
  void IncClientAdv3PopCount(const std::string& id) override { calls.push_back("Pop" + id); }
  void ExitApp() override {
    calls.push_back("ExitApp");
    // Runs after the entry is logged, so the hook already sees "ExitApp"; calling an empty
    // std::function would throw.
    if (onExit) onExit();
  }
  void CloseAllPagePlayers() override { calls.push_back("CloseAllPagePlayers"); }
  void SetLogicQuitting() override { calls.push_back("SetLogicQuitting"); }
  void SetMsgMgrQuit() override { calls.push_back("SetMsgMgrQuit"); }
  void UnloadMediaLibraryAndExitLogic() override { calls.push_back("ExitLogic"); }
  // What the program does when every browser has gone; empty: a browser is still open.
  std::function<void()> browsersClosed;
  // The hook runs synchronously: with OpenMainWnd, SetBrowsersClosed and FinishExit have both
  // returned before this call does.
  void BeginBrowserExit() override {
    calls.push_back("BeginBrowserExit");
    if (browsersClosed) browsersClosed();
  }
  bool DubbingPageHoldsVideo() override { return holdsVideo; }
  void ShowAllTaskTypes() override { calls.push_back("ShowAllTaskTypes"); }

  // Matches whole entries only: after ShowAboutWnd(0), "ShowAboutWnd" is not found but
  // "ShowAboutWnd0" is.
  bool Called(const std::string& name) const {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
};

// The skins and skin classes the main window is built from.
inline void UseMainWndSkins() {
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  PageRegistry::InstallSkinClasses();
}

// The main window over `host`, created and shown; null when it cannot be created. No browser is
// open, so the program's exit completes at once.
inline std::unique_ptr<MainWnd> OpenMainWnd(FakeMainWndHost& host) {
  auto wnd = std::make_unique<MainWnd>(host);
  // Captures a bare pointer, so the hook may be used only while the returned window lives. Opening
  // another window over the same host replaces it.
  host.browsersClosed = [w = wnd.get()] {
    w->SetBrowsersClosed();
    w->FinishExit();
  };
  if (!wnd->Create(nullptr, 0, 0)) return nullptr;
  wnd->ShowWindow(true, true);
  return wnd;
}

}  // namespace pagestest
