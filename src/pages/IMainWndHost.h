#pragma once

#include <string>

#include "duilib/UIDefs.h"

// What the main window asks of the rest of the program: the logic's background requests and
// statistics, the shared windows, settings and the exit steps that live above or beside the
// window. The program installs the real one at start-up; tests install fakes.
class IMainWndHost {
 public:
  virtual ~IMainWndHost() = default;

  virtual std::string GetChannel() = 0;

  // Background requests of the logic layer.
  virtual void GetAnchorList() = 0;
  virtual void GetAudioEffectList() = 0;
  virtual void GetAlertAdv() = 0;
  virtual void GetSideAdv() = 0;
  virtual void CheckUpdate() = 0;
  virtual void CheckUserStatu() = 0;
  virtual void GetLoginUserInfo() = 0;
  virtual void ReportDeviceActive() = 0;
  virtual void ReportAccountActive() = 0;
  virtual void ReportUseDubButn() = 0;

  // The signed-in user; false when the holder has no record.
  struct User {
    std::string phone;
    std::string wechatName;
    std::string qqName;
    std::string userId;
    std::wstring avatarPath;
  };
  virtual bool GetUser(User& user) = 0;

  // Shared windows.
  virtual void ShowLoginWnd(DuiLib::HWND parent) = 0;
  virtual void ShowAboutWnd(int tab) = 0;
  virtual void ShowFeedbackWnd() = 0;
  // Opened from the keyboard (byKeys), the menu's first item has the focus.
  virtual void ShowConfigMenu(DuiLib::HWND owner, DuiLib::POINT at, bool byKeys) = 0;
  virtual void ShowTrayMenu(DuiLib::HWND owner, DuiLib::POINT at) = 0;
  // 1 to the tray, 2 exit, -1 closed without a choice.
  virtual int ShowClientCloseTipWnd() = 0;
  // The dubbing help question: 0 for OK; `dontAskAgain` tells whether "不再提示" was ticked.
  virtual int AskDubbingHelp(DuiLib::HWND parent, bool& dontAskAgain) = 0;
  // Hands the address to the desktop's browser; called only with http or https addresses.
  virtual void OpenWebAddress(const std::wstring& address) = 0;

  // Settings.
  virtual int GetClosePer() = 0;
  virtual bool GetDubbingHelpDone() = 0;
  virtual void SetDubbingHelpDone() = 0;
  virtual void IncClientAdv3PopCount(const std::string& advertId) = 0;

  // The exit: the window manager's exit request (asks when tasks run), the logic's quitting
  // flag, the page players, and the end of the logic once the window is closing.
  virtual void ExitApp() = 0;
  virtual void CloseAllPagePlayers() = 0;
  virtual void SetLogicQuitting() = 0;
  virtual void SetMsgMgrQuit() = 0;
  virtual void UnloadMediaLibraryAndExitLogic() = 0;
  // The exit's last step before the window closes: every browser is asked to close, and once
  // none is open (at once when none is) the program calls SetBrowsersClosed and FinishExit.
  virtual void BeginBrowserExit() = 0;
  // Whether the dubbing page holds a video (it then shows without the navigation column).
  virtual bool DubbingPageHoldsVideo() = 0;
  // Selects the task centre's "all types" filter.
  virtual void ShowAllTaskTypes() = 0;
};
