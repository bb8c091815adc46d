/*
 * Runs the login pop-up: it checks what was typed, hands requests to AccountLogic and reacts to
 * the answers in the ILoginWnd overrides. For a QR login, OnGetThirdPartLoginInfo loads the page
 * in the browser, the captured picture reaches ShowQrPicture, and from then on status requests and
 * the poll timer take turns. When the picture does not come in time, a flag shared by the whole
 * process moves WeChat logins to a separate window. OnTimer serves the countdown, the polling and
 * that hand-over, and passes other timers to the base class.
 */
#include "ui/LoginWnd.h"

#include <algorithm>
#include <cwctype>

#include "Task/UserMgrMsg.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/RunLeftovers.h"
#include "duilib/UIButton.h"
#include "duilib/UIDelegate.h"
#include "duilib/UIEdit.h"
#include "duilib/UILabel.h"
#include "duilib/UIOption.h"
#include "duilib/UITabLayout.h"
#include "logicmgr/LogicMgr.h"
#include "net/ServiceSettings.h"
#include "ui/AccountServices.h"
#include "ui/IBrowserControl.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

constexpr int kQrTab = 0;
constexpr int kPhoneTab = 1;
constexpr int kCountdownSeconds = 60;
constexpr UINT kCountdownMs = 1000;
constexpr UINT kScanPollMs = 2000;
constexpr UINT kQrHandOverMs = 10000;
constexpr wchar_t kSendCodeText[] = L"获取验证码";
constexpr wchar_t kQrPicturePath[] = L"/connect/qrcode/";

bool g_qrMovedToOwnWindow = false;

CLoginWnd::Clock& CountdownClock() {
  static CLoginWnd::Clock clock;
  return clock;
}

std::chrono::steady_clock::time_point Now() {
  // An empty clock function means the steady clock, so the countdown does not jump when the system
  // time is changed.
  return CountdownClock() ? CountdownClock()() : std::chrono::steady_clock::now();
}

std::wstring CountdownText(int seconds) { return std::to_wstring(seconds) + L"s后重新发送"; }

// An empty text passes too, so callers test for emptiness first. Only the ASCII digits count;
// full-width digits are refused.
bool IsDigits(const std::wstring& text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

std::wstring QrPicturePrefix() {
  std::wstring host = ReadUrlIniValue(AccountChannel(), L"wechat_open_domain", kUrlIniSection, L"");
  if (host.empty()) host = L"https://open.weixin.qq.com";
  while (!host.empty() && host.back() == L'/') host.pop_back();
  // The path brings its own leading slash, so a configured host gives the same prefix with or
  // without slashes at its end.
  return host + kQrPicturePath;
}

void ShowIfPresent(CControlUI* control, bool visible) {
  if (control) control->SetVisible(visible);
}

}  // namespace

CLoginWnd::CLoginWnd() : _qrPicturePrefix(QrPicturePrefix()) {
  SetClassAndTitle(L"LoginWndClass007", L"用户登录");
  _defaultButton = L"btn_login";
  _skinPath = L"LoginWnd/loginwnd.xml";
  _style = 0x80000080;
  _showMode = 1;
}

CLoginWnd::~CLoginWnd() = default;

bool CLoginWnd::IsQrMovedToOwnWindow() { return g_qrMovedToOwnWindow; }

void CLoginWnd::SetQrMovedForTests(bool moved) { g_qrMovedToOwnWindow = moved; }

void CLoginWnd::SetClockForTests(Clock clock) { CountdownClock() = std::move(clock); }

void CLoginWnd::SetNotice(const std::wstring& text, int flag, int number) {
  _noticeText = text;
  _noticeFlag = flag;
  _noticeNumber = number;
}

// The first check that fails decides the result: "2380000000" has ten characters and gives 2,
// although it also starts wrongly, while "1380000000a" has eleven and gives 4. The length check
// also makes sure that phone[0] exists.
int CLoginWnd::CheckPhoneNumber(std::wstring& message, const std::wstring& phone) {
  if (phone.empty()) {
    message = L"手机号码不能为空";
    return 1;
  }
  if (phone.size() != 11) {
    message = L"手机号码长度不正确";
    return 2;
  }
  if (phone[0] != L'1') {
    message = L"手机号码格式不正确";
    return 3;
  }
  if (!IsDigits(phone)) {
    message = L"手机号码格式不正确";
    return 4;
  }
  message.clear();
  return 0;
}

std::wstring CLoginWnd::CheckVerCode(const std::wstring& code) {
  if (code.empty()) return L"请输入验证码！";
  if (!IsDigits(code)) return L"验证码错误！";
  return {};
}

bool CLoginWnd::IsQrPictureUrl(const std::wstring& url) {
  return StartsWithQrPrefix(url, QrPicturePrefix());
}

