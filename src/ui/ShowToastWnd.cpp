#include "ui/ShowToastWnd.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <set>

#include "duilib/UIRender.h"
#include "duilib/UIText.h"

using namespace DuiLib;

namespace {

// Room a toast leaves on each side of its screen's work area, however long its text.
constexpr int kScreenMargin = 20;

std::set<const CShowToastWnd*>& LiveToasts() {
  static std::set<const CShowToastWnd*> toasts;
  return toasts;
}

// A window raised from its own making (a result editor whose file is gone) is placed only after
// that: a toast placed then would stand where the window stood before, on a screen corner.
bool BeingMade(const QWidget* window) {
  return !window->isVisible() && !window->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Calls back once the window's first show is over: the toast then goes where the window was
// placed and, on a screen without a window manager, is mapped after it and so stands above it.
class OwnerShowWatch : public QObject {
 public:
  OwnerShowWatch(QWidget* window, std::function<void()> shown) : _shown(std::move(shown)) {
    window->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !_posted) {
      _posted = true;
      watched->removeEventFilter(this);
      QMetaObject::invokeMethod(
          this, [this] { _shown(); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> _shown;
  bool _posted = false;
};

}  // namespace

CShowToastWnd::CShowToastWnd() {
  SetClassAndTitle(L"ShowToastWndClass007", L"ShowToastWnd007");
  _skinPath = L"ShowToastWnd/ShowToastWnd.xml";
  _shadowEnabled = false;
  // A tool window that never takes the focus: it stays over its owner without a taskbar entry.
  _exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  OwnsItself();
  LiveToasts().insert(this);
}

CShowToastWnd::~CShowToastWnd() {
  if (BaseWnd* owner = BaseWnd::FromWindowId(_ownerWndId)) owner->OnToastGone(this);
  LiveToasts().erase(this);
}

bool CShowToastWnd::IsOver(HWND owner) const {
  return owner ? _ownerHost.data() == owner : !_hasOwner;
}

bool CShowToastWnd::IsLiveToast(const CShowToastWnd* toast) {
  return toast && LiveToasts().count(toast) != 0;
}

void CShowToastWnd::Setup(const std::wstring& text, const std::string& tag, int duration,
                          int leftInset, int kind) {
  _text = CPaintManagerUI::ReplaceProductName(text);
  _tag = tag;
  _duration = duration;
  _leftInset = leftInset;
  _kind = kind;
  _x = -1;
  _y = -1;
  _topInset = 0;
}

CShowToastWnd* CShowToastWnd::Raise(HWND owner, const std::wstring& text, const std::string& tag,
                                    int duration, int leftInset, int kind, BaseWnd* ownerWnd) {
  auto* toast = new CShowToastWnd();
  toast->Setup(text, tag, duration, leftInset, kind);
  toast->SetOwnerWnd(ownerWnd);
  return Show(owner, toast);
}

CShowToastWnd* CShowToastWnd::Show(HWND owner, CShowToastWnd* toast) {
  if (!toast) return nullptr;
  const std::set<const CShowToastWnd*> others = LiveToasts();
  for (const CShowToastWnd* other : others) {
    if (other == toast || !IsLiveToast(other)) continue;
    auto* wnd = const_cast<CShowToastWnd*>(other);
    if (wnd->IsOver(owner) && wnd->GetHWND() && !wnd->IsClosing()) wnd->CloseWindow(1);
  }
  toast->_ownerHost = owner;
  toast->_hasOwner = owner != nullptr;
  if (!toast->Create(owner, 0, 0)) {
    // A skin that fails destroys the window, and with it the toast; one never made is ours.
    if (IsLiveToast(toast)) delete toast;
    return nullptr;
  }
  if (owner && BeingMade(owner->window())) {
    toast->_ownerShowWatch =
        std::make_unique<OwnerShowWatch>(owner->window(), [toast] { toast->ShowOverOwner(); });
    return toast;
  }
  toast->ShowWindow(true, false);
  return toast;
}

void CShowToastWnd::ShowOverOwner() {
  if (!GetHWND() || IsClosing()) return;
  SetTipText(_text);
  ShowWindow(true, false);
}

CShowToastWnd* CShowToastWnd::FindOn(HWND owner) {
  for (const CShowToastWnd* toast : LiveToasts()) {
    if (toast->GetHWND() && toast->IsOver(owner) && !toast->IsClosing()) {
      return const_cast<CShowToastWnd*>(toast);
    }
  }
  return nullptr;
}

POINT CShowToastWnd::Place(const RECT& owner, int leftInset, int topInset, SIZE size) {
  const int x = owner.left + leftInset + (owner.Width() - leftInset - size.cx) / 2;
  const int y = owner.top + topInset + (owner.Height() - topInset - size.cy) / 2;
  return {x, y};
}

POINT CShowToastWnd::KeepOnScreen(POINT at, SIZE size, const RECT& owner, const RECT& work) {
  if (owner.right <= work.right) at.x = std::min<int>(at.x, work.right - size.cx);
  if (owner.left >= work.left) at.x = std::max<int>(at.x, work.left);
  if (owner.bottom <= work.bottom) at.y = std::min<int>(at.y, work.bottom - size.cy);
  if (owner.top >= work.top) at.y = std::max<int>(at.y, work.top);
  return at;
}

void CShowToastWnd::InitWindow() {
  BaseWnd::InitWindow();
  SetTipText(_text);
  if (_duration > 0) SetTimer(kCloseTimer, static_cast<UINT>(_duration));
}

std::wstring CShowToastWnd::OneLine(const std::wstring& text) {
  std::wstring line;
  line.reserve(text.size());
  bool blank = false;
  for (const wchar_t c : text) {
    if (c == L'\r' || c == L'\n' || c == L'\t' || c == L'\v' || c == L'\f') {
      blank = true;
      continue;
    }
    if (blank && !line.empty() && line.back() != L' ') line += L' ';
    blank = false;
    line += c;
  }
  return line;
}

void CShowToastWnd::SetTipText(const std::wstring& text) {
  _text = text;
  auto* tip = dynamic_cast<CLabelUI*>(_pm.FindControl(L"txt_tip"));
  if (!tip) return;
  // A notice is one line, and a service's error text may hold line breaks of its own.
  const std::wstring shown = OneLine(text);
  SIZE size = CRenderEngine::GetTextSize(&_pm, shown, tip->GetFont(), DT_SINGLELINE, 0,
                                         tip->IsShowHtml(), tip->IsShowHtml());
  CControlUI* mark = nullptr;
  if (_kind == kKindBusy) {
    mark = _pm.FindControl(L"gif_dealing");
  } else if (_kind == kKindMute) {
    mark = _pm.FindControl(L"ctrl_icon");
  }
  const int frame = mark ? 70 : 40;
  const HWND owner = _ownerHost.data();
  const bool hasOwner = owner && IsWindow(owner);
  // However long the text (a service's message reaches here as it came), the toast stays
  // inside the work area of its screen; what does not fit ends in an ellipsis.
  RECT monitor{};
  RECT work{};
  bool primary = false;
  const bool hasWork = GetMonitorRects(hasOwner ? owner : GetHWND(), monitor, work, primary);
  if (hasWork) {
    const int widest = std::max(0, static_cast<int>(work.Width()) - 2 * kScreenMargin - frame);
    if (size.cx > widest) {
      size.cx = widest;
      tip->SetAttribute(L"endellipsis", L"true");
    }
  }
  tip->SetFixedHeight(size.cy);
  tip->SetFixedWidth(size.cx);
  tip->SetText(shown.c_str());
  const SIZE toast{size.cx + frame, size.cy + 20};
  if (mark) {
    if (_kind == kKindMute) mark->SetBkImage(L"ShowToastWnd/quiet.png");
    RECT padding = mark->GetPadding();
    padding.top = (toast.cy - 20) / 2;
    mark->SetPadding(padding);
    mark->SetVisible(true);
    if (CControlUI* space = _pm.FindControl(L"ctrl_sapce")) space->SetVisible(true);
  }
  if (!hasOwner) {
    MoveWindow(0, 0, toast.cx, toast.cy, false, true);
    CenterWindow();
    return;
  }
  CWindowWnd* ownerWnd = CWindowWnd::FromHWND(owner);
  if (!ownerWnd) return;
  const RECT ownerRect = ownerWnd->GetWindowRect();
  POINT at = Place(ownerRect, _leftInset, _topInset, toast);
  if (hasWork) at = KeepOnScreen(at, toast, ownerRect, work);
  MoveWindow(at.x, at.y, toast.cx, toast.cy, true, true);
}

LRESULT CShowToastWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_TIMER && wParam == kCloseTimer) {
    KillTimer(kCloseTimer);
    CloseWindow(1);
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

void CShowToastWnd::OnFinalMessage(HWND) { delete this; }
