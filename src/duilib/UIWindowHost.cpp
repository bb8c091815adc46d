#include "duilib/UIWindowHost.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "duilib/UIProbe.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UITypeAhead.h"
#include "duilib/UIWindowSystem.h"
#include "duilib/WindowWnd.h"

namespace DuiLib {

namespace {

LPARAM PointParam(const QPointF& p) {
  return MAKELPARAM(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

Qt::Edges EdgesOfHit(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
      return Qt::LeftEdge;
    case HTRIGHT:
      return Qt::RightEdge;
    case HTTOP:
      return Qt::TopEdge;
    case HTBOTTOM:
      return Qt::BottomEdge;
    case HTTOPLEFT:
      return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
      return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT:
      return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
      return Qt::BottomEdge | Qt::RightEdge;
    default:
      return {};
  }
}

}  // namespace

QRect FrameDraggedBy(const QRect& frame, Qt::Edges edges, const QPoint& by, const QSize& minimum) {
  if (!edges) return frame.translated(by);
  QRect r = frame;
  const int minWidth = std::max(minimum.width(), 1);
  const int minHeight = std::max(minimum.height(), 1);
  if (edges & Qt::LeftEdge) r.setLeft(std::min(r.left() + by.x(), r.right() + 1 - minWidth));
  if (edges & Qt::RightEdge) r.setRight(std::max(r.right() + by.x(), r.left() - 1 + minWidth));
  if (edges & Qt::TopEdge) r.setTop(std::min(r.top() + by.y(), r.bottom() + 1 - minHeight));
  if (edges & Qt::BottomEdge) r.setBottom(std::max(r.bottom() + by.y(), r.top() - 1 + minHeight));
  return r;
}

QRect NormalRectBeforeZoom(const QRect& zoomed, const QRect& last, const QRect& beforeLast) {
  if (last.isValid() && last != zoomed) return last;
  if (beforeLast.isValid()) return beforeLast;
  return last.isValid() ? last : zoomed;
}

QRect RestoredUnderPointer(const QRect& zoomed, const QSize& normal, const QPoint& grab,
                           const QRect& work) {
  const QSize size = normal.isEmpty() ? zoomed.size() : normal;
  const double across =
      zoomed.width() > 0
          ? std::clamp(static_cast<double>(grab.x() - zoomed.x()) / zoomed.width(), 0.0, 1.0)
          : 0.5;
  QRect to(QPoint(grab.x() - qRound(across * size.width()), zoomed.y()), size);
  if (work.isEmpty()) return to;
  // Left and top win where the window is larger than the work area: its caption stays there.
  to.moveLeft(std::max(std::min(to.left(), work.right() + 1 - size.width()), work.left()));
  to.moveTop(std::max(std::min(to.top(), work.bottom() + 1 - size.height()), work.top()));
  return to;
}

UIWindowHost::UIWindowHost(CWindowWnd* wnd, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), _wnd(wnd) {
  setMouseTracking(true);
  // Tab only: a click takes the keys in mousePressEvent, unless it lands on a tool bar's button
  // that leaves them with the field it acts on.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  StartUiProbeFromEnvironment();
  WatchWhatAsksForWindows();
}

UIWindowHost::~UIWindowHost() = default;

UIPostedMessage::UIPostedMessage(UINT m, WPARAM w, LPARAM l)
    : QEvent(static_cast<QEvent::Type>(UIWindowHost::PostedMessageType())),
      msg(m),
      wParam(w),
      lParam(l) {}

UIWindowHost* UIWindowHost::From(HWND hWnd) { return dynamic_cast<UIWindowHost*>(hWnd); }

int UIWindowHost::PostedMessageType() {
  static const int type = QEvent::registerEventType();
  return type;
}

LRESULT UIWindowHost::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
  return _wnd ? _wnd->SendMessage(msg, wParam, lParam) : 0;
}

bool UIWindowHost::event(QEvent* e) {
  if (e->type() == PostedMessageType()) {
    const auto* p = static_cast<const UIPostedMessage*>(e);
    Send(p->msg, p->wParam, p->lParam);
    return true;
  }
  switch (e->type()) {
    case QEvent::ChildAdded: {
      // A native field (an edit's) is watched for the pointer coming in.
      QObject* child = static_cast<QChildEvent*>(e)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
      break;
    }
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(e);
      const CDuiString tip =
          _pm ? _pm->GetToolTipAt({help->pos().x(), help->pos().y()}) : CDuiString();
      if (tip.IsEmpty()) {
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), QString::fromStdWString(tip), this);
      }
      return true;
    }
    case QEvent::WindowActivate:
      // A window waiting for its modal box does not keep the activation a click gave it:
      // the box comes to the front, as desktop toolkits do.
      if (!isEnabled() && isWindow()) ActivateEnabledPopup();
      Send(WM_NCACTIVATE, TRUE, 0);
      Send(WM_ACTIVATE, 1, 0);
      break;
    case QEvent::WindowDeactivate:
      Send(WM_NCACTIVATE, FALSE, 0);
      Send(WM_ACTIVATE, 0, 0);
      Send(WM_KILLFOCUS, 0, 0);
      break;
    case QEvent::Show:
      // Sent before the window is mapped, while the window manager has yet to read its state;
      // it drops the state again whenever the window is hidden.
      if (_outOfTaskbar && isWindow()) KeepOutOfTaskbar(this);
      Send(WM_SHOWWINDOW, TRUE, 0);
      RepaintUnderPopup();
      break;
    case QEvent::Hide:
      Send(WM_SHOWWINDOW, FALSE, 0);
      RepaintUnderPopup();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

