/*
 * Carries the results of background work, and the choices from two menus, to the windows
 * concerned. Almost every method starts from Ui(), which is null both before a window manager is
 * set and after delivery has been switched off, so a single null check covers both. From there
 * task results are routed by their tag and third-party logins by loginKind, while a catalogue's
 * picker follows from the method called. Account notices pass no account data, so the user manager
 * has to be up to date before they are sent.
 */
#include "logicmgr/LogicMgrUIHelper.h"

#include "Task/DownloadFileMsg.h"
#include "Task/FFMpegFuncMsg.h"
#include "Task/UserMgrMsg.h"
#include "base/CommonHelper.h"
#include "base/Encoding.h"
#include "base/GlobalDefine.h"
#include "base/Logger.h"
#include "logic/IAboutWnd.h"
#include "logic/IComonProgressWnd.h"
#include "logic/ILoginWnd.h"
#include "logic/IMainWnd.h"
#include "logic/IPageBody.h"
#include "logic/IPageTextToAudio.h"
#include "logic/ISelectWnd.h"
#include "logic/ITextToAudioWnd.h"
#include "logic/IThirdPartLoginWnd.h"
#include "logic/IUIMgr.h"
#include "logic/PageKind.h"
#include "logic/UserInfoMgr.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Page kinds in the order of the main window's tabs, the order the previews are closed in.
constexpr int kPagesInTabOrder[] = {
    PAGE_KIND_TEXT_TO_AUDIO,   PAGE_KIND_AUDIO_TO_TEXT,  PAGE_KIND_VIDEO_TO_TEXT,
    PAGE_KIND_VIDEO_TO_AUDIO,  PAGE_KIND_VIDEO_DUBBING,  PAGE_KIND_IMAGE_OCR,
    PAGE_KIND_IMAGE_TRANSLATE, PAGE_KIND_TEXT_TRANSLATE, PAGE_KIND_DOC_TRANSLATE,
    PAGE_KIND_TASK_CENTER,
};

// OnFFMpegFunc compares with PAGE_KIND_TEXT_TO_AUDIO_WND only after this test has failed, so that
// kind must stay outside the range 0 to PAGE_KIND_COUNT - 1.
bool IsPageKind(int kind) { return kind >= 0 && kind < PAGE_KIND_COUNT; }

// Shows the catalogue in an open picker, or its load-failure view. A picker that throws while
// it rebuilds must not take the result handler, and the message loop, down with it.
void DeliverCatalogue(const std::shared_ptr<ISelectWnd>& picker, bool success,
                      const wchar_t* failureLine) {
  try {
    if (!picker) return;
    // Tab 1 is selected before the groups are rebuilt. On failure tab 2 is shown and the group
    // list is not touched.
    if (success) {
      picker->SelectStatuTab(1);
      picker->BuildGroupList();
    } else {
      picker->SelectStatuTab(2);
    }
  } catch (...) {
    LOG_ERROR(L"%ls", failureLine);
  }
}

// A WeChat result goes to the WeChat window and then to the login window that shows the QR
// page inside it; a QQ result only to the QQ window.
template <class Msg>
void RouteThirdPartLogin(IUIMgr* ui, const std::shared_ptr<Msg>& msg,
                         void (IThirdPartLoginWnd::*toWnd)(const std::shared_ptr<Msg>&),
                         void (ILoginWnd::*toLoginWnd)(const std::shared_ptr<Msg>&)) {
  // The two member pointers let the login info and the login status share this route. A loginKind
  // other than 1 or 2 reaches nobody.
  if (!msg || ui == nullptr) return;
  if (msg->loginKind == 1) {
    if (const auto wnd = ui->GetWexinLoginWnd()) ((*wnd).*toWnd)(msg);
    // The login window is looked up only after the WeChat window's call has returned, so one that
    // was closed during that call is not called.
    if (const auto loginWnd = ui->GetLoginWnd()) ((*loginWnd).*toLoginWnd)(msg);
  } else if (msg->loginKind == 2) {
    if (const auto wnd = ui->GetQQLoginWnd()) ((*wnd).*toWnd)(msg);
  }
}

}  // namespace

// Built at the first call. The helper keeps a reference to the user manager, so that manager has
// to outlive it.
LogicMgrUIHelper& LogicMgrUIHelper::Instance() {
  static LogicMgrUIHelper instance(UserInfoMgr::Instance());
  return instance;
}

LogicMgrUIHelper::LogicMgrUIHelper(UserInfoMgr& users) : _users(users) {}

// Null when delivery is off, when no window manager is set or when there is no main window;
// callers need not tell these apart.
std::shared_ptr<IMainWnd> LogicMgrUIHelper::MainWnd() const {
  IUIMgr* ui = Ui();
  return ui != nullptr ? ui->GetIMainWnd() : nullptr;
}

