/*
 * Drives a skinned pop-up with user, settings and about pages. InitWindow looks up the controls,
 * attaches the handlers and then loads the stored values, and the first load depends on that
 * order. From then on control arrives through the handlers, which write a changed setting and put
 * the previous value back on screen when the write fails. The options themselves hold the current
 * close choice, while _storedCloseChoice is the value to fall back to.
 */
#include "ui/AboutWnd.h"

#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/ShellDialogs.h"
#include "base/SystemInfo.h"
#include "duilib/UIButton.h"
#include "duilib/UIDelegate.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UITabLayout.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"
#include "media/HardwareCodecs.h"
#include "platform/IniFile.h"
#include "ui/AccountServices.h"
#include "ui/PageShell.h"
#include "ui/ServiceLinks.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

constexpr wchar_t kDefaultAvatar[] = L"AboutWnd/icon_default_user.png";
constexpr wchar_t kNotStored[] = L"设置保存失败：配置文件夹无法写入，已保留原设置";

std::string Channel() { return AccountChannel(); }

void SetVisible(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

}  // namespace

CAboutWnd::CAboutWnd() {
  SetClassAndTitle(L"AboutWndClass", L"aAboutWnd");
  // Return reaches this button through BaseWnd::PressKeyButton, unless a plain button or a control
  // with keys of its own has the focus.
  _defaultButton = L"btn_save_setting";
  _skinPath = L"AboutWnd/AboutWnd.xml";
  _style = 0x80000080;
  _showMode = 1;
}

std::wstring CAboutWnd::HwaccelIniPath() {
  const std::wstring dir = GetConfigDir();
  // No separator is added, so the directory has to end in one. OnHwaccelChanged treats an empty
  // result as a failed store.
  return dir.empty() ? dir : dir + L"config.ini";
}

// The path is judged before the disk is touched, so a refused name leaves no new folder behind:
// "data/store" fails at its first character, "/data/store" goes on to the length test.
bool CAboutWnd::CheckStoreFolder(const std::wstring& folder, std::wstring& reason) {
  if (folder.empty() || folder.front() != L'/') {
    reason = L"存储目录需为完整的文件夹路径，已保留原目录";
    return false;
  }
  // A longer one would be cut at the next start, and the store would move to another folder.
  if (!StorePathFits(folder)) {
    reason = L"存储目录路径过长，请选择其他文件夹，已保留原目录";
    return false;
  }
  // The outcome of the creation is not looked at, because the next test covers a folder that
  // already existed as well as one that could not be made.
  CreateDirectoryRecursive(folder);
  if (!FolderExists(folder) || !CanCreateFileIn(folder)) {
    reason = L"该文件夹无法写入，请选择其他文件夹，已保留原目录";
    return false;
  }
  reason.clear();
  return true;
}

void CAboutWnd::Toast(const std::wstring& text) { ShowToast(text, 4, "", 3000, 0); }