bool UIWindowHost::eventFilter(QObject* watched, QEvent* e) {
  // The pointer that comes into a native field leaves this widget's own area without a leave or
  // a move here, in one move from a button maybe: the controls are told it is over the field's
  // control now, and whatever it lit before goes dark.
  if (e->type() == QEvent::Enter && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->parentWidget() == this) {
    const auto* enter = static_cast<QEnterEvent*>(e);
    Send(WM_MOUSEMOVE, 0, PointParam(mapFromGlobal(enter->globalPosition())));
  }
  return QWidget::eventFilter(watched, e);
}

void UIWindowHost::RepaintUnderPopup() {
  // The windows under a pop-up keep their activation, so nothing else tells them that their
  // focus frame goes while it is open and comes back when it closes.
  if (windowType() != Qt::Popup) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != this && w->isVisible() && dynamic_cast<UIWindowHost*>(w)) w->update();
  }
}

void UIWindowHost::ActivateEnabledPopup() {
  // After the activation in progress is over, so the box's activation comes last.
  QMetaObject::invokeMethod(
      this,
      [this] {
        HWND popup = GetEnabledPopup(this);
        if (!popup) return;
        const CWindowWnd* wnd = CWindowWnd::FromHWND(popup);
        if (wnd && (wnd->GetExStyle() & WS_EX_NOACTIVATE)) {
          popup->raise();
        } else {
          SetForegroundWindow(popup);
        }
      },
      Qt::QueuedConnection);
}

void UIWindowHost::paintEvent(QPaintEvent* e) {
  QPainter painter(this);
  // A translucent window starts each paint from clear pixels: whatever the skin leaves
  // unpainted must stay opaque, as it is on an ordinary window.
  if (testAttribute(Qt::WA_TranslucentBackground)) painter.fillRect(e->rect(), palette().window());
  _painter = &painter;
  Send(WM_PAINT, 0, 0);
  _painter = nullptr;
  PaintFrameAndCorners(painter);
}

void UIWindowHost::SetRoundCorner(int cx, int cy) {
  const QSize round(std::max(cx, 0), std::max(cy, 0));
  if (round == _round) return;
  _round = round;
  _cornerMask = QImage();
  update();
}

void UIWindowHost::SetFrameColor(DWORD color) {
  _frameColor = color;
  update();
}

const QImage& UIWindowHost::CornerMask() {
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (_cornerMask.size() != pixels) {
    _cornerMask = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _cornerMask.setDevicePixelRatio(dpr);
    _cornerMask.fill(Qt::transparent);
    QPainter p(&_cornerMask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(rect()), _round.width() / 2.0, _round.height() / 2.0);
  }
  return _cornerMask;
}

