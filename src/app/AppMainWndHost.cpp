/*
 * Carries the main window's requests to the singletons and free functions that do the work; many
 * methods only pass the call on. Those with logic of their own keep the dubbing help's stored
 * answer, decide whether an exit may begin, or look something up in the main window. That window
 * is absent before it is made and after its release, so they fetch it through AppMainWnd() on each
 * call and test it for null.
 */
#include "app/AppMainWndHost.h"

#include "app/AppLogic.h"
#include "app/AppProcess.h"
#include "base/AdvertCounters.h"
#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "base/SharedRecords.h"
#include "base/ShellDialogs.h"
#include "browser/CefMgr.h"
#include "dubbing/PageVideoDubbing.h"
#include "duilib/UIOption.h"
#include "logic/DataMgr.h"
#include "logic/MsgMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"
#include "logicmgr/LogicMgrUIHelper.h"
#include "net/DataPostEvents.h"
#include "pages/MainWnd.h"
#include "platform/IniFile.h"
#include "ui/MenuMainConfig.h"
#include "ui/MenuTrayWnd.h"
#include "ui/PageShell.h"
#include "ui/UIMgr.h"

namespace {

// Where "不再提示" of the dubbing help is kept: the per-user settings, since the program's own
// folder is not writable once installed.
std::wstring UserConfigIni() {
  const std::wstring dir = GetConfigDir();
  // An empty folder stays empty instead of becoming a relative "config.ini" in the working
  // directory; both callers test for that.
  return dir.empty() ? dir : dir + L"config.ini";
}

}  // namespace

std::string AppMainWndHost::GetChannel() { return DataMgr::Instance().GetChannel(); }

void AppMainWndHost::GetAnchorList() { LogicMgr::Instance().GetAnchorList(); }
void AppMainWndHost::GetAudioEffectList() { LogicMgr::Instance().GetAudioEffectList(); }
void AppMainWndHost::GetAlertAdv() { LogicMgr::Instance().GetAlertAdv(); }
void AppMainWndHost::GetSideAdv() { LogicMgr::Instance().GetSideAdv(); }
void AppMainWndHost::CheckUpdate() { LogicMgr::Instance().CheckUpdate(); }
void AppMainWndHost::CheckUserStatu() { LogicMgr::Instance().CheckUserStatu(); }
void AppMainWndHost::GetLoginUserInfo() { LogicMgr::Instance().GetLoginUserInfo(""); }
// The leading :: picks the free function; without it the name would find this method and call
// itself without end.
void AppMainWndHost::ReportDeviceActive() { ::ReportDeviceActive(); }
void AppMainWndHost::ReportAccountActive() { ::ReportAccountActive(); }
void AppMainWndHost::ReportUseDubButn() { ::ReportUseDubButn(); }

bool AppMainWndHost::GetUser(User& user) {
  const auto info = UserInfoMgr::Instance().GetUserInfo();
  // Without user info the caller's `user` keeps whatever it held.
  if (!info) return false;
  user.phone = info->phone;
  user.wechatName = info->wechatname;
  user.qqName = info->qqname;
  user.userId = info->id;
  user.avatarPath = info->avatrPath;
  return true;
}

void AppMainWndHost::ShowLoginWnd(DuiLib::HWND parent) {
  UIMgr::Instance().ShowLoginWnd(L"", 0, 0, parent);
}

void AppMainWndHost::ShowAboutWnd(int tab) { UIMgr::Instance().ShowAboutWnd(tab); }

void AppMainWndHost::ShowFeedbackWnd() { UIMgr::Instance().ShowFeedbackWnd(nullptr); }

// Both menus report the chosen item through the message manager to the logic layer, which
// hands it back to the main window.
void AppMainWndHost::ShowConfigMenu(DuiLib::HWND owner, DuiLib::POINT at, bool byKeys) {
  new CMenuMainConfig(owner, at.x, at.y, byKeys);
}

void AppMainWndHost::ShowTrayMenu(DuiLib::HWND owner, DuiLib::POINT at) {
  new CMenuTrayWnd(owner, at.x, at.y);
}

int AppMainWndHost::ShowClientCloseTipWnd() {
  // The window writes its answer through the reference; -1 is what the caller gets if it writes
  // none.
  int choice = -1;
  UIMgr::Instance().ShowClientCloseTipWnd(choice);
  return choice;
}