bool CLoginWnd::StartsWithQrPrefix(const std::wstring& url, const std::wstring& prefix) {
  // Strictly longer than the prefix: the bare path with no picture name after it does not match.
  return url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0;
}

bool CLoginWnd::IsQrCodeUrl(const std::wstring& url) {
  // Asked for every resource of the page: the open window's prefix, read once when it opened.
  const std::shared_ptr<CLoginWnd> wnd = UIMgr::Instance().GetLoginWnd();
  return wnd && StartsWithQrPrefix(url, wnd->_qrPicturePrefix);
}

void CLoginWnd::OnCapturedResponse(const std::wstring& url, const std::string& body) {
  // The response can come after the window has closed, so the window is looked up anew; the shared
  // pointer then keeps it alive until the picture is shown.
  const std::shared_ptr<CLoginWnd> wnd = UIMgr::Instance().GetLoginWnd();
  if (!wnd || body.empty() || !StartsWithQrPrefix(url, wnd->_qrPicturePrefix)) return;
  wnd->ShowQrPicture(body);
}

void CLoginWnd::InitWindow() {
  BasePopWnd::InitWindow();
  if (CControlUI* logo = _pm.FindControl(L"ctrl_logo")) {
    logo->SetBkImage((L"ChannelImage/" + Utf8ToWide(AccountChannel()) + L"/logo.png").c_str());
  }
  // A control that the skin lacks, or has with another type, leaves a null pointer here, so code
  // that uses these members must allow for null.
  _tabOper = dynamic_cast<CTabLayoutUI*>(_pm.FindControl(L"tab_oper"));
  _qrLabel = dynamic_cast<CLabelUI*>(_pm.FindControl(L"lbl_wechat_qrcode"));
  _optCode = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_login_code"));
  _optPassword = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_login_password"));
  _editPhone = dynamic_cast<CEditUI*>(_pm.FindControl(L"edit_login_phone"));
  _rowCode = _pm.FindControl(L"hor_login_input_code");
  _editCode = dynamic_cast<CEditUI*>(_pm.FindControl(L"edit_login_ver_code"));
  _btnSendCode = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_login_send_ver_code"));
  _rowPassword = _pm.FindControl(L"hor_login_input_passwd");
  _btnWechat = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_wechat_login"));
  _btnQQ = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_qq_login"));
  _btnPhone = dynamic_cast<CButtonUI*>(_pm.FindControl(L"btn_phone_login"));
  for (COptionUI* option : {_optCode, _optPassword}) {
    if (option) option->OnNotify += MakeDelegate(this, &CLoginWnd::OnOptionNotify);
  }
  // Tab in the two fields follows the window's order: a toggle between them would keep the keys
  // from 获取验证码, 登录 and the other ways in.
  for (const wchar_t* name : {L"btn_login_send_ver_code", L"btn_wechat_login", L"btn_qq_login",
                              L"btn_phone_login", L"btn_login"}) {
    if (CControlUI* button = _pm.FindControl(name)) {
      button->OnNotify += MakeDelegate(this, &CLoginWnd::OnButtonNotify);
    }
  }
  _browser = dynamic_cast<IBrowserControl*>(_pm.FindControl(L"cef_browser_web"));
  if (_browser) {
    IBrowserControl::OwnerSettings& owner = _browser->Owner();
    owner.contextMenuDisabled = true;
    owner.navigationBlocked = false;
    // Neither callback captures this: both reach the window through UIMgr, so a browser that still
    // answers after the window has gone holds no stale pointer.
    owner.onWantCapture = [](const std::wstring& url) { return IsQrCodeUrl(url); };
    owner.onResourceComplete = [](const std::wstring& url, int, int, const std::string& body) {
      OnCapturedResponse(url, body);
    };
  }
  // Without a hand-over the code is requested at once, and the answer comes to
  // OnGetThirdPartLoginInfo.
  if (g_qrMovedToOwnWindow) {
    OnPhoneClick();
  } else {
    AccountLogic().GetWeChatQrCode("");
  }
}

void CLoginWnd::Toast(const std::wstring& text) { ShowToast(text, 4, "", 3000, kToastInset); }

std::wstring CLoginWnd::PhoneText() const {
  return _editPhone ? std::wstring(_editPhone->GetText()) : std::wstring();
}

bool CLoginWnd::OnOptionNotify(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_SELECTCHANGED) return true;
  // The cast relies on InitWindow attaching this handler to the two options only.
  auto* option = static_cast<COptionUI*>(msg->pSender);
  // The option that loses the selection is ignored; the one that gains it sets both rows.
  if (!option->IsSelected()) return true;
  const bool code = option == _optCode;
  ShowIfPresent(_rowCode, code);
  ShowIfPresent(_rowPassword, !code);
  if (_optCode) _optCode->SetFixedWidth(code ? 90 : 60);
  return true;
}