void UIWindowHost::PaintFrameAndCorners(QPainter& painter) {
  if (!isWindow()) return;
  const bool zoomed = _wnd && _wnd->IsZoomed();
  const bool round = !_round.isEmpty();
  if (_frameColor && !zoomed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, round);
    painter.setPen(QPen(QColor::fromRgba(_frameColor), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (round) {
      painter.drawRoundedRect(edge, _round.width() / 2.0, _round.height() / 2.0);
    } else {
      painter.drawRect(edge);
    }
    painter.restore();
  }
  if (round && testAttribute(Qt::WA_TranslucentBackground)) {
    // Only the four corners differ from an opaque mask; the rest would be a no-op per pixel.
    const QImage& mask = CornerMask();
    const int cx = std::min(_round.width() / 2 + 1, width());
    const int cy = std::min(_round.height() / 2 + 1, height());
    const qreal dpr = mask.devicePixelRatio();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    for (const QPoint& at : {QPoint(0, 0), QPoint(width() - cx, 0), QPoint(0, height() - cy),
                             QPoint(width() - cx, height() - cy)}) {
      const QRect target(at, QSize(cx, cy));
      const QRectF source(at.x() * dpr, at.y() * dpr, cx * dpr, cy * dpr);
      painter.drawImage(QRectF(target), mask, source);
    }
    painter.restore();
  }
}

void UIWindowHost::resizeEvent(QResizeEvent*) {
  if (_wnd && isWindow()) {
    _wnd->OnSystemWindowPos();
    if (_wnd) _wnd->NoteNormalRect();
  }
  const WPARAM kind = _wnd && _wnd->IsZoomed() ? SIZE_MAXIMIZED : SIZE_RESTORED;
  Send(WM_SIZE, kind, MAKELPARAM(width(), height()));
  SendPosChanged();
}

void UIWindowHost::moveEvent(QMoveEvent*) {
  if (_wnd && isWindow()) {
    _wnd->OnSystemWindowPos();
    if (_wnd) _wnd->NoteNormalRect();
  }
  Send(WM_MOVE, 0, MAKELPARAM(x(), y()));
  SendPosChanged();
}

void UIWindowHost::SendPosChanged() {
  WINDOWPOS pos;
  pos.hwnd = this;
  pos.x = x();
  pos.y = y();
  pos.cx = width();
  pos.cy = height();
  pos.flags = SWP_NOZORDER | SWP_NOACTIVATE;
  Send(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

void UIWindowHost::SetClickOutsideCloses(bool closes) {
  _clickOutsideCloses = closes;
  // The click is handed on by CloseForClickOutside, never a second time by Qt.
  setAttribute(Qt::WA_NoMouseReplay, closes);
}

bool UIWindowHost::CloseForClickOutside(const QMouseEvent& e) {
  if (!_clickOutsideCloses || !isWindow() || windowType() != Qt::Popup ||
      rect().contains(e.position().toPoint())) {
    return false;
  }
  // An open menu holds the pointer, so the click comes here. It closes the menu, as losing the
  // focus does, and then goes to the window it was meant for: the menu is hidden at once, which
  // lets the pointer go, and the press is handed on. A release that comes later reaches that
  // window as usual; one that came with the press (a touchpad's tap) was the menu's, so it is
  // handed on too.
  const QPoint global = e.globalPosition().toPoint();
  Send(WM_KILLFOCUS, 0, 0);
  hide();
  QWidget* under = QApplication::widgetAt(global);
  if (!under || under->window() == this || !under->window()->isEnabled()) return true;
  QWindow* target = under->window()->windowHandle();
  if (!target) return true;
  if (!under->window()->isActiveWindow()) under->window()->activateWindow();
  const QPointF local = target->mapFromGlobal(QPointF(global));
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonPress, local, local, QPointF(global), e.button(),
                              e.buttons(), e.modifiers(), e.pointingDevice()));
  if (e.button() == Qt::LeftButton && !PrimaryButtonHeldNow()) {
    QCoreApplication::postEvent(
        target,
        new QMouseEvent(QEvent::MouseButtonRelease, local, local, QPointF(global), e.button(),
                        e.buttons() & ~e.button(), e.modifiers(), e.pointingDevice()));
  }
  return true;
}

void UIWindowHost::mousePressEvent(QMouseEvent* e) {
  _frameDrag = 0;
  const QPoint at = e->position().toPoint();
  CControlUI* hit = _pm ? _pm->FindControl(POINT{at.x(), at.y()}) : nullptr;
  // The window's own widget takes the keys only for a control that takes them (the paint
  // manager gives them to it on the press): a click on the title bar, a label or blank space
  // leaves them in the native field that has them, caret and all.
  if (e->button() == Qt::LeftButton && hit && hit->IsEnabled() &&
      _pm->Navigator().ClickTarget(hit)) {
    setFocus(Qt::MouseFocusReason);
  }
  if (CloseForClickOutside(*e)) return;
  if (e->button() == Qt::LeftButton && isWindow()) {
    // The non-client hit test decides between dragging, sizing and a click on a control.
    const QPointF g = e->globalPosition();
    const LRESULT hit = Send(WM_NCHITTEST, 0, PointParam(g));
    if (!_wnd) return;
    if (hit == HTCAPTION || EdgesOfHit(hit)) {
      // The window manager's move or resize waits until the pointer really drags: started on
      // the press, a tap (press and release at once) ends before the window manager takes the
      // pointer, and the window then follows the pointer with no button held.
      _frameDrag = hit;
      _frameDragFrom = g;
      _frameDragRect = geometry();
      _frameDragByHand = false;
      return;
    }
  }
  if (e->button() == Qt::LeftButton) {
    Send(WM_LBUTTONDOWN, 0, PointParam(e->position()));
  } else if (e->button() == Qt::RightButton) {
    Send(WM_RBUTTONDOWN, 0, PointParam(e->position()));
  }
}

bool UIWindowHost::FollowFrameDrag(const QMouseEvent& e) {
  if (!_frameDrag) return false;
  if (!(e.buttons() & Qt::LeftButton)) {
    _frameDrag = 0;
    return false;
  }
  if (_frameDragByHand) {
    CatchUpFrameDrag(e.globalPosition(), false);
    return true;
  }
  if ((e.globalPosition() - _frameDragFrom).manhattanLength() < QApplication::startDragDistance()) {
    return true;
  }
  // A maximised window's caption drag restores it first, where the pointer is now.
  const bool restoring = _frameDrag == HTCAPTION && _wnd && (_wnd->IsZoomed() || isMaximized());
  if (restoring && !RestoreForCaptionDrag(QCursor::pos())) {
    _frameDrag = 0;
    return true;
  }
  // A program busy elsewhere sees the drag late, maybe after its button was let go: then the
  // window manager is not asked at all (it would take a pointer with no button held), and the
  // release, still to come, puts the window where the drag ended.
  if (!PrimaryButtonHeldNow()) return true;
  // The window manager moves the window only by what the pointer does once it has it. What the
  // pointer went before (the drag distance, and more when this program was slow to see the
  // move) is made up first, so that the spot taken stays under the pointer.
  if (!restoring) CatchUpFrameDrag(QCursor::pos(), true);
  QWindow* window = windowHandle();
  const bool taken =
      window && (_frameDrag == HTCAPTION ? window->startSystemMove()
                                         : window->startSystemResize(EdgesOfHit(_frameDrag)));
  // Without a window manager that moves windows (a bare X screen) the window follows by itself.
  if (taken) {
    _frameDrag = 0;
  } else {
    _frameDragByHand = true;
  }
  return true;
}

bool UIWindowHost::RestoreForCaptionDrag(const QPointF& pointer) {
  RECT monitor;
  RECT work;
  bool primary = true;
  const QRect area =
      GetMonitorRects(this, monitor, work, primary) ? render::ToQRect(work) : QRect();
  _frameDragRect = RestoredUnderPointer(_frameDragRect, render::ToQRect(_wnd->m_rcRestore).size(),
                                        _frameDragFrom.toPoint(), area);
  const QRect target = _frameDragRect.translated((pointer - _frameDragFrom).toPoint());
  // Restored by hand, the window goes back to the rectangle it is given.
  _wnd->m_rcRestore = render::ToRect(target);
  bool restored = false;
  const auto restore = [this, &restored] {
    Send(WM_SYSCOMMAND, SC_RESTORE, 0);
    restored = _wnd && !_wnd->IsZoomed() && !isMaximized();
    return restored;
  };
  if (_wnd->IsZoomedByHand()) return restore();
  // A window manager puts it back where it kept it, on its own time: where the window is moved
  // from is read before the restore is asked for.
  if (!RequestWindowRect(this, target, restore) && restored) setGeometry(target);
  return restored;
}

void UIWindowHost::CatchUpFrameDrag(const QPointF& pointer, bool beforeSystemDrag) {
  // A maximised window moves only once a drag has restored it.
  if (isMaximized() || isFullScreen() || (_wnd && _wnd->IsZoomed())) return;
  const QRect target = FrameDraggedBy(_frameDragRect, EdgesOfHit(_frameDrag),
                                      (pointer - _frameDragFrom).toPoint(), minimumSize());
  if (target == geometry()) return;
  if (!beforeSystemDrag || !RequestWindowRect(this, target)) setGeometry(target);
}

void UIWindowHost::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && _frameDrag) {
    // A click on the caption or a border moves and sizes nothing; a drag the window manager
    // never took ends where its button was let go.
    if (_frameDragByHand || (e->globalPosition() - _frameDragFrom).manhattanLength() >=
                                QApplication::startDragDistance()) {
      CatchUpFrameDrag(e->globalPosition(), false);
    }
    _frameDrag = 0;
    return;
  }
  if (e->button() == Qt::LeftButton) {
    Send(WM_LBUTTONUP, 0, PointParam(e->position()));
  } else if (e->button() == Qt::RightButton) {
    Send(WM_RBUTTONUP, 0, PointParam(e->position()));
  }
}

