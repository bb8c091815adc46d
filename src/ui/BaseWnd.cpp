#include "ui/BaseWnd.h"

#include <QWidget>

#include <set>

#include "base/Logger.h"
#include "duilib/UIButton.h"
#include "duilib/UIControl.h"
#include "duilib/UIDlgBuilder.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/ShowToastWnd.h"

using namespace DuiLib;

namespace {

// The records below are never destroyed: a window may end after the static objects have gone
// (one held by another static object, at exit()), and its destructor still updates them.
std::set<const BaseWnd*>& LiveObjects() {
  static auto* objects = new std::set<const BaseWnd*>();
  return *objects;
}

// By window number: an address may come back for a later window that is held by others.
std::set<std::uint64_t>& SelfOwned() {
  static auto* ids = new std::set<std::uint64_t>();
  return *ids;
}

std::map<std::uint64_t, BaseWnd*>& WindowsById() {
  static auto* windows = new std::map<std::uint64_t, BaseWnd*>();
  return *windows;
}

std::uint64_t g_lastWindowId = 0;

}  // namespace

BaseWnd::BaseWnd() : _windowId(++g_lastWindowId) {
  LiveObjects().insert(this);
  WindowsById().emplace(_windowId, this);
}

BaseWnd::~BaseWnd() {
  // A busy toast has no timer: it must not outlive the window it stands over.
  if (_toast) {
    CShowToastWnd* toast = _toast;
    _toast = nullptr;
    toast->DestroyWindow();
  }
  LiveObjects().erase(this);
  WindowsById().erase(_windowId);
  SelfOwned().erase(_windowId);
}

void BaseWnd::ShowToast(const std::wstring& text, int kind, const std::string& tag, int duration,
                        int leftInset, bool keepOwnerEnabled) {
  if (!keepOwnerEnabled) EnableWindow(GetHWND(), false);
  _toast = CShowToastWnd::Raise(GetHWND(), text, tag, duration, leftInset, kind, this);
}

void BaseWnd::ShowBusyToast(const std::wstring& text, int leftInset) {
  ShowToast(text, CShowToastWnd::kKindBusy, "", -1, leftInset, false);
}

void BaseWnd::HideBusyToast() {
  CloseToast();
  EnableWindow(GetHWND(), true);
}

void BaseWnd::ShowMuteToast(int leftInset) {
  ShowToast(L"您的系统已静音！", CShowToastWnd::kKindMute, "", 3000, leftInset, true);
}

void BaseWnd::CloseToast() {
  if (_toast && !_toast->IsClosing()) _toast->CloseWindow(1);
}

void BaseWnd::OnToastGone(const CShowToastWnd* toast) {
  if (_toast == toast) _toast = nullptr;
}

bool BaseWnd::IsLiveObject(const BaseWnd* wnd) { return wnd && LiveObjects().count(wnd) != 0; }

BaseWnd* BaseWnd::FromWindowId(std::uint64_t id) {
  const auto it = WindowsById().find(id);
  return it == WindowsById().end() ? nullptr : it->second;
}

void BaseWnd::OwnsItself() { SelfOwned().insert(_windowId); }

void BaseWnd::DestroySelfOwned() {
  const std::set<std::uint64_t> ids = SelfOwned();
  for (std::uint64_t id : ids) {
    // One destroyed earlier in this walk may have taken others with it; one whose window is
    // not made yet still belongs to the code making it.
    BaseWnd* wnd = FromWindowId(id);
    if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
  }
}

void BaseWnd::SetClassAndTitle(const std::wstring& className, const std::wstring& title) {
  _title = CPaintManagerUI::ReplaceProductName(title);
  _className = className;
}

void BaseWnd::AddMessageHook(const void* key, MessageHook hook) {
  if (!key) return;
  _hooks.emplace(reinterpret_cast<std::uintptr_t>(key), std::move(hook));
}

bool BaseWnd::Create(HWND parent, int x, int y) {
  _isCreated = true;
  // Nothing after the call: a window that deletes itself is gone when its skin fails.
  return CWindowWnd::Create(parent, _title.c_str(), _style, _exStyle, x, y, 0, 0) != nullptr;
}

void BaseWnd::CloseWindow(UINT result) {
  _isClosing = true;
  Close(result);
}

void BaseWnd::BringToFront() {
  if (!_isCreated || _isClosing || !GetHWND()) return;
  PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  SetForegroundWindow(GetHWND());
}

