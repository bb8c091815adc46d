#include "duilib/WndShadow.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "duilib/UIComposition.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIWindowHost.h"
#include "duilib/WindowWnd.h"

#include <algorithm>

namespace DuiLib {

// The companion window. It watches its owner's moves, sizes, state and activation.
// It stays a managed window: some compositors leave the pixels of an override-redirect
// window out, so bypassing the window manager would lose the shadow.
class CShadowWidget : public QWidget {
 public:
  CShadowWidget(CWndShadow* shadow, QWidget* owner)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                             Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
        _shadow(shadow),
        _owner(owner) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    owner->installEventFilter(this);
  }

  ~CShadowWidget() override {
    if (_owner) _owner->removeEventFilter(this);
  }

  // Shows, moves or hides the shadow to match its owner.
  void Follow() {
    CWindowWnd* wnd = _owner ? CWindowWnd::FromHWND(_owner) : nullptr;
    const bool show = wnd && _shadow->m_bPrepared && _owner->isVisible() &&
                      !_owner->isMinimized() && !wnd->IsZoomed() && !_owner->isFullScreen();
    if (!show) {
      hide();
      return;
    }
    const RECT& b = _shadow->m_rcBorder;
    setGeometry(_owner->geometry().adjusted(-b.left, -b.top, b.right, b.bottom));
    if (!isVisible()) {
      show_();
    }
  }

  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != _owner) return false;
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Follow();
        break;
      case QEvent::WindowStateChange:
        Follow();
        // A maximise or restore the window manager made reaches the window after this filter.
        QMetaObject::invokeMethod(
            this, [this] { Follow(); }, Qt::QueuedConnection);
        break;
      case QEvent::WindowActivate:
        // The window manager raised the owner alone; put the shadow back right under it.
        if (isVisible()) show_();
        break;
      default:
        break;
    }
    return false;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const RECT all{0, 0, width(), height()};
    if (_shadow->m_sImage.IsEmpty() ||
        !CRenderEngine::DrawImageString(&p, _shadow->m_pManager, all, all, _shadow->m_sImage)) {
      PaintPlainShadow(p);
    }
    // Nothing of the shadow may show inside the owner, round corners included.
    const RECT& b = _shadow->m_rcBorder;
    const QRectF inner = QRectF(rect()).adjusted(b.left, b.top, -b.right, -b.bottom);
    const UIWindowHost* host = UIWindowHost::From(_owner);
    const QSize round = host ? host->RoundCorner() : QSize();
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(inner, round.width() / 2.0, round.height() / 2.0);
  }

 private:
  // Without its image the shadow is a few rings of fading grey.
  void PaintPlainShadow(QPainter& p) {
    const RECT& b = _shadow->m_rcBorder;
    const int rings = std::max({b.left, b.top, b.right, b.bottom, 1L});
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < rings; ++i) {
      const int alpha = 40 * (i + 1) * (i + 1) / (rings * rings);
      p.setPen(QPen(QColor(0, 0, 0, alpha), 1));
      p.drawRoundedRect(QRectF(rect()).adjusted(i + 0.5, i + 0.5, -i - 0.5, -i - 0.5),
                        rings - i + 2, rings - i + 2);
    }
    p.restore();
  }

  void show_() {
    show();
    raise();
    // The owner goes back on top of its shadow.
    if (_owner) _owner->raise();
  }

  CWndShadow* _shadow;
  QPointer<QWidget> _owner;
};

CWndShadow::CWndShadow() = default;

CWndShadow::~CWndShadow() = default;

void CWndShadow::Initialize(void*) {}

bool CWndShadow::Create(HWND hParent, CPaintManagerUI* pManager) {
  m_hParent = hParent;
  m_pManager = pManager;
  m_pWidget.reset();
  if (!hParent) return false;
  if (IsCompositionEnabled()) {
    m_pWidget = std::make_unique<CShadowWidget>(this, hParent);
    m_pWidget->Follow();
  } else if (UIWindowHost* host = UIWindowHost::From(hParent)) {
    const DWORD color = pManager ? pManager->GetWindowBorderColor() : 0;
    host->SetFrameColor(color ? color : kDefaultBorderColor);
  }
  return true;
}

void CWndShadow::SetPrepared(bool bPrepared) {
  if (m_bPrepared == bPrepared) return;
  m_bPrepared = bPrepared;
  // Called from the owner's paint: show and restack once that paint is over.
  if (m_pWidget) {
    QMetaObject::invokeMethod(
        m_pWidget.get(), [w = m_pWidget.get()]() { w->Follow(); }, Qt::QueuedConnection);
  }
}

HWND CWndShadow::GetShadowWindow() const { return m_pWidget.get(); }

}  // namespace DuiLib
