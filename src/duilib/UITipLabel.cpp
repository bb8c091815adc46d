#include "duilib/UITipLabel.h"

#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UISlider.h"
#include "duilib/UIWindowHost.h"
#include "duilib/WindowWnd.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <array>
#include <limits>

namespace DuiLib {

namespace {

// Between a tip and what it is about: clear of the keys' frame around it.
constexpr int kTipGap = 6;

// Empty fields, bars and buttons with a picture only count: the user types in a field, a bar
// shows its value by its length. A plain box or a bare line holds nothing to read.
bool ShowsSomething(CControlUI* c) {
  if (!c->GetText().IsEmpty() || !c->GetBkImage().IsEmpty()) return true;
  for (const wchar_t* kind : {L"Edit", L"RichEdit", L"Progress", L"Button", L"Combo"}) {
    if (c->GetInterface(kind)) return true;
  }
  return false;
}

// A label's text names what stands beside it; fields, buttons and rows are what a person reads
// or changes.
bool IsCaption(CControlUI* c) {
  if (!c->GetInterface(L"Label")) return false;
  for (const wchar_t* kind : {L"Edit", L"RichEdit", L"Progress", L"Button"}) {
    if (c->GetInterface(kind)) return false;
  }
  return true;
}

// A drop-down's rows are shown by its own window while it is open, never by the combo's.
void CollectShown(CControlUI* c, const QRect& clip, const QRect& about, const QPoint& toScreen,
                  TShown& out) {
  if (!c || !c->IsVisible()) return;
  const RECT& pos = c->GetPos();
  const QRect rect = render::ToQRect(pos) & clip;
  if (rect.isEmpty()) return;
  auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
  // A list's row is read as one line, its name and badges together, and a card of a grid as
  // one tile: a tip over any of it makes it read wrong, as a tip over a value does.
  const bool item =
      c->GetInterface(L"ListItem") || (c->GetParent() && c->GetParent()->IsTabGroup());
  if (item && !rect.intersects(about)) {
    out.values.push_back(rect.translated(toScreen));
    return;
  }
  if (box && !c->GetInterface(L"Combo")) {
    for (int i = 0; i < box->GetCount(); ++i)
      CollectShown(box->GetItemAt(i), rect, about, toScreen, out);
    return;
  }
  if (!ShowsSomething(c) || rect.contains(about) || about.contains(rect)) return;
  // A slider shows its value by where its thumb stands; its bare track may be covered for the
  // moment a tip is read, when nothing else is free.
  if (auto* slider = static_cast<CSliderUI*>(c->GetInterface(L"Slider"))) {
    out.values.push_back((render::ToQRect(slider->GetThumbRect()) & clip).translated(toScreen));
    return;
  }
  (IsCaption(c) ? out.captions : out.values).push_back(rect.translated(toScreen));
}

// What of `shown` stays in sight beside the windows in front of it.
void AddUncovered(const std::vector<QRect>& shown, const QRegion& inFront,
                  std::vector<QRect>& out) {
  for (const QRect& r : shown) {
    for (const QRect& part : QRegion(r).subtracted(inFront)) out.push_back(part);
  }
}

// A window raised after its tip showed (a dialog brought to the front as it opens, with the tip
// of the control that takes its keys already shown) would stand over the tip: where no window
// manager keeps tips on top, the tip follows its window up.
class TipAbove : public QObject {
 public:
  explicit TipAbove(QLabel* tip) : QObject(tip), _tip(tip) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type == QEvent::ZOrderChange || type == QEvent::WindowActivate) && _tip->isVisible()) {
      _tip->raise();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QLabel* _tip;
};

long long Covered(const QRect& tip, const std::vector<QRect>& shown) {
  long long area = 0;
  for (const QRect& r : shown) {
    const QRect both = tip & r;
    area += static_cast<long long>(both.width()) * both.height();
  }
  return area;
}

}  // namespace