int AppMainWndHost::AskDubbingHelp(DuiLib::HWND parent, bool& dontAskAgain) {
  MsgBoxParam param;
  param.title = L"温馨提示";
  // The tag opening the markup is "{f 0}"; the text as first written had "{f 0>" and showed
  // the markup itself.
  param.text = L"{f 0}{c #5e5e5e}新功能不会用，查看视频教程快速上手哦{/c}{/f}";
  param.iconKind = 2;
  param.okText = L"查看教程";
  param.cancelText = L"不需要";
  // Cleared before the box opens, so an old value of the caller's cannot pass for a tick. Nothing
  // is stored here; SetDubbingHelpDone does that.
  dontAskAgain = false;
  return UIMgr::Instance().ShowMsgBoxEx(param, parent, L"不再提示", &dontAskAgain);
}

void AppMainWndHost::OpenWebAddress(const std::wstring& address) {
  ::OpenWebAddress(WideToUtf8(address), &ShowNoBrowser);
}

int AppMainWndHost::GetClosePer() { return ConfigMgr::Instance().GetClosePer(); }

bool AppMainWndHost::GetDubbingHelpDone() {
  const std::wstring ini = UserConfigIni();
  // A missing entry reads as the default 0, and a missing settings folder also gives false, so the
  // help counts as not done until a 1 has been written.
  return !ini.empty() &&
         platform::GetPrivateProfileInt(L"Param", L"popvideodubbinghelp", 0, ini) != 0;
}

void AppMainWndHost::SetDubbingHelpDone() {
  const std::wstring ini = UserConfigIni();
  // The empty path is tested first, so no write is tried without a folder. A failure is only
  // logged, and the caller is not told.
  if (ini.empty() ||
      !platform::WritePrivateProfileString(L"Param", L"popvideodubbinghelp", L"1", ini)) {
    LOG_ERROR(L"popvideodubbinghelp not stored");
  }
}

void AppMainWndHost::IncClientAdv3PopCount(const std::string& advertId) {
  ::IncClientAdv3PopCount(Utf8ToWide(advertId));
}

void AppMainWndHost::ExitApp() {
  auto wnd = AppMainWnd();
  if (!wnd) return;
  // The question comes up only when the callback is set and reports unfinished work; otherwise the
  // exit begins at once. ExitForSession calls BeginExit directly and so skips it.
  if (hasUnfinishedTask && hasUnfinishedTask()) {
    wnd->ShowAndActivate();
    if (!UIMgr::Instance().ConfirmExitWithTasks(hasUnfinishedTask)) {
      wnd->ShowAndActivate();
      return;
    }
  }
  UIMgr::Instance().BeginExit();
}

void AppMainWndHost::CloseAllPagePlayers() {
  LogicMgr::Instance().GetUIHelper().CloseAllPagePlayers();
}
// Windows are being taken down: results that arrive now reach none of them.
void AppMainWndHost::SetLogicQuitting() { LogicMgr::Instance().GetUIHelper().SetDelivering(false); }
void AppMainWndHost::SetMsgMgrQuit() { MsgMgr::Instance().SetQuit(); }
// Can block, since it ends in ExitLogic, where the worker pool waits for its tasks.
void AppMainWndHost::UnloadMediaLibraryAndExitLogic() { ::UnloadMediaLibraryAndExitLogic(); }
void AppMainWndHost::BeginBrowserExit() {
  // Start-up installs the same callback with the engine's settings; a program built without
  // that step (the client's own test harness) must still end.
  CefMgr::Instance().SetCloseCallback(&OnAllBrowsersClosed);
  // Comes after the callback is set, so the close of the last browser finds OnAllBrowsersClosed in
  // place to finish the window's exit.
  CefMgr::Instance().BeginExit();
}
bool AppMainWndHost::DubbingPageHoldsVideo() {
  auto wnd = AppMainWnd();
  const auto* page =
      wnd ? dynamic_cast<CPageVideoDubbing*>(wnd->GetPageOfTool(PAGE_KIND_VIDEO_DUBBING)) : nullptr;
  // The cast gives null for a missing page as well as for one of another class, and both answer
  // false.
  return page && page->GetVideoRecord() != nullptr;
}
void AppMainWndHost::ShowAllTaskTypes() {
  auto wnd = AppMainWnd();
  if (!wnd) return;
  // The skin must keep "opt_all_type" an option control, because static_cast does not check the
  // class; a name that is not found is skipped.
  if (auto* all =
          static_cast<DuiLib::COptionUI*>(wnd->GetPaintManager().FindControl(L"opt_all_type"))) {
    all->Selected(true, true);
  }
}
