// The result handlers of the logic manager: what happens on the UI thread when a task reports.

#include "logicmgr/LogicMgr.h"

#include "Task/CheckUpdateTask.h"
#include "Task/DownloadFileMsg.h"
#include "Task/FFMpegFuncMsg.h"
#include "Task/GetClientConfigTask.h"
#include "Task/InstallFFmpegPlugInTask.h"
#include "Task/UserMgrMsg.h"
#include "base/AdvertCounters.h"
#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/GlobalDefine.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/ShellDialogs.h"
#include "logic/CatalogueRecords.h"
#include "logic/DataMgr.h"
#include "logic/IMainWnd.h"
#include "logic/IUIMgr.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "logic/UserInfo.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgrUIHelper.h"

#include <json/value.h>

namespace {

// The bridge's action code of "JsOpenQQService".
constexpr uintptr_t kJsActionOpenUrl = 3;

}  // namespace

void LogicMgr::OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) {
  if (Handling()) _uiHelper.OnDownloadFile(msg);
}

void LogicMgr::OnFFMpegFunc(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (Handling()) _uiHelper.OnFFMpegFunc(msg);
}

// Shared path of the four catalogue results; the caller picks the catalogue's kind, the store's
// setter and the helper's delivery method. The answer goes into the store and the catalogue's
// record is updated before the windows are told, so whatever the delivery sets off already finds
// both in their new state. A failed answer takes the same path, and its state becomes LIST_FAILED.
template <class Msg, class Store>
void LogicMgr::OnCatalogue(const std::shared_ptr<Msg>& msg, int32_t kind, Store store,
                           void (LogicMgrUIHelper::*deliver)(bool)) {
  if (!Handling() || !msg) return;
  (_data.GetCatalogueStore().*store)(msg);
  // A kind without a record skips only the bookkeeping; the store has been set by then and the
  // windows are still told.
  if (CatalogueRecord* record = FindCatalogue(kind)) {
    record->state = msg->isSuccess ? LIST_LOADED : LIST_FAILED;
    record->reason = msg->reason;
  }
  (_uiHelper.*deliver)(msg->isSuccess);
}

void LogicMgr::OnGetAnchorList(const std::shared_ptr<GetAnchorInfoMsg>& msg) {
  OnCatalogue(msg, GetClientConfigTask::KIND_ANCHOR_LIST, &CatalogueStore::SetAnchorList,
              &LogicMgrUIHelper::OnGetAnchorList);
}

void LogicMgr::OnGetBgMusicList(const std::shared_ptr<GetBgMusicInfoMsg>& msg) {
  OnCatalogue(msg, GetClientConfigTask::KIND_BG_MUSIC_LIST, &CatalogueStore::SetBgMusicList,
              &LogicMgrUIHelper::OnGetBgMusicList);
}

void LogicMgr::OnGetAudioEffectList(const std::shared_ptr<GetAudioEffectInfoMsg>& msg) {
  OnCatalogue(msg, GetClientConfigTask::KIND_AUDIO_EFFECT_LIST, &CatalogueStore::SetAudioEffectList,
              &LogicMgrUIHelper::OnGetAudioEffectList);
}

void LogicMgr::OnGetTextTemplateList(const std::shared_ptr<GetTextTemplateInfoMsg>& msg) {
  OnCatalogue(msg, GetClientConfigTask::KIND_TEXT_TEMPLATE_LIST,
              &CatalogueStore::SetTextTemplateList, &LogicMgrUIHelper::OnGetTextTemplateList);
}

void LogicMgr::OnGetPhoneVerCode(const std::shared_ptr<GetPhoneVerCodeMsg>& msg) {
  if (Handling()) _uiHelper.OnGetPhoneVerCode(msg);
}

