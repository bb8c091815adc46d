#include "ui/ShowToastWnd.h"

#include <QWidget>

#include <set>

#include "duilib/UIRender.h"
#include "duilib/UIText.h"

using namespace DuiLib;

namespace {

std::set<const CShowToastWnd*>& LiveToasts() {
  static std::set<const CShowToastWnd*> toasts;
  return toasts;
}

}  // namespace

CShowToastWnd::CShowToastWnd() {
  SetClassAndTitle(L"ShowToastWndClass007", L"ShowToastWnd007");
  _skinPath = L"ShowToastWnd/ShowToastWnd.xml";
  _shadowEnabled = false;
  // A tool window that never takes the focus: it stays over its owner without a taskbar entry.
  _exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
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
  toast->ShowWindow(true, false);
  return toast;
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

void CShowToastWnd::InitWindow() {
  BaseWnd::InitWindow();
  SetTipText(_text);
  if (_duration > 0) SetTimer(kCloseTimer, static_cast<UINT>(_duration));
}

void CShowToastWnd::SetTipText(const std::wstring& text) {
  _text = text;
  auto* tip = dynamic_cast<CLabelUI*>(_pm.FindControl(L"txt_tip"));
  if (!tip) return;
  const SIZE size = CRenderEngine::GetTextSize(&_pm, text, tip->GetFont(), DT_SINGLELINE, 0,
                                               tip->IsShowHtml(), tip->IsShowHtml());
  tip->SetFixedHeight(size.cy);
  tip->SetFixedWidth(size.cx);
  tip->SetText(text.c_str());
  SIZE toast{size.cx + 40, size.cy + 20};
  const auto showMark = [&](CControlUI* mark) {
    RECT padding = mark->GetPadding();
    padding.top = (toast.cy - 20) / 2;
    mark->SetPadding(padding);
    mark->SetVisible(true);
    if (CControlUI* space = _pm.FindControl(L"ctrl_sapce")) space->SetVisible(true);
    toast.cx = size.cx + 70;
  };
  if (_kind == kKindBusy) {
    if (CControlUI* gif = _pm.FindControl(L"gif_dealing")) showMark(gif);
  } else if (_kind == kKindMute) {
    if (CControlUI* icon = _pm.FindControl(L"ctrl_icon")) {
      icon->SetBkImage(L"ShowToastWnd/quiet.png");
      showMark(icon);
    }
  }
  const HWND owner = _ownerHost.data();
  if (!owner || !IsWindow(owner)) {
    MoveWindow(0, 0, toast.cx, toast.cy, false, true);
    CenterWindow();
    return;
  }
  CWindowWnd* ownerWnd = CWindowWnd::FromHWND(owner);
  if (!ownerWnd) return;
  const POINT at = Place(ownerWnd->GetWindowRect(), _leftInset, _topInset, toast);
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
