/*
 * Declares the object through which the main window reaches the logic, the other windows and the
 * shutdown steps. AppHost() makes the one that MainWnd is built with and never destroys it, since
 * the window keeps its address. RegisterPages fills in the unfinished-work callback, which ExitApp
 * consults.
 */
#pragma once

#include <functional>

#include "pages/IMainWndHost.h"

// The main window's link to the rest of the program.
class AppMainWndHost : public IMainWndHost {
 public:
  std::string GetChannel() override;
  void GetAnchorList() override;
  void GetAudioEffectList() override;
  void GetAlertAdv() override;
  void GetSideAdv() override;
  void CheckUpdate() override;
  void CheckUserStatu() override;
  void GetLoginUserInfo() override;
  void ReportDeviceActive() override;
  void ReportAccountActive() override;
  void ReportUseDubButn() override;
  bool GetUser(User& user) override;
  void ShowLoginWnd(DuiLib::HWND parent) override;
  void ShowAboutWnd(int tab) override;
  void ShowFeedbackWnd() override;
  void ShowConfigMenu(DuiLib::HWND owner, DuiLib::POINT at, bool byKeys) override;
  void ShowTrayMenu(DuiLib::HWND owner, DuiLib::POINT at) override;
  int ShowClientCloseTipWnd() override;
  // Returns the message box's result; `dontAskAgain` is an output only, and its value on entry is
  // ignored.
  int AskDubbingHelp(DuiLib::HWND parent, bool& dontAskAgain) override;
  void OpenWebAddress(const std::wstring& address) override;
  int GetClosePer() override;
  bool GetDubbingHelpDone() override;
  void SetDubbingHelpDone() override;
  void IncClientAdv3PopCount(const std::string& advertId) override;
  // Can return with the program still running, when the user declines to drop unfinished tasks.
  void ExitApp() override;
  void CloseAllPagePlayers() override;
  void SetLogicQuitting() override;
  void SetMsgMgrQuit() override;
  void UnloadMediaLibraryAndExitLogic() override;
  void BeginBrowserExit() override;
  bool DubbingPageHoldsVideo() override;
  void ShowAllTaskTypes() override;

  // Whether the task list has unfinished work.
  std::function<bool()> hasUnfinishedTask;
};