LRESULT BaseWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Hooks see every message first and cannot stop it. A hook may add hooks: walk a copy.
  if (!_hooks.empty()) {
    const auto hooks = _hooks;
    for (const auto& [key, hook] : hooks) {
      if (hook) hook(GetHWND(), uMsg, wParam, lParam);
    }
  }
  bool handled = true;
  LRESULT result = 0;
  switch (uMsg) {
    case WM_CREATE:
      result = OnCreate(uMsg, wParam, lParam, handled);
      break;
    case WM_SIZE:
      result = OnSize(uMsg, wParam, lParam, handled);
      break;
    case WM_PAINT:
      result = OnPaint(uMsg, wParam, lParam, handled);
      break;
    case WM_CLOSE:
      result = OnClose(uMsg, wParam, lParam, handled);
      break;
    case WM_GETMINMAXINFO:
      result = OnGetMinMaxInfo(uMsg, wParam, lParam, handled);
      break;
    case WM_NCCALCSIZE:
      result = OnNcCalcSize(uMsg, wParam, lParam, handled);
      break;
    case WM_NCHITTEST:
      result = OnNcHitTest(uMsg, wParam, lParam, handled);
      break;
    case WM_NCPAINT:
      result = OnNcPaint(uMsg, wParam, lParam, handled);
      break;
    case WM_NCACTIVATE:
      result = OnNcActivate(uMsg, wParam, lParam, handled);
      break;
    case WM_SYSCOMMAND:
      result = OnSysCommand(uMsg, wParam, lParam, handled);
      break;
    case WM_TIMER:
      result = OnTimer(uMsg, wParam, lParam, handled);
      break;
    case WM_KEYDOWN:
      handled = PressKeyButton(wParam, lParam);
      break;
    case WM_SHOWWINDOW:
      // Laid out by now at its shown size: the first stop is known.
      if (wParam && _focusOnOpen && !_openFocused) {
        _openFocused = true;
        _pm.Navigator().FocusInitial(_defaultButton.c_str());
      }
      handled = false;
      break;
    case WM_DROPFILES: {
      const std::vector<std::wstring>& files = DragQueryFiles(wParam);
      bool dropHandled = true;
      if (!files.empty()) result = OnDropFiles(files, dropHandled);
      handled = true;
      break;
    }
    default:
      handled = false;
  }
  if (handled) return result;
  LRESULT pmResult = 0;
  if (_pm.GetPaintWindow() && _pm.MessageHandler(uMsg, wParam, lParam, pmResult)) {
    return pmResult;
  }
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

namespace {

bool ClickButton(CPaintManagerUI& pm, const std::wstring& name) {
  if (name.empty()) return false;
  auto* button = static_cast<CButtonUI*>(pm.FindControl(name.c_str()));
  if (!button || !button->GetInterface(L"Button")) return false;
  return button->Activate();
}

}  // namespace

bool BaseWnd::PressKeyButton(WPARAM key, LPARAM flags) {
  if (key != VK_ESCAPE && key != VK_RETURN) return false;
  // A held key repeats: one press, one answer, not the dialog under it too.
  if (flags & (1 << 30)) return key == VK_ESCAPE;
  if (_isClosing) return false;
  if (key == VK_ESCAPE) return OnEscape();
  CControlUI* focus = _pm.GetFocus();
  if (focus && focus->GetInterface(L"Button") && !focus->GetInterface(L"Option")) return false;
  // A control with keys of its own (a text's links) answers Return itself.
  if (focus && focus->IsKeyboardStop()) return false;
  return ClickButton(_pm, _defaultButton);
}

bool BaseWnd::OnEscape() { return ClickButton(_pm, _escapeButton); }

LRESULT BaseWnd::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  SetStyle(GetStyle() & ~WS_CAPTION);
  SetIcon(107);
  _pm.Init(GetHWND());
  CDialogBuilder builder;
  CControlUI* root =
      builder.Create(_skinPath.c_str(), nullptr, CustomCtrlBuildCallback::Instance(), &_pm);
  if (!root) {
    LOG_ERROR(L"\n%ls窗口创建失败", _className.c_str());
    return -1;
  }
  _pm.AttachDialog(root);
  const SIZE minInfo = _pm.GetMinInfo();
  if (minInfo.cx > 0 || minInfo.cy > 0) GetHWND()->setMinimumSize(minInfo.cx, minInfo.cy);
  InitWindow();
  DragAcceptFiles(true);
  return 0;
}

