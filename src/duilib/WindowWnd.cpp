#include "duilib/WindowWnd.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "duilib/UIComposition.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UITypeAhead.h"
#include "duilib/UIWindowHost.h"
#include "duilib/UIWindowSystem.h"
#include "duilib/UIWorkArea.h"

namespace DuiLib {

namespace {

// Never destroyed: a window may end after the static objects have gone (one held by another
// static object, at exit()), and its destructor still takes itself out.
std::set<HWND>& LiveWindows() {
  static auto* windows = new std::set<HWND>();
  return *windows;
}

// Windows cancels the mouse capture of a window that is disabled or loses its input to a modal
// loop. A grab kept past that point hands every click of the modal box to the window that can
// no longer take it, and the box never sees one.
void CancelMouseCapture(QWidget* grabber) {
  UIWindowHost* host = UIWindowHost::From(grabber);
  if (host && host->PaintManager()) host->PaintManager()->ReleaseCapture();
  if (QWidget::mouseGrabber() == grabber) grabber->releaseMouse();
}

// A pop-up takes the keys by its grab as it shows. Asked to be activated as well, the window
// system does it once the pop-up is mapped, which on a busy machine comes after a menu row has
// closed it and the window the row opened has the keys: the focus then goes with the pop-up,
// to no window at all.
void ActivateUnlessPopup(QWidget* window) {
  if (window->windowType() != Qt::Popup) window->activateWindow();
}

}  // namespace

struct CWindowWnd::Impl {
  std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;
  // The innermost modal loop run for this window, if any.
  QEventLoop* modalLoop = nullptr;
  bool destroyed = false;
  bool applyingPos = false;
  UINT modalResult = 0;
  // Whose end stops the fit to a work area published later (see CenterWindow).
  std::unique_ptr<QObject> workAreaWatch;
  // Maximised by setting the rectangle (no window manager did it), so restored the same way.
  bool zoomedByHand = false;
  // Set while the program itself changes Qt's window state.
  bool requestingState = false;
  QRect normalRect;
  QRect normalRectBefore;
};

CWindowWnd::CWindowWnd() : d(std::make_unique<Impl>()) {}

CWindowWnd::~CWindowWnd() {
  d->timers.clear();
  d->workAreaWatch.reset();
  if (m_hWnd) {
    UIWindowHost* host = UIWindowHost::From(m_hWnd);
    LiveWindows().erase(m_hWnd);
    m_hWnd = nullptr;
    if (host) {
      host->Detach();
      host->hide();
      host->deleteLater();
    }
  }
}

CWindowWnd* CWindowWnd::FromHWND(HWND hWnd) {
  UIWindowHost* host = UIWindowHost::From(hWnd);
  return host ? host->Wnd() : nullptr;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x,
                        int y, int cx, int cy) {
  if (m_hWnd) return m_hWnd;
  m_dwStyle = dwStyle;
  m_dwExStyle = dwExStyle;
  m_hWndOwner = hwndParent;
  d->destroyed = false;
  const bool child = (dwStyle & WS_CHILD) != 0 && hwndParent;
  Qt::WindowFlags flags = child ? Qt::Widget : (Qt::Window | Qt::FramelessWindowHint);
  // An owned window is a dialog to the window system: only then does it name its owner
  // (WM_TRANSIENT_FOR), which is what keeps it above the owner under a window manager.
  if (!child && hwndParent) flags |= Qt::Dialog;
  if (!child && (dwExStyle & WS_EX_TOOLWINDOW)) flags |= Qt::Tool;
  if (dwExStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  // Pop-ups are parentless top-levels: disabling their owner must not disable them too.
  auto* host = new UIWindowHost(this, child ? hwndParent : nullptr, flags);
  host->setWindowTitle(QString::fromStdWString(pstrName ? pstrName : L""));
  // Windows keeps owned and tool windows out of the task bar and Alt+Tab: their owner stands
  // for them there.
  host->SetOutOfTaskbar(!child && (hwndParent || (dwExStyle & WS_EX_TOOLWINDOW)));
  if (dwExStyle & WS_EX_NOACTIVATE) host->setAttribute(Qt::WA_ShowWithoutActivating);
  // Soft round corners and shadows need an alpha channel, which must be chosen before the
  // native window exists.
  if (!child && IsCompositionEnabled()) {
    host->setAttribute(Qt::WA_OpaquePaintEvent, false);
    host->setAttribute(Qt::WA_TranslucentBackground);
  }
  m_hWnd = host;
  LiveWindows().insert(host);
  if (!child && hwndParent) {
    host->winId();
    hwndParent->window()->winId();
    if (host->windowHandle() && hwndParent->window()->windowHandle()) {
      host->windowHandle()->setTransientParent(hwndParent->window()->windowHandle());
    }
  }
  if (cx > 0 && cy > 0) host->resize(cx, cy);
  host->move(x, y);
  if (SendMessage(WM_CREATE, 0, 0) == -1) {
    DestroyWindow();
    return nullptr;
  }
  if (!m_hWnd) return nullptr;
  if (cx > 0 && cy > 0) m_hWnd->resize(cx, cy);
  return m_hWnd;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!m_hWnd) return;
  if (!bShow) {
    m_hWnd->hide();
    return;
  }
  m_hWnd->setAttribute(Qt::WA_ShowWithoutActivating, !bTakeFocus);
  m_hWnd->show();
  if (bTakeFocus) {
    m_hWnd->raise();
    ActivateUnlessPopup(m_hWnd);
    HoldKeysFor(m_hWnd);
  }
}

UINT CWindowWnd::RunModalLoop(bool& bQuit, int& quitCode) {
  bQuit = false;
  quitCode = 0;
  d->modalResult = 0;
  if (!m_hWnd || d->destroyed) return 0;
  QWidget* grabber = QWidget::mouseGrabber();
  if (grabber && grabber->window() != m_hWnd->window()) CancelMouseCapture(grabber);
  QEventLoop loop;
  QEventLoop* outer = d->modalLoop;
  d->modalLoop = &loop;
  const int code = loop.exec();
  d->modalLoop = outer;
  if (!d->destroyed) {
    bQuit = true;
    quitCode = code;
  }
  return d->modalResult;
}

UINT CWindowWnd::ShowModal() {
  if (!m_hWnd) return static_cast<UINT>(-1);
  HWND owner = m_hWndOwner;
  ShowWindow(true, true);
  if (owner) EnableWindow(owner, false);
  bool quit = false;
  int quitCode = 0;
  const UINT result = RunModalLoop(quit, quitCode);
  if (owner && IsWindow(owner)) {
    EnableWindow(owner, true);
    SetFocus(owner);
  }
  return result;
}

void CWindowWnd::Close(UINT nRet) {
  if (!m_hWnd) return;
  PostMessage(WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow() {
  if (!m_hWnd) return;
  QRect area;
  HWND owner = m_hWndOwner;
  QScreen* screen = nullptr;
  if (owner && owner->isVisible() && !owner->window()->isMinimized()) {
    area = owner->window()->frameGeometry();
    screen = QGuiApplication::screenAt(area.center());
  }
  if (!screen) screen = m_hWnd->screen() ? m_hWnd->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect w = screen->availableGeometry();
  const bool onWorkArea = area.isEmpty();
  if (onWorkArea) area = w;
  const QSize minimum = m_hWnd->minimumSize();
  const SIZE size{m_hWnd->width(), m_hWnd->height()};
  const SIZE minSize{minimum.width(), minimum.height()};
  const RECT rc = FitRectInWorkArea(size, minSize, render::ToRect(area), render::ToRect(w));
  SetWindowPos(rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  d->workAreaWatch.reset();
  if (!onWorkArea) return;
  // A window manager that has just come up publishes its work area a moment later, without the
  // panels it makes room for: a window fitted to the whole screen then reaches into them.
  d->workAreaWatch = std::make_unique<QObject>();
  QObject::connect(screen, &QScreen::availableGeometryChanged, d->workAreaWatch.get(),
                   [this, screen, size, minSize,
                    fitted = SIZE{rc.Width(), rc.Height()}](const QRect& work) mutable {
                     if (!m_hWnd || m_hWnd->screen() != screen || m_bZoomed ||
                         (m_hWnd->windowState() &
                          (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
                       return;
                     }
                     RECT to;
                     if (!RefitRectInWorkArea(render::ToRect(m_hWnd->geometry()), fitted, size,
                                              minSize, render::ToRect(work), to)) {
                       return;
                     }
                     fitted = {to.Width(), to.Height()};
                     SetWindowPos(to.left, to.top, to.Width(), to.Height(),
                                  SWP_NOZORDER | SWP_NOACTIVATE);
                   });
}

void CWindowWnd::SetIcon(UINT) {
  if (m_hWnd && QApplication::instance()) m_hWnd->setWindowIcon(QApplication::windowIcon());
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  if (uMsg == WM_CLOSE && d->modalLoop) d->modalResult = static_cast<UINT>(wParam);
  return HandleMessage(uMsg, wParam, lParam);
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return false;
  QCoreApplication::postEvent(m_hWnd, new UIPostedMessage(uMsg, wParam, lParam));
  return true;
}

bool CWindowWnd::SetTimer(UINT_PTR nIDEvent, UINT uElapse) {
  if (!m_hWnd) return false;
  auto& slot = d->timers[nIDEvent];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    QObject::connect(slot.get(), &QTimer::timeout,
                     [this, nIDEvent]() { SendMessage(WM_TIMER, nIDEvent, 0); });
  }
  slot->start(static_cast<int>(uElapse));
  return true;
}

bool CWindowWnd::KillTimer(UINT_PTR nIDEvent) {
  auto it = d->timers.find(nIDEvent);
  if (it == d->timers.end()) return false;
  // Killing a timer from its own WM_TIMER is common: delete it after the signal returns.
  it->second->stop();
  it->second.release()->deleteLater();
  d->timers.erase(it);
  return true;
}

bool CWindowWnd::IsIconic() const { return m_hWnd && m_hWnd->isMinimized(); }

bool CWindowWnd::IsWindowVisible() const { return m_hWnd && m_hWnd->isVisible(); }

RECT CWindowWnd::GetWindowRect() const {
  if (!m_hWnd) return {};
  return render::ToRect(m_hWnd->geometry());
}

RECT CWindowWnd::GetClientRect() const {
  if (!m_hWnd) return {};
  return {0, 0, m_hWnd->width(), m_hWnd->height()};
}

void CWindowWnd::MoveWindow(int x, int y, int cx, int cy, bool bMove, bool bSize) {
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (!bMove) flags |= SWP_NOMOVE;
  if (!bSize || cx < 0 || cy < 0) flags |= SWP_NOSIZE;
  SetWindowPos(x, y, cx, cy, flags);
}

bool CWindowWnd::SetWindowPos(int x, int y, int cx, int cy, UINT uFlags) {
  if (!m_hWnd) return false;
  const QRect g = m_hWnd->geometry();
  WINDOWPOS pos;
  pos.flags = uFlags;
  pos.x = (uFlags & SWP_NOMOVE) ? g.x() : x;
  pos.y = (uFlags & SWP_NOMOVE) ? g.y() : y;
  pos.cx = (uFlags & SWP_NOSIZE) ? g.width() : cx;
  pos.cy = (uFlags & SWP_NOSIZE) ? g.height() : cy;
  if (!ChangeWindowPos(pos) || !m_hWnd) return false;
  if (uFlags & SWP_SHOWWINDOW) ShowWindow(true, !(uFlags & SWP_NOACTIVATE));
  return true;
}

bool CWindowWnd::ChangeWindowPos(WINDOWPOS& pos) {
  const QRect g = m_hWnd->geometry();
  pos.hwnd = m_hWnd;
  SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!m_hWnd) return false;
  QRect target = g;
  if (!(pos.flags & SWP_NOSIZE)) target.setSize(QSize(std::max(pos.cx, 0), std::max(pos.cy, 0)));
  if (!(pos.flags & SWP_NOMOVE)) target.moveTopLeft(QPoint(pos.x, pos.y));
  if (target == g) return true;
  const bool outer = d->applyingPos;
  d->applyingPos = true;
  m_hWnd->setGeometry(target);
  d->applyingPos = outer;
  return true;
}

bool CWindowWnd::IsApplyingWindowPos() const { return d->applyingPos; }

void CWindowWnd::OnSystemWindowPos() {
  if (!m_hWnd || d->applyingPos) return;
  const QRect g = m_hWnd->geometry();
  WINDOWPOS pos;
  pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  pos.x = g.x();
  pos.y = g.y();
  pos.cx = g.width();
  pos.cy = g.height();
  ChangeWindowPos(pos);
}

void CWindowWnd::SetWindowText(LPCTSTR text) {
  if (m_hWnd) m_hWnd->setWindowTitle(QString::fromStdWString(text ? text : L""));
}

CDuiString CWindowWnd::GetWindowText() const {
  return m_hWnd ? CDuiString(m_hWnd->windowTitle().toStdWString()) : CDuiString();
}

void CWindowWnd::DragAcceptFiles(bool bAccept) {
  if (m_hWnd) m_hWnd->setAcceptDrops(bAccept);
}

void CWindowWnd::SetRoundRegion(int cx, int cy) {
  if (!m_hWnd) return;
  UIWindowHost* host = UIWindowHost::From(m_hWnd);
  if (host) host->SetRoundCorner(cx, cy);
  // A translucent window cuts its corners anti-aliased while painting; a region could only
  // cut them pixel by pixel.
  if ((cx <= 0 && cy <= 0) || m_hWnd->testAttribute(Qt::WA_TranslucentBackground)) {
    m_hWnd->clearMask();
    return;
  }
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, m_hWnd->width() + 1, m_hWnd->height() + 1), cx / 2.0, cy / 2.0);
  m_hWnd->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CWindowWnd::DestroyWindow() {
  if (!m_hWnd || d->destroyed) return;
  HWND hWnd = m_hWnd;
  UIWindowHost* host = UIWindowHost::From(hWnd);
  HandleMessage(WM_DESTROY, 0, 0);
  d->timers.clear();
  d->workAreaWatch.reset();
  d->destroyed = true;
  LiveWindows().erase(hWnd);
  if (host) {
    host->Detach();
    host->hide();
    host->deleteLater();
  }
  m_hWnd = nullptr;
  if (d->modalLoop) d->modalLoop->exit(0);
  HandleMessage(WM_NCDESTROY, 0, 0);
  // Last: a window that deletes itself does so here.
  OnFinalMessage(hWnd);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefaultProc(uMsg, wParam, lParam);
}

void CWindowWnd::Maximize() {
  if (!m_hWnd) return;
  const Qt::WindowStates state = m_hWnd->windowState();
  if (m_bZoomed) {
    // Asked again while minimised: it comes back maximised.
    if (state & Qt::WindowMinimized) RequestWindowState(state & ~Qt::WindowMinimized);
    return;
  }
  if (state & Qt::WindowMaximized) {
    // The window manager has maximised it already: the window takes note of it.
    m_rcRestore = render::ToRect(
        NormalRectBeforeZoom(m_hWnd->geometry(), d->normalRect, d->normalRectBefore));
    d->zoomedByHand = false;
    m_bZoomed = true;
    return;
  }
  if (WindowManagerMaximises(m_hWnd)) {
    // The window manager sizes it to the work area (panels left out) and keeps the task bar,
    // its own menu and its snapping in step.
    m_rcRestore = GetWindowRect();
    d->zoomedByHand = false;
    m_bZoomed = true;
    RequestWindowState((state & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) |
                       Qt::WindowMaximized);
    return;
  }
  RECT monitor;
  RECT work;
  bool primary = true;
  GetMonitorRects(m_hWnd, monitor, work, primary);
  MINMAXINFO mmi;
  mmi.ptMaxPosition = {work.left - monitor.left, work.top - monitor.top};
  mmi.ptMaxSize = {work.Width(), work.Height()};
  mmi.ptMaxTrackSize = mmi.ptMaxSize;
  HandleMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (!m_hWnd) return;
  m_rcRestore = GetWindowRect();
  m_bZoomed = true;
  d->zoomedByHand = true;
  // The maximised position is relative to the monitor, whatever monitor that is.
  SetWindowPos(monitor.left + mmi.ptMaxPosition.x, monitor.top + mmi.ptMaxPosition.y,
               mmi.ptMaxSize.x, mmi.ptMaxSize.y, SWP_NOZORDER);
}

void CWindowWnd::Restore() {
  if (!m_hWnd) return;
  if (!m_bZoomed) {
    if (m_hWnd->isMinimized()) m_hWnd->showNormal();
    return;
  }
  m_bZoomed = false;
  if (!d->zoomedByHand) {
    // The window manager puts back the rectangle it kept; nothing to do when it restored the
    // window itself.
    RequestWindowState(Qt::WindowNoState);
    return;
  }
  d->zoomedByHand = false;
  if (m_hWnd->isMinimized()) m_hWnd->showNormal();
  SetWindowPos(m_rcRestore.left, m_rcRestore.top, m_rcRestore.Width(), m_rcRestore.Height(),
               SWP_NOZORDER);
}

void CWindowWnd::RequestWindowState(Qt::WindowStates state) {
  if (!m_hWnd || m_hWnd->windowState() == state) return;
  const bool outer = d->requestingState;
  d->requestingState = true;
  m_hWnd->setWindowState(state);
  d->requestingState = outer;
}

void CWindowWnd::OnWindowStateChanged() {
  if (!m_hWnd || d->requestingState) return;
  const bool maximised = m_hWnd->isMaximized();
  // A window maximised by hand has no maximised state in Qt: a minimise that comes and goes
  // leaves it maximised.
  if (maximised == m_bZoomed || (!maximised && d->zoomedByHand)) return;
  // The window's handlers see it as the command it stands for. What the window manager did is
  // the truth: a window whose handler held the command back still counts as it shows.
  SendMessage(WM_SYSCOMMAND, maximised ? SC_MAXIMIZE : SC_RESTORE, 0);
  if (!m_hWnd || m_hWnd->isMaximized() != maximised || m_bZoomed == maximised) return;
  if (maximised) {
    Maximize();
  } else {
    m_bZoomed = false;
  }
}

bool CWindowWnd::IsZoomedByHand() const { return m_bZoomed && d->zoomedByHand; }

void CWindowWnd::NoteNormalRect() {
  if (!m_hWnd || m_bZoomed ||
      (m_hWnd->windowState() &
       (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
    return;
  }
  // Qt hands a new rectangle over as a resize (new size, old place) and then a move: the window's
  // own rectangle is whole at both.
  const QRect now =
      m_hWnd->windowHandle() ? m_hWnd->windowHandle()->geometry() : m_hWnd->geometry();
  if (now == d->normalRect) return;
  d->normalRectBefore = d->normalRect;
  d->normalRect = now;
}

LRESULT CWindowWnd::DefaultProc(UINT uMsg, WPARAM wParam, LPARAM) {
  switch (uMsg) {
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          if (m_hWnd) m_hWnd->showMinimized();
          return 0;
        case SC_MAXIMIZE:
          Maximize();
          return 0;
        case SC_RESTORE:
          Restore();
          return 0;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

const std::vector<std::wstring>& DragQueryFiles(WPARAM wParam) {
  static const std::vector<std::wstring> empty;
  const auto* files = reinterpret_cast<const std::vector<std::wstring>*>(wParam);
  return files ? *files : empty;
}

bool IsWindow(HWND hWnd) { return hWnd && LiveWindows().count(hWnd) != 0; }

bool IsWindowEnabled(HWND hWnd) { return IsWindow(hWnd) && hWnd->isEnabled(); }

void EnableWindow(HWND hWnd, bool bEnable) {
  if (!IsWindow(hWnd)) return;
  QWidget* grabber = QWidget::mouseGrabber();
  if (!bEnable && grabber && (grabber == hWnd || hWnd->isAncestorOf(grabber))) {
    CancelMouseCapture(grabber);
  }
  // A window waiting for its box sees no pointer until it is enabled again: nothing of it may
  // keep the hovered look, wherever the pointer is once the box has gone.
  if (!bEnable && hWnd->isEnabled()) {
    if (CWindowWnd* wnd = CWindowWnd::FromHWND(hWnd)) wnd->SendMessage(WM_MOUSELEAVE, 0, 0);
  }
  hWnd->setEnabled(bEnable);
}

HWND GetEnabledPopup(HWND hWnd) {
  if (!IsWindow(hWnd)) return nullptr;
  HWND found = nullptr;
  for (HWND candidate : LiveWindows()) {
    const CWindowWnd* wnd = CWindowWnd::FromHWND(candidate);
    if (!wnd || wnd->GetOwner() != hWnd || !candidate->isWindow() || !candidate->isVisible()) {
      continue;
    }
    // A pop-up held by a modal box of its own hands over to that box.
    HWND popup = candidate->isEnabled() ? candidate : GetEnabledPopup(candidate);
    if (!popup) continue;
    // A notice that never takes the input only counts when nothing else is up.
    const CWindowWnd* popupWnd = CWindowWnd::FromHWND(popup);
    const bool passive = popupWnd && (popupWnd->GetExStyle() & WS_EX_NOACTIVATE);
    if (!found || !passive) found = popup;
    if (!passive) break;
  }
  return found;
}

void SetFocus(HWND hWnd) {
  if (!IsWindow(hWnd)) return;
  hWnd->activateWindow();
  // The keys go back to the control that had them, a native field included.
  UIWindowHost* host = UIWindowHost::From(hWnd);
  if (host && host->PaintManager() && host->PaintManager()->Navigator().RestoreFocus()) return;
  hWnd->setFocus(Qt::ActiveWindowFocusReason);
}

void SetForegroundWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return;
  hWnd->raise();
  ActivateUnlessPopup(hWnd);
}

void PostQuitMessage(int nExitCode) { QCoreApplication::exit(nExitCode); }

bool GetMonitorRects(HWND hWnd, RECT& rcMonitor, RECT& rcWork, bool& bPrimary) {
  QScreen* screen = hWnd ? hWnd->screen() : nullptr;
  QScreen* primaryScreen = QGuiApplication::primaryScreen();
  if (!screen) screen = primaryScreen;
  if (!screen) return false;
  rcMonitor = render::ToRect(screen->geometry());
  rcWork = render::ToRect(screen->availableGeometry());
  bPrimary = screen == primaryScreen;
  return true;
}

}  // namespace DuiLib