void LogicMgrUIHelper::OnFFMpegFunc(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  IUIMgr* ui = Ui();
  if (!msg || ui == nullptr) return;
  // tag1 carries the kind of the page that asked, as a number in text form.
  const int kind = StringToInt(msg->tag1);
  if (IsPageKind(kind)) {
    const std::shared_ptr<IMainWnd> mainWnd = ui->GetIMainWnd();
    // The page is a bare pointer. The shared pointer to the main window is held until the call
    // returns, so the window object cannot be destroyed while its page handles the result.
    if (IPageBody* page = mainWnd ? mainWnd->GetPage(kind) : nullptr) page->OnTaskResult(msg);
  } else if (kind == PAGE_KIND_TEXT_TO_AUDIO_WND) {
    if (const auto wnd = ui->GetTextToAudioWnd()) wnd->OnTaskResult(msg);
  }
}

// A picker is recognised by its tag alone. Every other tag is taken as a page, and the message is
// dropped if it gives no valid page kind.
void LogicMgrUIHelper::OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) {
  IUIMgr* ui = Ui();
  if (!msg || ui == nullptr) return;
  const std::string& tag = msg->callerTag;
  std::shared_ptr<ISelectWnd> picker;
  if (tag == MSG_SRC_PAGE_SELECT_ANCHOR_WND) {
    picker = ui->GetSelectAnchorWnd();
  } else if (tag == MSG_SRC_PAGE_SELECT_BGMUSIC_WND) {
    picker = ui->GetSelectBgmWnd();
  } else if (tag == MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND) {
    picker = ui->GetSelectAudioEffectWnd();
  } else {
    // The dubbing page tags its downloads with a constant of its own, which is mapped to its kind
    // here; the remaining pages send their kind as a number in text form.
    const int kind = tag == MSG_SRC_PAGE_VIDEO_DEBBING ? PAGE_KIND_VIDEO_DUBBING : StringToInt(tag);
    if (!IsPageKind(kind)) return;
    const std::shared_ptr<IMainWnd> mainWnd = ui->GetIMainWnd();
    if (IPageBody* page = mainWnd ? mainWnd->GetPage(kind) : nullptr) page->OnDownloadFile(msg);
    return;
  }
  // A picker's download never falls through to a page: a closed picker gets nothing.
  if (picker) picker->OnDownloadFile(msg);
}

// A loaded anchor list has two receivers: the text-to-audio page selects its default anchor first,
// then an open picker is rebuilt. A failed load skips the page and only switches the picker to its
// failure view. The page's call needs its own try because DeliverCatalogue guards just the picker,
// and an exception there ends the delivery before the picker's turn.
void LogicMgrUIHelper::OnGetAnchorList(bool success) {
  try {
    if (success) {
      const std::shared_ptr<IMainWnd> mainWnd = MainWnd();
      if (IPageTextToAudio* page = mainWnd ? mainWnd->GetPageTextToAudio() : nullptr) {
        page->SelectDefaultAnchor();
      }
    }
  } catch (...) {
    LOG_ERROR(L"OnGetAnchorList except.");
    return;
  }
  if (IUIMgr* ui = Ui())
    DeliverCatalogue(ui->GetSelectAnchorWnd(), success, L"OnGetAnchorList except.");
}

void LogicMgrUIHelper::OnGetBgMusicList(bool success) {
  if (IUIMgr* ui = Ui())
    DeliverCatalogue(ui->GetSelectBgmWnd(), success, L"OnGetBgMusicList except.");
}

void LogicMgrUIHelper::OnGetAudioEffectList(bool success) {
  if (IUIMgr* ui = Ui()) {
    DeliverCatalogue(ui->GetSelectAudioEffectWnd(), success, L"OnGetAudioEffectList except.");
  }
}

void LogicMgrUIHelper::OnGetTextTemplateList(bool success) {
  if (IUIMgr* ui = Ui()) {
    DeliverCatalogue(ui->GetSelectTextTemplateWnd(), success, L"OnGetTextTemplateList except.");
  }
}

void LogicMgrUIHelper::OnGetPhoneVerCode(const std::shared_ptr<GetPhoneVerCodeMsg>& msg) {
  IUIMgr* ui = Ui();
  if (!msg || ui == nullptr) return;
  const auto loginWnd = ui->GetLoginWnd();
  if (!loginWnd) return;
  const std::wstring text = ui->GetErrorCodeText(Utf8ToWide(msg->msg), msg->errorCode);
  // The login window hears only of failures; a request that succeeded changes nothing on it from
  // here.
  if (!msg->isSuccess) loginWnd->OnGetPhoneVerCodeFailed(text);
}