bool CLoginWnd::OnButtonNotify(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  // Clicks that arrive while the window is closing must not start another request.
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK || _isClosing) return true;
  const std::wstring name = msg->pSender->GetName().GetData();
  if (name == L"btn_login_send_ver_code") {
    OnSendCodeClick();
  } else if (name == L"btn_login") {
    OnLoginClick();
  } else if (name == L"btn_wechat_login") {
    OnWechatClick();
  } else if (name == L"btn_qq_login") {
    OnQQClick();
  } else if (name == L"btn_phone_login") {
    OnPhoneClick();
    // The button hides itself: the keys go where the number is typed, not on to QQ登录, where
    // the next Return would start another kind of login.
    if (_editPhone) _pm.Navigator().HandKeysTo(_editPhone, msg->bFromKeyboard);
  }
  return true;
}

void CLoginWnd::OnSendCodeClick() {
  std::wstring message;
  const std::wstring phone = PhoneText();
  if (CheckPhoneNumber(message, phone) != 0) {
    Toast(message);
    return;
  }
  // Set before ShowCountdown, which works out the seconds left from this moment.
  _codeSent = Now();
  // Stays disabled until the countdown runs out or OnGetPhoneVerCodeFailed ends it early.
  if (_btnSendCode) _btnSendCode->SetEnabled(false);
  ShowCountdown();
  // ShowCountdown sets the timer itself only when some time has passed, so the first tick is
  // ordered here.
  SetTimer(kCountdownTimer, kCountdownMs);
  AccountLogic().GetPhoneVerCode(WideToUtf8(phone), "");
  _pm.Navigator().HandKeysTo(_editCode, false);
}

void CLoginWnd::OnLoginClick() {
  std::wstring message;
  const std::wstring phone = PhoneText();
  if (CheckPhoneNumber(message, phone) != 0) {
    Toast(message);
    return;
  }
  // The code row is read whichever option is selected: there is no password login.
  const std::wstring code = _editCode ? std::wstring(_editCode->GetText()) : std::wstring();
  message = CheckVerCode(code);
  if (!message.empty()) {
    Toast(message);
    return;
  }
  // The notice stays until OnLoginResult takes it down, whether the login worked or not.
  ShowBusyToast(L"正在登录...", kToastInset);
  AccountLogic().UserLoginByPhoneAndCode(WideToUtf8(phone), WideToUtf8(code), "");
}

void CLoginWnd::OnWechatClick() {
  if (g_qrMovedToOwnWindow) {
    // A new code is requested and the window opens with empty strings, unlike in HandOverQr, which
    // passes on the page and state it already has.
    AccountLogic().GetWeChatQrCode("");
    UIMgr::Instance().ShowWexinLoginWnd(GetHWND(), "", "");
    return;
  }
  // OnPhoneClick stopped the polling but kept the state, so one request is enough to start the
  // chain again.
  if (!_qrState.empty()) RequestScanStatus();
  if (_tabOper) _tabOper->SelectItem(kQrTab);
  ShowIfPresent(_btnWechat, false);
  ShowIfPresent(_btnQQ, true);
  ShowIfPresent(_btnPhone, true);
}

void CLoginWnd::OnQQClick() {
  DisarmPoll();
  AccountLogic().GetQQLoginUrl("");
  UIMgr::Instance().ShowQQLoginWnd(GetHWND(), "", "");
  // The WeChat polls stopped while the QQ window was open; they resume here.
  if (!_qrState.empty() && GetHWND()) RequestScanStatus();
}

void CLoginWnd::OnPhoneClick() {
  // The code is out of sight on this tab, so nobody can be scanning it from here and the pending
  // poll is dropped.
  DisarmPoll();
  if (_tabOper) _tabOper->SelectItem(kPhoneTab);
  ShowIfPresent(_btnWechat, true);
  ShowIfPresent(_btnQQ, true);
  ShowIfPresent(_btnPhone, false);
}

// Used as a single shot: OnTimer disarms it before it asks, and the answer in
// OnGetThirdPartLoginStatu arms it again. The next request thus goes out 2000 ms after an answer,
// however slow the service is, and not at a fixed beat.
void CLoginWnd::ArmPoll() { _pollArmed = SetTimer(kScanPollTimer, kScanPollMs); }

void CLoginWnd::DisarmPoll() {
  KillTimer(kScanPollTimer);
  _pollArmed = false;
}

void CLoginWnd::RequestScanStatus() { AccountLogic().GetWeChatQrCodeScanStatu(_qrState, ""); }

void CLoginWnd::OnGetPhoneVerCodeFailed(const std::wstring& errorText) {
  // The wait is cut short, so that the user can ask for another code at once.
  KillTimer(kCountdownTimer);
  _countdown = 0;
  if (_btnSendCode) {
    _btnSendCode->SetEnabled(true);
    _btnSendCode->SetText(kSendCodeText);
  }
  Toast(errorText);
}

