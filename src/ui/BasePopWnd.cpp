#include "ui/BasePopWnd.h"

#include <QEventLoop>
#include <QWidget>

#include "duilib/UIControl.h"
#include "duilib/UITypeAhead.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

// A pop-up closes on Escape as its close button closes it, and opens with the keys inside.
BasePopWnd::BasePopWnd() {
  _escapeButton = L"btn_close";
  _focusOnOpen = true;
}

BasePopWnd::~BasePopWnd() {
  if (_cefLoop) _cefLoop->exit(0);
}

bool BasePopWnd::CreateOver(HWND parent) {
  if (!parent) {
    std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd();
    if (main) parent = main->GetHWND();
  }
  return Create(parent);
}

void BasePopWnd::ShowPopupCentered(HWND parent, int mode) {
  _showMode = mode;
  if (!CreateOver(parent)) return;
  CenterWindow();
  ShowWindow(true, true);
  RunPopup();
}

void BasePopWnd::ShowPopupAt(int x, int y, HWND parent, int mode) {
  if (x < 0 || y < 0) {
    ShowPopupCentered(parent, mode);
    return;
  }
  _showMode = mode;
  if (!CreateOver(parent)) return;
  MoveWindow(x, y, -1, -1, true, false);
  ShowWindow(true, true);
  RunPopup();
}

void BasePopWnd::ShowPopup(int x, int y, int width, int height, HWND parent, int mode) {
  _showMode = mode;
  if (!CreateOver(parent)) return;
  const bool move = x >= 0 && y >= 0;
  const bool size = width >= 0 && height >= 0;
  MoveWindow(x, y, width, height, move, size);
  if (!move) CenterWindow();
  ShowWindow(true, true);
  RunPopup();
}

void BasePopWnd::ClosePopup(UINT result) {
  if (_isBrowserHost) {
    // No own loop re-enables the owner of a browser host.
    EnableWindow(GetOwner(), true);
    SetFocus(GetOwner());
  }
  // Keys typed after the one that closes it (a choice's Return) are for the window it goes
  // back to, not for it while its close waits its turn.
  if (_inModalLoop) HoldKeysForWhatOpens();
  _isClosing = true;
  Close(result);
}

bool BasePopWnd::OnCloseButton(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (msg && msg->sType == DUI_MSGTYPE_CLICK) ClosePopup(1);
  return true;
}

void BasePopWnd::BindCloseButton() {
  if (CControlUI* button = _pm.FindControl(L"btn_close")) {
    button->OnNotify += MakeDelegate(this, &BasePopWnd::OnCloseButton);
  }
}

void BasePopWnd::InitWindow() {
  BaseWnd::InitWindow();
  BindCloseButton();
}

void BasePopWnd::RunPopup() {
  UIMgr& mgr = UIMgr::Instance();
  if (_isBrowserHost) {
    mgr.AddBrowserHostWnd(this);
    RunCefLoop();
    mgr.RemoveBrowserHostWnd(this);
  } else {
    mgr.AddPopWndMgr(this);
    ShowModal();
    mgr.RemoveWnd(this);
  }
}

void BasePopWnd::ApplyShowMode() {
  if (_showMode == 2 || _showMode == 6) {
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  } else if (_showMode == 3) {
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
}

UINT BasePopWnd::ShowModal() {
  if (!GetHWND()) return 0;
  const HWND owner = GetOwner();
  ShowWindow(true, true);
  ApplyShowMode();
  EnableWindow(owner, false);
  _inModalLoop = true;
  _modalResult = 0;
  bool quit = false;
  int quitCode = 0;
  const UINT result = RunModalLoop(quit, quitCode);
  _inModalLoop = false;
  _modalResult = result;
  EnableWindow(owner, true);
  SetFocus(owner);
  // A quit seen here belongs to the loops outside as well.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

void BasePopWnd::RunCefLoop() {
  if (!GetHWND()) return;
  const HWND owner = GetOwner();
  ShowWindow(true, true);
  ApplyShowMode();
  EnableWindow(owner, false);
  // The browser engine runs on Qt's own loop, so a nested QEventLoop is its message loop too.
  QEventLoop loop;
  _cefLoop = &loop;
  loop.exec();
  _cefLoop = nullptr;
  // A browser host closed by the window manager or the system menu (not by ClosePopup) would
  // otherwise leave its owner disabled.
  EnableWindow(owner, true);
}

LRESULT BasePopWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_CLOSE && _inModalLoop) {
    // Activation goes back to the owner before the pop-up disappears. The keys typed meanwhile
    // are the owner's once the window manager has given it them.
    EnableWindow(GetOwner(), true);
    SetFocus(GetOwner());
    HoldKeysFor(GetOwner());
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT BasePopWnd::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
  if (_isBrowserHost && _cefLoop) _cefLoop->exit(0);
  handled = false;
  return 0;
}