void LogicMgrUIHelper::OnUserLogin(const std::shared_ptr<UserLoginMsg>& msg) {
  IUIMgr* ui = Ui();
  if (!msg || ui == nullptr) return;
  if (const auto loginWnd = ui->GetLoginWnd()) {
    loginWnd->OnLoginResult(ui->GetErrorCodeText(Utf8ToWide(msg->msg), msg->errorCode),
                            msg->isSuccess);
  }
  // The other windows have something new to show only when a profile came along.
  // LogicMgr::OnUserLogin has stored it by the time it calls this.
  if (msg->hasProfile) OnUserInfoChanged();
}

void LogicMgrUIHelper::OnUserInfoChanged() {
  IUIMgr* ui = Ui();
  if (ui == nullptr) return;
  if (const auto mainWnd = ui->GetIMainWnd()) mainWnd->OnUserLogin();
  if (const auto aboutWnd = ui->GetAboutWnd()) aboutWnd->OnLoginStateChanged();
}

// The stored login is cleared before any window is told, so a window that reads the user manager
// in its handler finds nobody logged in. The clearing does not depend on Ui() and so happens even
// after delivery has stopped; the check for a current user keeps a repeated call from logging out
// twice.
void LogicMgrUIHelper::OnUserLogout(int reason) {
  if (_users.GetUserInfo()) _users.Logout(reason);
  if (const auto mainWnd = MainWnd()) mainWnd->OnUserLogout(reason);
  // A sign-out the window did not ask for itself (the service ended the login) must not leave
  // it showing the old account.
  IUIMgr* ui = Ui();
  if (ui == nullptr) return;
  if (const auto aboutWnd = ui->GetAboutWnd()) aboutWnd->OnLoginStateChanged();
}

void LogicMgrUIHelper::OnGetThirdPartLoginInfo(
    const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) {
  RouteThirdPartLogin(Ui(), msg, &IThirdPartLoginWnd::OnGetThirdPartLoginInfo,
                      &ILoginWnd::OnGetThirdPartLoginInfo);
}

void LogicMgrUIHelper::OnGetThirdPartLoginStatu(
    const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) {
  RouteThirdPartLogin(Ui(), msg, &IThirdPartLoginWnd::OnGetThirdPartLoginStatu,
                      &ILoginWnd::OnGetThirdPartLoginStatu);
}

// While the window is open, OnPlugInInstallProgress updates it and OnPlugInInstallFinished closes
// it, each looking it up anew. The result is 0 in every case, also when there was no window
// manager and nothing was shown, so it says nothing about the installation.
int LogicMgrUIHelper::ShowPlugInInstallProgress() {
  if (IUIMgr* ui = Ui()) ui->ShowComonProgressWnd(L"正在安装多媒体插件");
  return 0;
}

void LogicMgrUIHelper::OnPlugInInstallProgress(int percent) {
  IUIMgr* ui = Ui();
  const auto wnd = ui != nullptr ? ui->GetComonProgressWnd() : nullptr;
  if (!wnd) return;
  wnd->SetProgressValue(percent);
  // An int takes at most 11 characters, so with the percent sign and the terminator 13 of the 32
  // are needed; 45 gives "45%".
  wchar_t text[32];
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%d%%", percent);
  wnd->ShowFileName(text);
}

void LogicMgrUIHelper::OnPlugInInstallFinished(bool success) {
  IUIMgr* ui = Ui();
  if (ui == nullptr) return;
  // Closing the window is what ends the modal wait in ShowPlugInInstallProgress. A failure toast
  // follows after that, while a success is shown by the closing alone.
  if (const auto wnd = ui->GetComonProgressWnd()) wnd->ClosePopup(1);
  if (!success) ui->ShowToast(L"多媒体插件安装失败!", "", 0);
}

void LogicMgrUIHelper::OnMainWndPopMenu(int item) {
  if (const auto mainWnd = MainWnd()) mainWnd->OnConfigMenuItem(item);
}

void LogicMgrUIHelper::OnTrayPopMenu(int item) {
  IUIMgr* ui = Ui();
  if (ui == nullptr) return;
  const auto mainWnd = ui->GetIMainWnd();
  switch (item) {
    case 0:
    case 2:
      if (mainWnd) mainWnd->ShowAndActivate();
      break;
    case 1:
      // The main window is activated before the About window opens; in the other order the
      // activation could bring it in front of About.
      if (mainWnd) mainWnd->ShowAndActivate();
      ui->ShowAboutWnd(2);
      break;
    case 3:
      ui->ExitApp();
      break;
    default:
      break;
  }
}

void LogicMgrUIHelper::CloseAllPagePlayers() {
  // The exit has begun by now, so this does not ask whether results are still delivered.
  const std::shared_ptr<IMainWnd> mainWnd = _ui != nullptr ? _ui->GetIMainWnd() : nullptr;
  if (!mainWnd) return;
  for (const int kind : kPagesInTabOrder) {
    // A kind for which the main window has no page gives null and is passed over, so the table can
    // name all the tabs.
    if (IPageBody* page = mainWnd->GetPage(kind)) page->ClosePreview();
  }
}