// One message type serves two occasions: didLogin marks the answer to a login, and without it the
// message is a profile refresh. hasProfile says separately whether the profile fields count. The
// user manager is brought up to date first, then the timers are armed, and the windows come last
// because they are told that something changed without being handed the profile.
void LogicMgr::OnUserLogin(const std::shared_ptr<UserLoginMsg>& msg) {
  if (!Handling() || !msg) return;
  // A successful refresh has isSuccess set but didLogin clear, so it counts as no login and leaves
  // the login call and the activity report alone.
  const bool loggedIn = msg->didLogin && msg->isSuccess;
  if (loggedIn) {
    // Both statistics hooks may be empty and are tested before each call. The id is set first so
    // that the event is reported with the new user already in place.
    if (_statistics.setUid) _statistics.setUid(msg->uid);
    if (_statistics.report) _statistics.report("account_active");
    _users.Login(msg->uid, msg->loginToken, msg->loginType);
  }
  if (msg->hasProfile) {
    auto profile = std::make_shared<UserInfo>();
    profile->islogin = true;
    profile->id = msg->uid;
    profile->phone = msg->phone;
    profile->wechatname = msg->nickname;
    profile->qqname = msg->qqName;
    // The service's profile carries no QQ name: an empty one would wipe the stored name at
    // every refresh.
    const auto current = _users.GetUserInfo();
    // The ids must match: after a change of account the stored name belongs to somebody else and
    // must not be carried over.
    if (profile->qqname.empty() && current && current->id == msg->uid) {
      profile->qqname = current->qqname;
    }
    profile->sex = msg->sex;
    profile->createTime = msg->registerTime;
    profile->lastlogintime = msg->lastLoginTime;
    profile->avatrUrl = msg->avatarUrl;
    profile->avatrPath = msg->avatarPath;
    profile->state = msg->isLocked ? 2 : 1;
    // Only a login brings a token to store. In a refresh the profile goes to UpdateUserInfo with
    // this field as UserInfo constructs it.
    if (loggedIn) profile->loginToken = msg->loginToken;
    if (_statistics.setUid) _statistics.setUid(msg->uid);
    _users.UpdateUserInfo(profile);
  }
  ArmTimer(TIMER_ID_GET_LOGIN_USER_INFO, kProfilePeriodMs);
  // Three cases: a refresh sets the next status check by kStatusAfterProfileMs, a successful login
  // by kStatusAfterLoginMs, and a failed login leaves that timer as it was.
  if (!msg->didLogin) {
    ArmTimer(TIMER_ID_CHECK_USER_STATU, kStatusAfterProfileMs);
  } else if (msg->isSuccess) {
    ArmTimer(TIMER_ID_CHECK_USER_STATU, kStatusAfterLoginMs);
  }
  _uiHelper.OnUserLogin(msg);
  GetSideAdv();
}

// The answer to a logout changes nothing here, whether the logout succeeded or failed.
void LogicMgr::OnUserLogout(const std::shared_ptr<UserLogoutMsg>&) {}

void LogicMgr::OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) {
  if (Handling()) _uiHelper.OnGetThirdPartLoginInfo(msg);
}

// A successful third-party sign-in is followed by a login with the id and profile it returned:
// kind 1 as WeChat, kind 2 as QQ, any other kind not at all. The windows receive the message in
// each case, failures included.
void LogicMgr::OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) {
  if (!Handling() || !msg) return;
  if (msg->isSuccess) {
    if (msg->loginKind == 1) {
      UserLoginByWeixin(msg->unionId, msg->nickname, msg->avatarUrl, msg->sex, msg->callerTag);
    } else if (msg->loginKind == 2) {
      UserLoginByQQ(msg->unionId, msg->nickname, msg->avatarUrl, msg->sex, msg->callerTag);
    }
  }
  _uiHelper.OnGetThirdPartLoginStatu(msg);
}

// Any status but kStatusLoginInvalid, whatever else it reports, only arms the next check. An
// invalid login arms no timer here; it ends the login and asks for a new one.
void LogicMgr::OnCheckUserStatu(const std::shared_ptr<CheckUserStatuMsg>& msg) {
  if (!Handling() || !msg) return;
  if (msg->statusCode != kStatusLoginInvalid) {
    ArmTimer(TIMER_ID_CHECK_USER_STATU, kStatusPeriodMs);
    return;
  }
  // A second answer of the same kind (a check still under way at the first) finds nobody
  // logged in: the user has been logged out and asked to log in once already.
  if (_users.GetUserId().empty() || _users.GetLoginToken().empty()) return;
  // Reason 2 means the login is no longer valid. The logout comes before the request for the login
  // window, and the 1 sent along is the value for which OnPopLoginWnd shows its expired-login
  // title.
  UserLogout(2);
  _messages.PostParamMsg(MSG_POP_LOGIN_WND, 1);
}

// Progress and the final result share this message type, told apart by isResult. The running flag
// is cleared before Handling() is asked, so a result that arrives when results are no longer
// handled still releases it.
void LogicMgr::OnInstallFFmpegPlugin(const std::shared_ptr<InstallFFmpegPlugInMsg>& msg) {
  if (!msg) return;
  if (!msg->isResult) {
    if (Handling()) _uiHelper.OnPlugInInstallProgress(msg->progress);
    return;
  }
  _pluginInstallRunning = false;
  if (!Handling()) return;
  // The path is stored before the finish is delivered: the delivery closes the modal progress
  // window, and the code waiting behind that window may go on at once.
  if (msg->isSuccess) ConfigMgr::Instance().SetFFmpegInstallPath(GetFFmpegPluginDir());
  _uiHelper.OnPlugInInstallFinished(msg->isSuccess);
}