void UIWindowHost::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && isWindow() && _wnd && ToggleZoomOnCaption(*e)) return;
  if (e->button() == Qt::LeftButton) {
    Send(WM_LBUTTONDBLCLK, 0, PointParam(e->position()));
  } else if (e->button() == Qt::RightButton) {
    Send(WM_RBUTTONDBLCLK, 0, PointParam(e->position()));
  }
}

bool UIWindowHost::ToggleZoomOnCaption(const QMouseEvent& e) {
  const LRESULT hit = Send(WM_NCHITTEST, 0, PointParam(e.globalPosition()));
  if (hit != HTCAPTION || !_wnd) return false;
  _frameDrag = 0;
  // As the desktops do for a window that can be maximised (one with a maximise box the user
  // can size); any other caption takes the double click as two clicks.
  const RECT box = _pm ? _pm->GetSizeBox() : RECT{};
  const bool sizable = box.left > 0 || box.top > 0 || box.right > 0 || box.bottom > 0;
  if (!(_wnd->GetStyle() & WS_MAXIMIZEBOX) || !sizable) return true;
  Send(WM_SYSCOMMAND, _wnd->IsZoomed() || isMaximized() ? SC_RESTORE : SC_MAXIMIZE, 0);
  return true;
}

void UIWindowHost::mouseMoveEvent(QMouseEvent* e) {
  if (FollowFrameDrag(*e)) return;
  Send(WM_MOUSEMOVE, 0, PointParam(e->position()));
}

