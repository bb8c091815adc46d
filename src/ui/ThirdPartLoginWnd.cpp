#include "ui/ThirdPartLoginWnd.h"

#include "Task/UserMgrMsg.h"
#include "base/Encoding.h"
#include "duilib/UIControl.h"
#include "duilib/UIDelegate.h"
#include "ui/IBrowserControl.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

CThirdPartLoginWnd::CThirdPartLoginWnd() {
  _style = 0x90CF0000;
  _isBrowserHost = true;
  // The page in the browser takes the keys, not a control of the frame around it.
  _focusOnOpen = false;
  _showMode = 1;
}

CThirdPartLoginWnd::~CThirdPartLoginWnd() { CloseBrowser(); }

void CThirdPartLoginWnd::SetLoginPage(const std::string& url, const std::string& scene) {
  _url = url;
  _scene = scene;
}

void CThirdPartLoginWnd::CloseBrowser() {
  if (!_browser) return;
  IBrowserControl* browser = _browser;
  _browser = nullptr;
  browser->Owner() = {};
  browser->CloseBrowser();
}

void CThirdPartLoginWnd::InitWindow() {
  BasePopWnd::InitWindow();
  for (const wchar_t* name : {L"btn_min", L"btn_max", L"btn_restore"}) {
    if (CControlUI* button = _pm.FindControl(name)) {
      button->OnNotify += MakeDelegate(this, &CThirdPartLoginWnd::OnButtonNotify);
    }
  }
  _btnMax = _pm.FindControl(L"btn_max");
  _btnRestore = _pm.FindControl(L"btn_restore");
  _browser = dynamic_cast<IBrowserControl*>(_pm.FindControl(L"cef_browser_web"));
  if (_browser) {
    IBrowserControl::OwnerSettings& owner = _browser->Owner();
    owner = {};
    // The forwarder asks the window manager, so a load that ends after the window has gone
    // reaches nobody.
    auto* self = this;
    owner.onLoadEnd = [self](const std::wstring& url, int httpStatus) {
      if (const auto wnd = self->OpenWindowOfKind()) wnd->OnBrowserLoadEnd(url, httpStatus);
    };
    owner.contextMenuDisabled = true;
    owner.navigationBlocked = false;
  }
  if (!_url.empty() && !_scene.empty()) {
    if (_browser) _browser->Navigate(Utf8ToWide(_url));
    RequestStatus(_scene);
  }
}

void CThirdPartLoginWnd::OnBrowserLoadEnd(const std::wstring&, int) {}

bool CThirdPartLoginWnd::OnButtonNotify(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK) return true;
  const std::wstring name = msg->pSender->GetName().GetData();
  if (name == L"btn_min") {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
  } else if (name == L"btn_max") {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
  } else if (name == L"btn_restore") {
    SendMessage(WM_SYSCOMMAND, SC_RESTORE);
  }
  return true;
}

bool CThirdPartLoginWnd::OnCloseButton(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK) return true;
  CloseBrowser();
  ClosePopup(1);
  return true;
}

void CThirdPartLoginWnd::OnGetThirdPartLoginInfo(
    const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) {
  if (!msg) return;
  if (!msg->isSuccess || msg->url.empty()) {
    UIMgr::Instance().ShowToast(PageFailedText(), "", nullptr, 0);
    return;
  }
  if (_browser) _browser->Navigate(Utf8ToWide(msg->url));
  _url = msg->url;
  _scene = msg->state;
  RequestStatus(_scene);
}

void CThirdPartLoginWnd::OnGetThirdPartLoginStatu(
    const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) {
  if (!msg || _isClosing) return;
  if (msg->isSuccess) {
    ClosePopup(1);
    return;
  }
  // One timer: a result that comes while it is armed starts the 2 seconds again.
  _pollArmed = SetTimer(kPollTimer, kPollMs);
}

LRESULT CThirdPartLoginWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (wParam != kPollTimer) return BasePopWnd::OnTimer(uMsg, wParam, lParam, handled);
  handled = true;
  KillTimer(kPollTimer);
  _pollArmed = false;
  RequestStatus(_scene);
  return 0;
}

LRESULT CThirdPartLoginWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    SendMessage(WM_CLOSE);
    return 0;
  }
  const bool zoomedBefore = IsZoomed();
  const LRESULT result = BasePopWnd::OnSysCommand(uMsg, wParam, lParam, handled);
  if (zoomedBefore != IsZoomed()) {
    if (_btnMax) _btnMax->SetVisible(zoomedBefore);
    if (_btnRestore) _btnRestore->SetVisible(!zoomedBefore);
  }
  return result;
}