LRESULT BaseWnd::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT BaseWnd::OnTimer(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

LRESULT BaseWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  if ((wParam & 0xFFF0) == SC_CLOSE && IsCloseSwallowed()) return 0;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

int BaseWnd::NcHitTest(POINT pt, const RECT& client, const RECT& sizeBox, const RECT& caption,
                       bool zoomed, const wchar_t* classUnderPoint) {
  if (!zoomed) {
    if (pt.y < client.top + sizeBox.top) {
      if (pt.x < client.left + sizeBox.left) return HTTOPLEFT;
      if (pt.x > client.right - sizeBox.right) return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y > client.bottom - sizeBox.bottom) {
      if (pt.x < client.left + sizeBox.left) return HTBOTTOMLEFT;
      if (pt.x > client.right - sizeBox.right) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (pt.x < client.left + sizeBox.left) return HTLEFT;
    if (pt.x > client.right - sizeBox.right) return HTRIGHT;
  }
  const bool inCaption = pt.x >= client.left + caption.left &&
                         pt.x < client.right - caption.right && pt.y >= caption.top &&
                         pt.y < caption.bottom;
  if (!inCaption) return HTCLIENT;
  if (!classUnderPoint) return HTCLIENT;
  const std::wstring cls = classUnderPoint;
  if (cls == L"ButtonUI" || cls == L"OptionUI" || cls == L"EditUI") return HTCLIENT;
  return HTCAPTION;
}

LRESULT BaseWnd::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool& handled) {
  handled = true;
  if (!GetHWND()) return HTCLIENT;
  const QPoint local = GetHWND()->mapFromGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
  const POINT pt{local.x(), local.y()};
  CControlUI* control = _pm.FindControl(pt);
  return NcHitTest(pt, GetClientRect(), _pm.GetSizeBox(), _pm.GetCaptionRect(), IsZoomed(),
                   control ? control->GetClass() : nullptr);
}

LRESULT BaseWnd::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (IsIconic()) {
    handled = false;
    return 0;
  }
  handled = true;
  return wParam == 0 ? TRUE : FALSE;
}

void BaseWnd::FillMinMaxInfo(const RECT& monitor, const RECT& work, SIZE minInfo, MINMAXINFO& mmi) {
  // Positions are relative to the monitor, so a work area that does not start at the
  // monitor's corner (a panel at the top or left) keeps its offset on every monitor.
  mmi.ptMaxPosition = {work.left - monitor.left, work.top - monitor.top};
  mmi.ptMaxSize = {work.Width(), work.Height()};
  mmi.ptMaxTrackSize = {work.Width(), work.Height()};
  mmi.ptMinTrackSize = {minInfo.cx, minInfo.cy};
}

LRESULT BaseWnd::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& handled) {
  handled = false;
  auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
  RECT monitor;
  RECT work;
  bool primary = true;
  if (mmi && GetMonitorRects(GetHWND(), monitor, work, primary)) {
    FillMinMaxInfo(monitor, work, _pm.GetMinInfo(), *mmi);
  }
  return 0;
}

LRESULT BaseWnd::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled) {
  handled = false;
  // Only the message says what happened: a minimise the window manager never carried out (or
  // no window manager at all) leaves the window counted as minimised while it is sized, and
  // the shape must follow every real size.
  const SIZE round = _pm.GetRoundCorner();
  if (wParam != SIZE_MINIMIZED && (round.cx != 0 || round.cy != 0)) {
    SetRoundRegion(round.cx, round.cy);
  }
  return 0;
}

LRESULT BaseWnd::OnNcCalcSize(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  return 0;
}

LRESULT BaseWnd::OnNcPaint(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  return 0;
}

LRESULT BaseWnd::OnPaint(UINT, WPARAM, LPARAM, bool& handled) {
  if (_shadowEnabled && (!IsIconic() || IsWindowVisible())) _shadow.SetPrepared(true);
  handled = false;
  return 0;
}

LRESULT BaseWnd::OnDropFiles(const std::vector<std::wstring>&, bool&) { return 0; }

void BaseWnd::InitWindow() {
  if (!_shadowEnabled) return;
  _shadow.SetBkImage(L"file='Public/aero.png' corner='30,30,30,30'");
  _shadow.SetBorder(10);
  _shadow.Create(GetHWND(), &_pm);
}