void UIWindowHost::wheelEvent(QWheelEvent* e) {
  const int delta = e->angleDelta().y();
  if (delta == 0) return;
  // The low word carries the key state, as WM_MOUSEWHEEL's does: Ctrl + wheel zooms.
  WPARAM keys = 0;
  if (e->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
  if (e->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
  Send(WM_MOUSEWHEEL, (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | keys,
       PointParam(e->position()));
}

void UIWindowHost::keyPressEvent(QKeyEvent* e) {
  const UINT vk = VirtualKeyFromQt(e->key());
  // Bit 30 as on Windows: the key was already down (a held key repeating).
  if (vk) Send(WM_KEYDOWN, vk, KeyMessageParam(*e));
  if (!_wnd) return;
  const QString text = e->text();
  for (QChar c : text) {
    if (c.isPrint()) Send(WM_CHAR, c.unicode(), KeyMessageParam(*e));
  }
}

void UIWindowHost::keyReleaseEvent(QKeyEvent* e) {
  const UINT vk = VirtualKeyFromQt(e->key());
  if (vk) Send(WM_KEYUP, vk, KeyMessageParam(*e));
}

void UIWindowHost::leaveEvent(QEvent*) { Send(WM_MOUSELEAVE, 0, 0); }

void UIWindowHost::closeEvent(QCloseEvent* e) {
  // The window system's close button goes the way of the window's own close command.
  e->ignore();
  Send(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void UIWindowHost::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void UIWindowHost::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void UIWindowHost::dropEvent(QDropEvent* e) {
  std::vector<std::wstring> files;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdWString());
  }
  e->acceptProposedAction();
  Send(WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
}

void UIWindowHost::focusOutEvent(QFocusEvent* e) { QWidget::focusOutEvent(e); }

bool UIWindowHost::focusNextPrevChild(bool next) {
  // Qt hands the focus on when it disables the window that holds it, as a modal box opens:
  // the window keeps its control for when the box has gone, and no key meanwhile moved it.
  if (!isEnabled()) return false;
  if (_pm && _pm->Navigator().NextTabStop(next)) return true;
  return QWidget::focusNextPrevChild(next);
}

void UIWindowHost::changeEvent(QEvent* e) {
  if (e->type() == QEvent::WindowStateChange && isWindow()) {
    if (isMinimized()) Send(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(width(), height()));
    if (_wnd) _wnd->OnWindowStateChanged();
    // The frame along the edge goes and comes with the maximised state.
    update();
  }
  QWidget::changeEvent(e);
}

LPARAM KeyMessageParam(const QKeyEvent& e) {
  LPARAM param = e.isAutoRepeat() ? (1 << 30) : 0;
  if (e.modifiers() & Qt::ShiftModifier) param |= MK_SHIFT;
  if (e.modifiers() & Qt::ControlModifier) param |= MK_CONTROL;
  return param;
}

UINT VirtualKeyFromQt(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<UINT>(key);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<UINT>(key);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0x70 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    default:
      return 0;
  }
}

}  // namespace DuiLib