void CLoginWnd::OnLoginResult(const std::wstring& errorText, bool success) {
  HideBusyToast();
  if (success) {
    ClosePopup(1);
    return;
  }
  Toast(errorText);
}

void CLoginWnd::OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) {
  if (g_qrMovedToOwnWindow || !msg) return;
  if (!msg->isSuccess || msg->url.empty()) {
    Toast(L"打开微信扫码登录页面失败!");
    // No code will come: the panel says so instead of loading for good.
    if (_qrLabel) _qrLabel->SetText(L"打开微信扫码登录页面失败!");
    return;
  }
  // A new page comes with a new state, so its first picture has to start the polling afresh.
  _pollingStarted = false;
  _qrPageUrl = msg->url;
  _qrState = msg->state;
  if (_browser) _browser->LoadUrl(L"", Utf8ToWide(_qrPageUrl));
  // ShowQrPicture stops this timer; if 10000 ms pass first, HandOverQr runs.
  SetTimer(kQrHandOverTimer, kQrHandOverMs);
}

void CLoginWnd::ShowQrPicture(const std::string& body) {
  // The picture has come, so the hand-over is off, even when the skin has no label to show it.
  KillTimer(kQrHandOverTimer);
  if (!_qrLabel) return;
  // Each picture is written to the same path. The label lets go of the old image and RemoveImage
  // drops the loaded copy before the path is set again; otherwise the previous code could stay on
  // show.
  _qrLabel->SetBkImage(L"");
  const std::wstring path = GetStoreTempDir() + kQrPictureName;
  if (!WriteRunFile(path, body)) {
    LOG_ERROR(L"the WeChat QR picture could not be written to %ls", path.c_str());
  }
  _pm.RemoveImage(path.c_str());
  _qrLabel->SetBkImage(path.c_str());
  // The loading notice would be drawn over the code.
  _qrLabel->SetText(L"");
  // A further picture from the same page replaces the one shown but starts no second chain of
  // requests.
  if (!_pollingStarted) {
    RequestScanStatus();
    _pollingStarted = true;
  }
}

void CLoginWnd::OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) {
  // A success logs the user in through the logic; the login result closes the window.
  if (g_qrMovedToOwnWindow || !msg || msg->isSuccess) return;
  // Leaving the timer unarmed ends the chain; OnWechatClick picks it up when the user returns to
  // the QR tab.
  if (_qrState.empty() || !_tabOper || _tabOper->GetCurSel() != kQrTab) return;
  // While the QQ window is open the chain rests too, and OnQQClick resumes it afterwards.
  if (UIMgr::Instance().GetQQLoginWnd()) return;
  ArmPoll();
}

// The seconds left count the clock from the sending, not the ticks: a busy machine delivers
// ticks late, and a tick that comes early must not show a second too many.
void CLoginWnd::ShowCountdown() {
  const auto passed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Now() - _codeSent).count();
  // After 2500 ms, 2 whole seconds have gone and 58 are shown. From 60000 ms on the result is 0 or
  // less and the button comes back. A negative time counts as none.
  _countdown = kCountdownSeconds - static_cast<int>(std::max<long long>(passed, 0) / 1000);
  if (_countdown >= 1) {
    if (_btnSendCode) _btnSendCode->SetText(CountdownText(_countdown).c_str());
    // The next tick where the next second begins.
    if (passed > 0) SetTimer(kCountdownTimer, static_cast<UINT>(1000 - passed % 1000));
    return;
  }
  KillTimer(kCountdownTimer);
  _countdown = 0;
  if (_btnSendCode) {
    _btnSendCode->SetEnabled(true);
    _btnSendCode->SetText(kSendCodeText);
  }
}

void CLoginWnd::HandOverQr() {
  // Set first, because from here on late answers about the QR page or its scan are ignored by this
  // window.
  g_qrMovedToOwnWindow = true;
  OnPhoneClick();
  LOG_INFO(L"no WeChat QR picture in time: the separate WeChat window takes over");
  UIMgr::Instance().ShowWexinLoginWnd(GetHWND(), _qrPageUrl, _qrState);
}

LRESULT CLoginWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  switch (wParam) {
    case kCountdownTimer:
      handled = true;
      ShowCountdown();
      return 0;
    case kScanPollTimer:
      handled = true;
      // Stopped before the request, so the timer does not fire again while the answer is on its
      // way.
      DisarmPoll();
      RequestScanStatus();
      return 0;
    case kQrHandOverTimer:
      handled = true;
      // The timer would repeat, so it is stopped before the other window opens.
      KillTimer(kQrHandOverTimer);
      HandOverQr();
      return 0;
    default:
      return BasePopWnd::OnTimer(uMsg, wParam, lParam, handled);
  }
}
