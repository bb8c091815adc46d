#pragma once

#include <QEvent>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include "duilib/UIDefs.h"

namespace DuiLib {

class CWindowWnd;
class CPaintManagerUI;

// The frame after a drag of the caption (no edges: it moves) or of its edges (they follow) by
// the given distance, never smaller than the minimum.
QRect FrameDraggedBy(const QRect& frame, Qt::Edges edges, const QPoint& by, const QSize& minimum);

// The normal rectangle of a window the window manager has just maximised, from the last two
// rectangles it had while shown normally: the manager may have sized it before it said so.
QRect NormalRectBeforeZoom(const QRect& zoomed, const QRect& last, const QRect& beforeLast);

// Where a maximised window goes, at its normal size, when a drag of its caption from `grab`
// restores it: the spot taken stays under the pointer, as far across the caption (in a share of
// its width) and as far down as it was; then the window is pushed wholly inside `work`.
QRect RestoredUnderPointer(const QRect& zoomed, const QSize& normal, const QPoint& grab,
                           const QRect& work);

// The Qt widget behind one CWindowWnd: every Qt event it gets becomes a window message.
class UIWindowHost : public QWidget {
 public:
  UIWindowHost(CWindowWnd* wnd, QWidget* parent, Qt::WindowFlags flags);
  ~UIWindowHost() override;

  CWindowWnd* Wnd() const { return _wnd; }
  void Detach() { _wnd = nullptr; }
  QPainter* Painter() const { return _painter; }
  void SetPaintManager(CPaintManagerUI* pm) { _pm = pm; }
  CPaintManagerUI* PaintManager() const { return _pm; }
  static UIWindowHost* From(HWND hWnd);

  // Round corners of the window (ellipse size, as the skin gives it). A translucent window
  // cuts them from its pixels with an anti-aliased mask after every paint.
  void SetRoundCorner(int cx, int cy);
  QSize RoundCorner() const { return _round; }
  // A one-pixel frame in this colour along the window's edge (0: none); not while maximised.
  void SetFrameColor(DWORD color);
  DWORD FrameColor() const { return _frameColor; }

  // Left out of the task bar and the window switcher each time it is shown (owned and tool
  // windows).
  void SetOutOfTaskbar(bool out) { _outOfTaskbar = out; }

  // A pop-up menu: a click outside it closes it (as losing the focus does) and then reaches
  // the window under the pointer, as on every desktop.
  void SetClickOutsideCloses(bool closes);

  // Custom event type of posted messages.
  static int PostedMessageType();

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Tab and shift+Tab, from this widget or a native field in it, go through the window's own
  // focus order, windowless controls included.
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* e) override;

 private:
  LRESULT Send(UINT msg, WPARAM wParam, LPARAM lParam);
  void SendPosChanged();
  // With the button held on the caption or a border: hands the window to the window manager's
  // move or resize once the pointer has gone past the drag distance. True while the press
  // belongs to such a drag.
  bool FollowFrameDrag(const QMouseEvent& e);
  // Moves or sizes the window (the caption or border of _frameDrag) by how far the pointer is
  // from where the drag began; through the window system itself when a system move or resize is
  // to start from there.
  void CatchUpFrameDrag(const QPointF& pointer, bool beforeSystemDrag);
  // A drag of a maximised window's caption restores it first, at its normal size, with the spot
  // taken under the pointer, as every desktop does. False when the window stayed maximised.
  bool RestoreForCaptionDrag(const QPointF& pointer);
  // A press outside an open pop-up (a menu): closes it and hands the press to the window under
  // the pointer. True when the press was such a one.
  bool CloseForClickOutside(const QMouseEvent& e);
  // A double click on the caption: maximises or restores a window that can be maximised. True
  // when the click was on the caption.
  bool ToggleZoomOnCaption(const QMouseEvent& e);
  // Brings forward the pop-up that keeps this disabled window waiting.
  void ActivateEnabledPopup();
  // A pop-up shown or hidden: the windows under it paint their focus frame again.
  void RepaintUnderPopup();
  void PaintFrameAndCorners(QPainter& painter);
  const QImage& CornerMask();
  CWindowWnd* _wnd;
  // The caption or border hit (HTCAPTION, HTLEFT...) that the left button went down on, and
  // where; 0 when the press was elsewhere or the drag has been handed over.
  LRESULT _frameDrag = 0;
  QPointF _frameDragFrom;
  // The window's frame when the drag began, and whether the window follows the pointer itself
  // (no window manager took the drag).
  QRect _frameDragRect;
  bool _frameDragByHand = false;
  bool _outOfTaskbar = false;
  bool _clickOutsideCloses = false;
  QSize _round;
  DWORD _frameColor = 0;
  QImage _cornerMask;
  CPaintManagerUI* _pm = nullptr;
  QPainter* _painter = nullptr;
};

// A message queued by PostMessage.
class UIPostedMessage : public QEvent {
 public:
  UIPostedMessage(UINT m, WPARAM w, LPARAM l);
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Win32 virtual-key code of a Qt key (0 when there is none).
UINT VirtualKeyFromQt(int key);
// The lParam of a key message made from a Qt key event: the keys held with it (KeyStateOf),
// and bit 30, as on Windows, for a held key repeating.
LPARAM KeyMessageParam(const QKeyEvent& e);

}  // namespace DuiLib