void CAboutWnd::InitWindow() {
  // The base call binds btn_close, which is why that name is absent from the click list below.
  BasePopWnd::InitWindow();
  // A control that the skin lacks, or that has another type, comes out as null.
  _optUserCenter = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_user_center"));
  _optSetting = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_setting"));
  _optAbout = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_about"));
  for (COptionUI* option : {_optUserCenter, _optSetting, _optAbout}) {
    if (option) option->OnNotify += MakeDelegate(this, &CAboutWnd::OnTabNotify);
  }
  if (CControlUI* copyright = _pm.FindControl(L"MsgInfo_copyright")) {
    copyright->OnNotify += MakeDelegate(this, &CAboutWnd::OnInfoTextLink);
  }
  if (CControlUI* logo = _pm.FindControl(L"bk_logo")) {
    logo->SetBkImage((L"ChannelImage/" + Utf8ToWide(Channel()) + L"/logo100_100_.png").c_str());
  }
  if (CControlUI* version = _pm.FindControl(L"lbl_version")) {
    version->SetText((L"当前版本 " + GetAppVersion()).c_str());
  }
  _tabBody = dynamic_cast<CTabLayoutUI*>(_pm.FindControl(L"tab_body"));
  _tabUserCenter = dynamic_cast<CTabLayoutUI*>(_pm.FindControl(L"tab_user_center"));
  _optMin = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_min"));
  _optExit = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_exit"));
  _optWarn = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_warn"));
  for (COptionUI* option : {_optMin, _optExit, _optWarn}) {
    // Attached before LoadSettings, whose selection has to reach this handler to replace an
    // unknown stored value.
    if (option) option->OnNotify += MakeDelegate(this, &CAboutWnd::OnCloseOptionChanged);
  }
  _editStorePath = dynamic_cast<CEditUI*>(_pm.FindControl(L"edit_store_path"));
  _optVideoHwaccel = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_video_hwaccel"));
  if (_optVideoHwaccel) {
    // Selected before the handler is attached, so showing the stored state does not write it back.
    _optVideoHwaccel->Selected(IsHardwareCodingEnabled(HwaccelIniPath(), Channel()), true);
    _optVideoHwaccel->OnNotify += MakeDelegate(this, &CAboutWnd::OnHwaccelChanged);
  }
  _btnUserAvatar = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_user_avatar"));
  _btnLogin1 = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_login_1"));
  _btnQuitLogin = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_quit_login"));
  for (const wchar_t* name :
       {L"btn_modify_store_path", L"btn_open_store_path", L"btn_cancel_setting",
        L"btn_save_setting", L"btn_login", L"btn_user_avatar", L"btn_login_1", L"btn_quit_login",
        L"btn_feedback", L"btn_online_service", L"btn_go_offical_web"}) {
    if (CControlUI* button = _pm.FindControl(name)) {
      button->OnNotify += MakeDelegate(this, &CAboutWnd::OnClickNotify);
    }
  }
  const std::wstring qq = GetQqUrl(Channel());
  const std::wstring web = GetOfficialUrl(Channel());
  // Each address governs two controls: with a QQ address and no web address, btn_online_service
  // and ctrl_slit_1 show while the other two are hidden.
  if (!qq.empty() || !web.empty()) {
    SetVisible(_pm.FindControl(L"btn_online_service"), !qq.empty());
    SetVisible(_pm.FindControl(L"ctrl_slit_1"), !qq.empty());
    SetVisible(_pm.FindControl(L"btn_go_offical_web"), !web.empty());
    SetVisible(_pm.FindControl(L"ctrl_slit_2"), !web.empty());
  } else {
    SetVisible(_pm.FindControl(L"hor_fun"), false);
  }
  LoadSettings();
  SelectTab(_initialTab);
  // The body opens on its first item, where SelectTab has nothing to do: its option must still
  // show as the current one.
  if (_tabBody && _tabBody->GetCurSel() == 0 && _optUserCenter)
    _optUserCenter->Selected(true, false);
  RefreshUserCenter();
  if (_tabUserCenter) _tabUserCenter->SelectItem(1);
  // The keys open on the page's own entry on the left: the next Tabs walk into the page.
  const int page = _tabBody ? _tabBody->GetCurSel() : 0;
  if (COptionUI* current = page == 1 ? _optSetting : page == 2 ? _optAbout : _optUserCenter)
    _pm.Navigator().HandKeysTo(current, false);
}

// The page changes before its option, because selecting the option notifies OnTabNotify, which
// calls back here; the page then matches already and the second call returns at once. Values other
// than 1 and 2 become 0, so 7 opens the user centre.
void CAboutWnd::SelectTab(int tab) {
  if (!_tabBody) return;
  const int item = tab == 1 || tab == 2 ? tab : 0;
  if (_tabBody->GetCurSel() == item) return;
  _tabBody->SelectItem(item);
  COptionUI* option = item == 1 ? _optSetting : item == 2 ? _optAbout : _optUserCenter;
  if (option) option->Selected(true, true);
}

bool CAboutWnd::OnTabNotify(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_SELECTCHANGED) return true;
  auto* option = static_cast<COptionUI*>(msg->pSender);
  // An option that has just lost its selection must not pull the page back to itself.
  if (!option->IsSelected()) return true;
  SelectTab(option == _optSetting ? 1 : option == _optAbout ? 2 : 0);
  return true;
}

void CAboutWnd::OnLoginStateChanged() {
  if (_tabUserCenter) _tabUserCenter->SelectItem(AccountUsers().GetUserInfo() ? 1 : 0);
  RefreshUserCenter();
}

