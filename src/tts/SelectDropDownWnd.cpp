#include "tts/SelectDropDownWnd.h"

#include "base/Logger.h"
#include "duilib/UIButton.h"
#include "duilib/UIControl.h"
#include "duilib/UITypeAhead.h"

#include <QWidget>

using namespace DuiLib;

CSelectDropDownWnd::CSelectDropDownWnd(HWND parent, CControlUI* owner, const Settings& settings)
    : _parent(parent),
      _owner(std::make_shared<CControlUI*>(owner)),
      _buttonCount(settings.buttonCount) {
  _focusOnOpen = true;
  _shadowEnabled = false;
  _style = 0x96C80000;
  _exStyle = 0x20080;
  SetClassAndTitle(settings.className, settings.title);
  _skinPath = settings.skin;
  if (owner) {
    std::weak_ptr<CControlUI*> alive = _owner;
    owner->OnDestroy += [alive](void*) {
      if (auto o = alive.lock()) *o = nullptr;
      return true;
    };
  }
}

CSelectDropDownWnd::~CSelectDropDownWnd() = default;

bool CSelectDropDownWnd::Open(int x, int y) {
  // A skin that fails to build destroys the window inside Create; the object must outlive
  // that, so the final message leaves it to the caller while opening.
  _isOpening = true;
  const bool created = Create(_parent, x, y) && GetHWND();
  _isOpening = false;
  if (!created) {
    LOG_ERROR(L"%ls could not be built from %ls", _className.c_str(), _skinPath.c_str());
    HandBack(L"");
    return false;
  }
  SIZE size = _pm.GetInitSize();
  if (size.cx <= 0 || size.cy <= 0) size = {GetHWND()->width(), GetHWND()->height()};
  // A pop-up of the window system gets the clicks outside it, which hand back nothing.
  GetHWND()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  GetHWND()->setGeometry(x, y, size.cx, size.cy);
  SetForegroundWindow(GetHWND());
  ShowWindow(true, true);
  return true;
}

void CSelectDropDownWnd::InitWindow() {
  BaseWnd::InitWindow();
  if (CControlUI* owner = *_owner) owner->SetUserData(L"");
  for (int i = 1; i <= _buttonCount; ++i) {
    const std::wstring name = L"btn_" + std::to_wstring(i);
    if (CControlUI* button = _pm.FindControl(name.c_str())) {
      button->OnNotify += MakeDelegate(this, &CSelectDropDownWnd::OnButtonNotify);
    }
  }
}

bool CSelectDropDownWnd::OnButtonNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  // A click, or Return or space on the choice the keys stand on.
  if (!msg || !msg->pSender) return true;
  if (msg->sType != DUI_MSGTYPE_CLICK && msg->sType != DUI_MSGTYPE_ITEMACTIVATE) return true;
  HandBack(msg->pSender->GetUserData());
  return true;
}

void CSelectDropDownWnd::HandBack(const std::wstring& value) {
  // A click that lands while the focus loss is already closing the picker (or the other way
  // round) must not answer a second time.
  if (_isHandedBack) return;
  _isHandedBack = true;
  // The picker goes at once, as a menu does, rather than when its close comes a turn later:
  // the keys typed right after the choice are for the window behind it (the editor the choice
  // hands them to), and the picker, still up, would walk its choices with them.
  if (GetHWND() && GetHWND()->isVisible()) {
    HoldKeysForWhatOpens();
    ShowWindow(false);
  }
  if (CControlUI* owner = *_owner) {
    owner->SetUserData(value.c_str());
    CPaintManagerUI* pm = owner->GetManager() ? owner->GetManager() : &_pm;
    pm->SendNotify(owner, L"my_select", 0, 0, false);
  }
  if (!_isClosing && GetHWND()) CloseWindow(1);
}

bool CSelectDropDownWnd::OnEscape() {
  HandBack(L"");
  return true;
}

LRESULT CSelectDropDownWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_KILLFOCUS:
      HandBack(L"");
      return 0;
    case WM_SYSCOMMAND:
      // The window system closing the pop-up (an outside click, another application taking
      // over) is a focus loss too.
      if ((wParam & 0xFFF0) == SC_CLOSE && !_isHandedBack) {
        HandBack(L"");
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      // Nothing outside the picker drags or sizes it: such a press is a click elsewhere.
      if (!GetHWND()) return HTCLIENT;
      const QPoint local =
          GetHWND()->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      if (!GetHWND()->rect().contains(local)) return HTCLIENT;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      if (GetHWND() &&
          !GetHWND()->rect().contains(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))) {
        HandBack(L"");
        return 0;
      }
      break;
    default:
      break;
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

void CSelectDropDownWnd::OnFinalMessage(HWND) {
  if (!_isOpening) delete this;
}
