/*
 * Carries what menus share, from placing and opening to closing and deletion. CreateMenu makes the
 * window, turns it into a Qt pop-up, moves it into the work area and shows it; HandleMessage then
 * offers keys to the list and closes the menu when the focus goes. The object deletes itself after
 * its window has gone, so it must live on the heap and callers must not delete it.
 */
#include "ui/MenuWnd.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "duilib/UIMenu.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UIWindowHost.h"
#include "logic/MsgMgr.h"

namespace {

CMenuWnd::ReportSink& Sink() {
  static CMenuWnd::ReportSink sink;
  return sink;
}

}  // namespace

void CMenuWnd::SetReportSink(ReportSink sink) { Sink() = std::move(sink); }

void CMenuWnd::Report(uint32_t msgId, uintptr_t index) {
  // A sink replaces the message manager altogether and is called before Report returns.
  if (Sink()) {
    Sink()(msgId, index);
    return;
  }
  MsgMgr::Instance().PostParamMsg(msgId, index);
}

CMenuWnd::CMenuWnd() {
  _shadowEnabled = false;
  _style = 0x96C80000;
  _exStyle = 0x00020080;
}

CMenuWnd::~CMenuWnd() = default;

DuiLib::POINT CMenuWnd::Place(DuiLib::POINT pt, DuiLib::SIZE size, const DuiLib::RECT& work) {
  DuiLib::POINT at = pt;
  // A menu that would cross an edge flips to the other side of the point: with a bottom of 1080, a
  // height of 120 and y at 1000, it opens at 880. The clamps come last, so a menu larger than the
  // area keeps its top left corner visible.
  if (at.x + size.cx > work.right) at.x -= size.cx;
  if (at.y + size.cy > work.bottom) at.y -= size.cy;
  at.x = std::max(at.x, work.left);
  at.y = std::max(at.y, work.top);
  return at;
}

DuiLib::RECT CMenuWnd::WorkAreaAt(DuiLib::POINT pt) {
  QScreen* screen = QGuiApplication::screenAt(QPoint(pt.x, pt.y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  // Without a screen, an area made up around the point leaves a menu of ordinary size where it was
  // asked for.
  if (!screen) return {pt.x, pt.y, pt.x + 10000, pt.y + 10000};
  return DuiLib::render::ToRect(screen->availableGeometry());
}

void CMenuWnd::ShowMenu(DuiLib::HWND owner, int x, int y) {
  if (!CreateMenu(owner, nullptr, nullptr, _skinPath, x, y)) return;
  ShowWindow(true, true);
}

bool CMenuWnd::CreateMenu(DuiLib::HWND parent, const wchar_t*, const wchar_t*,
                          const std::wstring& skinPath, int x, int y) {
  SetClassAndTitle(L"MenuClass", L"菜单");
  _style = 0x96C80000;
  _exStyle = 0x00020080;
  _skinPath = skinPath;
  // Self-deleting: nothing of this object is touched once creation has failed.
  if (!Create(parent, x, y)) return false;
  // A pop-up gets the clicks outside it: such a click closes the menu and then goes on to the
  // window under the pointer.
  const QRect geometry = GetHWND()->geometry();
  // Changing the flags hides a Qt widget, so the geometry is put back and ShowWindow follows
  // below.
  GetHWND()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  GetHWND()->setGeometry(geometry);
  if (auto* host = DuiLib::UIWindowHost::From(GetHWND())) host->SetClickOutsideCloses(true);
  KeepOnScreen();
  ShowWindow(true, true);
  // The menu may have been closed while it was being shown, so the window is tested again.
  if (!GetHWND()) return false;
  if (_openedByKeys) DuiLib::FocusFirstMenuRow(_pm, _pm.FindControl(L"menulist"));
  return true;
}

void CMenuWnd::KeepOnScreen() {
  if (!GetHWND()) return;
  const DuiLib::RECT rc = GetWindowRect();
  const DuiLib::POINT at =
      Place({rc.left, rc.top}, {rc.Width(), rc.Height()}, WorkAreaAt({rc.left, rc.top}));
  if (at.x != rc.left || at.y != rc.top) MoveWindow(at.x, at.y, -1, -1, true, false);
}

DuiLib::LRESULT CMenuWnd::HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                        DuiLib::LPARAM lParam) {
  bool handled = false;
  DuiLib::LRESULT result = 0;
  if (uMsg == DuiLib::WM_KILLFOCUS) {
    result = OnKillFocus(uMsg, wParam, lParam, handled);
  } else if (uMsg == DuiLib::WM_KEYDOWN && !_isClosing) {
    handled = DuiLib::HandleMenuKey(_pm, _pm.FindControl(L"menulist"),
                                    static_cast<DuiLib::UINT>(wParam), DuiLib::KeyStateOf(lParam));
  }
  if (handled) return result;
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

DuiLib::LRESULT CMenuWnd::OnKillFocus(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled) {
  // The closing itself can take the focus away, which must not close the menu a second time.
  if (!_isClosing) CloseWindow(1);
  // Left unhandled, so that BaseWnd sees the message as well.
  handled = false;
  return 0;
}

bool CMenuWnd::OnEscape() {
  CloseWindow(1);
  return true;
}

void CMenuWnd::OnFinalMessage(DuiLib::HWND) {
  // A turn of the loop later: a menu whose skin fails is destroyed inside its constructor or
  // ShowAt, and its caller still finishes the call (and adds items) on the object.
  QTimer::singleShot(0, [this]() { delete this; });
}