// The check's state is reset ahead of the guard, so even a null message ends the check. A new
// version sets the flag for running the setup at exit and plans no further check here; any other
// answer arms the timer for the next one.
void LogicMgr::OnCheckUpdate(const std::shared_ptr<CheckUpdateMsg>& msg) {
  _updateCheckState = 0;
  if (!Handling() || !msg) return;
  if (msg->hasNewVersion) {
    GetRunSetupAtExitFlag() = true;
  } else {
    ArmTimer(TIMER_ID_CHECK_UPDATE, kUpdateCheckPeriodMs);
  }
}

void LogicMgr::OnGetClientAdv2(const std::shared_ptr<GetClientAdv2Msg>& msg) {
  if (!Handling() || !msg) return;
  try {
    const auto mainWnd = MainWnd();
    if (msg->isSuccess && !msg->advId.empty()) {
      // The advert is counted before the window is looked at, so the count rises even when there
      // is no control to show it in.
      IncClientAdv2PopCount(Utf8ToWide(msg->advId));
      if (mainWnd && mainWnd->HasClientAdv2Ctrl()) {
        mainWnd->ShowClientAdv2(true, msg->imagePath, msg->width, msg->height, msg->urlLocation,
                                Utf8ToWide(msg->clickUrl));
      }
    } else if (mainWnd && mainWnd->HasClientAdv2Ctrl()) {
      // A failed answer, or one without an advert id, hides the control, so that an earlier advert
      // does not stay on display.
      mainWnd->ShowClientAdv2(false, L"", -1, -1, 1, L"");
    }
  } catch (...) {
    LOG_ERROR(L"OnGetClientAdv2 异常。");
  }
}

// Unlike OnGetClientAdv2, a failed or empty answer leaves the display as it is, and nothing is
// counted.
void LogicMgr::OnGetClientAdv3(const std::shared_ptr<GetClientAdv2Msg>& msg) {
  if (!Handling() || !msg) return;
  try {
    if (!msg->isSuccess || msg->advId.empty()) return;
    if (const auto mainWnd = MainWnd()) {
      mainWnd->ShowClientAdv3(true, msg->advId, msg->imagePath, Utf8ToWide(msg->clickUrl),
                              msg->width, msg->height, msg->urlLocation);
    }
  } catch (...) {
    LOG_ERROR(L"OnGetClientAdv3 异常。");
  }
}

void LogicMgr::OnJsBridgeAction(uintptr_t actionCode, const std::string& text) {
  if (!Handling()) return;
  if (actionCode == kJsActionOpenUrl) OnJsOpenUrl(text);
}

// Expects a JSON object with a "url" string. Text that does not parse, or parses to something
// other than an object, is dropped without a log line; a missing "url" becomes an empty string and
// is left to the address check.
void LogicMgr::OnJsOpenUrl(const std::string& text) {
  Json::Value value;
  if (!ParseJson(text, value) || !value.isObject()) return;
  const std::string url = JsonGetString(value, "url", "");
  // A page's script chooses the text: only a web address may reach the desktop's opener, never
  // a local file, a program or another scheme.
  if (!IsWebAddress(url)) {
    LOG_WARN(L"OnJsOpenUrl: not an http or https address; ignored");
    return;
  }
  // The callback captures nothing and asks for the window manager only when it runs, so it holds
  // no pointer that could go stale; without a manager there is no toast.
  OpenWebAddress(url, [] {
    if (IUIMgr* ui = LogicMgr::Instance().GetUIMgr()) ui->ShowToast(kNoBrowserForPage, "", 0);
  });
}

// This uses _ui directly and not through the helper, whose own lookup stops by itself at the exit,
// so it has to ask IsDelivering() here.
void LogicMgr::OnPopLoginWnd(uintptr_t value) {
  if (!Handling() || _ui == nullptr || !_uiHelper.IsDelivering()) return;
  // One login window at a time: a second lost-login notice finds the first still open.
  if (_ui->GetLoginWnd()) return;
  if (value == 1) {
    _ui->ShowLoginWnd(L"账号登录失效", 1, -1);
  } else {
    _ui->ShowLoginWnd(L"", 0, 0);
  }
}