void CAboutWnd::RefreshUserCenter() {
  const std::shared_ptr<UserInfo> user = AccountUsers().GetUserInfo();
  if (user) {
    if (_btnUserAvatar) {
      // OnClickNotify sends clicks on the avatar and the name to the login, so both buttons are
      // disabled while a user is signed in and enabled again below when there is none.
      _btnUserAvatar->SetEnabled(false);
      const bool ownPicture = !user->avatrPath.empty() && RegularFileExists(user->avatrPath);
      _btnUserAvatar->SetBkImage(ownPicture ? user->avatrPath.c_str() : kDefaultAvatar);
    }
    SetVisible(_pm.FindControl(L"ctrl_space"), true);
    SetVisible(_btnQuitLogin, true);
    // The first non-empty field wins: with no phone, a wechatname of "Ann" and an id of "42", the
    // button shows "Ann".
    std::string name = !user->phone.empty()        ? user->phone
                       : !user->wechatname.empty() ? user->wechatname
                       : !user->qqname.empty()     ? user->qqname
                                                   : user->id;
    if (_btnLogin1) {
      _btnLogin1->SetEnabled(false);
      _btnLogin1->SetText(name.empty() ? L"未知" : Utf8ToWide(name).c_str());
    }
    return;
  }
  if (_btnUserAvatar) {
    _btnUserAvatar->SetEnabled(true);
    _btnUserAvatar->SetBkImage(kDefaultAvatar);
  }
  if (_btnLogin1) {
    _btnLogin1->SetEnabled(true);
    _btnLogin1->SetText(L"请登录");
  }
  SetVisible(_btnQuitLogin, false);
  SetVisible(_pm.FindControl(L"ctrl_space"), false);
}

// Gives 1 for _optMin, 2 for _optExit and 3 for everything else, including options missing from
// the skin. ShowCloseChoice maps the other way and sends unknown numbers to _optWarn.
int CAboutWnd::ShownCloseChoice() const {
  if (_optMin && _optMin->IsSelected()) return 1;
  if (_optExit && _optExit->IsSelected()) return 2;
  return 3;
}

void CAboutWnd::ShowCloseChoice(int choice, bool notify) {
  COptionUI* option = choice == 1 ? _optMin : choice == 2 ? _optExit : _optWarn;
  if (option) option->Selected(true, notify);
}

void CAboutWnd::LoadSettings() {
  // Any stored value but 1 and 2 shows (and, through the notification, stores) "ask".
  _storedCloseChoice = ConfigMgr::Instance().GetClosePer();
  ShowCloseChoice(_storedCloseChoice, true);
  if (_editStorePath) _editStorePath->SetText(GetStorePath().c_str());
}

bool CAboutWnd::OnCloseOptionChanged(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_SELECTCHANGED) return true;
  // The group also reports the option that lost its selection; only the new one counts.
  if (!static_cast<COptionUI*>(msg->pSender)->IsSelected()) return true;
  const int choice = ShownCloseChoice();
  if (ConfigMgr::Instance().SetClosePer(choice)) {
    _storedCloseChoice = choice;
    return true;
  }
  LOG_ERROR(L"the close choice %d could not be stored", choice);
  // Restored without a notification, which would otherwise run this handler again and repeat the
  // write that has just failed.
  ShowCloseChoice(_storedCloseChoice, false);
  Toast(kNotStored);
  return true;
}

bool CAboutWnd::OnHwaccelChanged(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_SELECTCHANGED || !_optVideoHwaccel) return true;
  const bool on = _optVideoHwaccel->IsSelected();
  const std::wstring ini = HwaccelIniPath();
  if (!ini.empty() &&
      platform::WritePrivateProfileString(L"Param", L"hwaccel", on ? L"1" : L"0", ini)) {
    return true;
  }
  LOG_ERROR(L"hwaccel could not be stored");
  // The option has already switched when the message arrives, so the state to return to is the
  // opposite of the one read above.
  _optVideoHwaccel->Selected(!on, false);
  Toast(kNotStored);
  return true;
}

bool CAboutWnd::OnInfoTextLink(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  // The address comes from the channel and not from the link in the message, so the skin's text
  // does not decide what opens.
  if (msg && msg->sType == DUI_MSGTYPE_LINK) OpenAddress(GetOfficialUrl(Channel()));
  return true;
}