QLabel* WindowTip(QWidget* window, const QString& name, bool make) {
  auto* label = window->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (label || !make) return label;
  label = new QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint);
  label->setObjectName(name);
  label->setAttribute(Qt::WA_ShowWithoutActivating);
  label->setPalette(QToolTip::palette());
  label->setFont(QToolTip::font());
  label->setForegroundRole(QPalette::ToolTipText);
  label->setBackgroundRole(QPalette::ToolTipBase);
  label->setAutoFillBackground(true);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setMargin(3);
  // Long enough to read a colour's name or a button's purpose, as a pointer's tip stays.
  auto* timer = new QTimer(label);
  timer->setSingleShot(true);
  timer->setInterval(6000);
  QObject::connect(timer, &QTimer::timeout, label, &QWidget::hide);
  window->installEventFilter(new TipAbove(label));
  return label;
}

void ShowWindowTip(QLabel* tip, const QString& text, const QPoint& at) {
  tip->setText(text);
  tip->adjustSize();
  tip->move(tip->parentWidget()->mapToGlobal(at));
  tip->show();
  tip->raise();
  if (auto* timer = tip->findChild<QTimer*>()) timer->start();
}

void ShowWindowTipAbout(QLabel* tip, const QString& text, const QRect& about) {
  QWidget* window = tip->parentWidget();
  tip->setText(text);
  tip->adjustSize();
  const QRect aboutOnScreen = about.translated(window->mapToGlobal(QPoint(0, 0)));
  QScreen* screen = QGuiApplication::screenAt(aboutOnScreen.center());
  if (!screen) screen = window->screen();
  const QRect room = screen ? screen->availableGeometry() : window->window()->geometry();
  const QPoint at = TipPlace(aboutOnScreen, tip->size(), ShownAround(window, about), room);
  ShowWindowTip(tip, text, window->mapFromGlobal(at));
}

QPoint TipPlace(const QRect& about, const QSize& size, const TShown& shown, const QRect& room) {
  const int middle = about.center().y() - size.height() / 2;
  const QPoint places[] = {
      {about.left(), about.bottom() + 1 + kTipGap},
      {about.right() + 1 - size.width(), about.bottom() + 1 + kTipGap},
      {about.right() + 1 + kTipGap, middle},
      {about.left() - kTipGap - size.width(), middle},
      {about.left(), about.top() - kTipGap - size.height()},
  };
  QPoint best = places[0];
  using Cover = std::array<long long, 4>;
  Cover least{std::numeric_limits<long long>::max(), 0, 0, 0};
  for (const QPoint& place : places) {
    // A place cut by the screen's edge moves in, and then counts what it covers there.
    QRect tip(place, size);
    tip.moveLeft(std::clamp(tip.left(), room.left(),
                            std::max(room.left(), room.right() + 1 - size.width())));
    tip.moveTop(
        std::clamp(tip.top(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    const Cover covered{Covered(tip, shown.values) + Covered(tip, {about}),
                        Covered(tip, shown.captions), Covered(tip, shown.ownersValues),
                        Covered(tip, shown.ownersCaptions)};
    if (covered == Cover{}) return tip.topLeft();
    if (covered < least) {
      least = covered;
      best = tip.topLeft();
    }
  }
  return best;
}

TShown ShownAround(QWidget* window, const QRect& about) {
  TShown shown;
  QRect own = about;
  // What an owner shows under a window in front of it (a modal picker over the page that
  // opened it) is out of sight already: a tip placed over that hides nothing more.
  QRegion inFront;
  // Pop-ups are top-levels without a Qt parent: their owner is the window's own.
  const auto owner = [](QWidget* w) -> QWidget* {
    UIWindowHost* host = UIWindowHost::From(w);
    QWidget* up = host && host->Wnd() ? host->Wnd()->GetOwner() : w->parentWidget();
    return up ? up->window() : nullptr;
  };
  for (QWidget* w = window ? window->window() : nullptr; w; w = owner(w)) {
    UIWindowHost* host = UIWindowHost::From(w);
    CPaintManagerUI* pm = host ? host->PaintManager() : nullptr;
    if (pm && pm->GetRoot() && w->isVisible()) {
      TShown mine;
      CollectShown(pm->GetRoot(), w->rect(), own, w->mapToGlobal(QPoint(0, 0)), mine);
      const bool its = w == window->window();
      AddUncovered(mine.values, inFront, its ? shown.values : shown.ownersValues);
      AddUncovered(mine.captions, inFront, its ? shown.captions : shown.ownersCaptions);
      inFront += QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    // The owners' controls are measured on their own: none of them is the one spoken of.
    own = QRect();
  }
  return shown;
}

}  // namespace DuiLib