void CAboutWnd::OpenAddress(const std::wstring& address) {
  if (address.empty()) return;
  // The addresses come from a settings file the service also writes: only a web address may
  // reach the desktop, never a local file, a program or another scheme.
  if (!IsWebAddress(WideToUtf8(address))) {
    LOG_WARN(L"not opened: only http and https addresses go to the browser");
    return;
  }
  OpenWebAddress(WideToUtf8(address), &ShowNoBrowser);
}

bool CAboutWnd::OnClickNotify(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  // ClosePopup sets _isClosing before it calls Close, so clicks that still arrive afterwards are
  // dropped.
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK || _isClosing) return true;
  const std::wstring name = msg->pSender->GetName().GetData();
  if (name == L"btn_modify_store_path") {
    OnModifyStorePath();
  } else if (name == L"btn_open_store_path") {
    if (_editStorePath) GetPageShell().OpenPath(_editStorePath->GetText().GetData());
  } else if (name == L"btn_cancel_setting") {
    // Closes without saving but undoes nothing: options already stored by their change handlers
    // keep the new value.
    ClosePopup(1);
  } else if (name == L"btn_save_setting") {
    if (SaveSettings()) ClosePopup(1);
  } else if (name == L"btn_login" || name == L"btn_user_avatar" || name == L"btn_login_1") {
    OnLoginClick();
  } else if (name == L"btn_quit_login") {
    OnQuitLogin();
  } else if (name == L"btn_feedback") {
    UIMgr::Instance().ShowFeedbackWnd(GetHWND());
  } else if (name == L"btn_online_service") {
    OpenAddress(GetQqUrl(Channel()));
  } else if (name == L"btn_go_offical_web") {
    OpenAddress(GetOfficialUrl(Channel()));
  }
  return true;
}

void CAboutWnd::OnModifyStorePath() {
  std::wstring picked;
  if (!ShowBrowseFolderDialog(GetHWND(), picked)) return;
  // The path is checked, stored and shown in the form it is saved in, not as it was picked, so the
  // three cannot differ.
  const std::wstring folder = StorePathToSave(picked);
  std::wstring reason;
  if (!CheckStoreFolder(folder, reason)) {
    Toast(reason);
    return;
  }
  if (!SetStorePath(folder)) {
    LOG_ERROR(L"the store folder could not be stored");
    Toast(kNotStored);
    return;
  }
  if (_editStorePath) _editStorePath->SetText(folder.c_str());
}

// Stores the close choice first and the folder second, stopping at the first failure. The two are
// not one transaction: when the folder is refused, a close choice already written stays. False
// keeps the window open in OnClickNotify.
bool CAboutWnd::SaveSettings() {
  const int choice = ShownCloseChoice();
  if (ConfigMgr::Instance().SetClosePer(choice)) {
    _storedCloseChoice = choice;
  } else {
    ShowCloseChoice(_storedCloseChoice, false);
    Toast(kNotStored);
    return false;
  }
  // What the field shows is what is kept and used, now and at the next start.
  const std::wstring folder =
      StorePathToSave(_editStorePath ? std::wstring(_editStorePath->GetText()) : L"");
  std::wstring reason;
  if (!CheckStoreFolder(folder, reason)) {
    // SetStorePath has not run yet, so GetStorePath still gives the folder in use before the edit.
    if (_editStorePath) _editStorePath->SetText(GetStorePath().c_str());
    Toast(reason);
    return false;
  }
  if (!SetStorePath(folder)) {
    if (_editStorePath) _editStorePath->SetText(GetStorePath().c_str());
    Toast(kNotStored);
    return false;
  }
  if (_editStorePath) _editStorePath->SetText(folder.c_str());
  return true;
}

void CAboutWnd::OnLoginClick() {
  UIMgr::Instance().ShowLoginWnd(L"", 0, 0, GetHWND());
  // The window may have lost its handle by the time the login call returns, and then there is
  // nothing left to refresh.
  if (GetHWND()) OnLoginStateChanged();
}

void CAboutWnd::OnQuitLogin() {
  AccountLogic().UserLogout(1);
  RefreshUserCenter();
}
