#include "duilib/UITypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "base/OtherThreadWork.h"
#include "duilib/UIObjectKind.h"
#include "duilib/UIWindowHost.h"

namespace DuiLib {

namespace {

// Long enough for a window manager on a busy machine to activate a window it has put on the
// screen; short enough that keys held for a window it refused are soon back where they were
// typed.
constexpr int kHoldBoundMs = 3000;

QWidget* WidgetOf(QWindow* window) {
  if (!window) return nullptr;
  const QWidgetList windows = QApplication::topLevelWidgets();
  const auto it = std::find_if(windows.begin(), windows.end(),
                               [&](QWidget* w) { return w->windowHandle() == window; });
  return it != windows.end() ? *it : nullptr;
}

// Where a key for the window goes: to an open pop-up, as Qt sends it one, else to the window's
// focused widget.
QWidget* KeyTarget(QWidget* window) {
  if (QWidget* popup = QApplication::activePopupWidget()) {
    return popup->focusWidget() ? popup->focusWidget() : popup;
  }
  QWidget* to = QApplication::focusWidget();
  if (!to || to->window() != window) to = window->focusWidget();
  return to ? to : window;
}

// Ends a turn of the program's own once what the event being handled posts has run: of a lower
// priority, it comes behind that. One posted for an earlier turn does nothing.
struct TurnEnds : QEvent {
  explicit TurnEnds(unsigned long long t) : QEvent(Kind()), turn(t) {}
  static QEvent::Type Kind() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  static bool Ends(const QEvent* e, unsigned long long turn) {
    return e->type() == Kind() && static_cast<const TurnEnds*>(e)->turn == turn;
  }
  const unsigned long long turn;
};

void PostTurnEnds(QObject* to, unsigned long long turn) {
  QCoreApplication::postEvent(to, new TurnEnds(turn), Qt::LowEventPriority);
}

// Whether a key or a click is being handled, or what its handling posted runs: a window shown
// then was asked for by the user. Watched for the whole run, by type alone.
//
// Each input posts three marks as it arrives, before its handler runs. Of the highest priority,
// the first comes before any other posted event once the handling is over. The second, of the
// usual priority, lines up behind what was posted before the input (a worker's result, a
// queued signal, a 0-ms timer, none of them the user's asking) and ahead of what the handling
// posts (a menu's choice, a window a click's handler opens a turn later). The third, of the
// lowest, comes behind all of that.
class InputAsks : public QObject {
 public:
  using QObject::QObject;
  bool Now() const { return _handling || _open > 0; }
  // Whether the UI thread runs what another thread handed it, begun since the last input came
  // (a task's result posted while an input's marks were still to run is nothing it asked for;
  // an input typed in a loop such a result runs asks as any other).
  bool OtherThreadsWork() const { return OtherThreadWork::Running() > _workAtInput; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        break;
      default:
        return false;
    }
    _handling = true;
    _workAtInput = OtherThreadWork::Running();
    Post(Mark::kHandled, Qt::HighEventPriority);
    Post(Mark::kPostedFrom, Qt::NormalEventPriority);
    Post(Mark::kPostedTo, Qt::LowEventPriority);
    return false;
  }
  void customEvent(QEvent* e) override {
    if (e->type() != Mark::Kind()) return;
    switch (static_cast<const Mark*>(e)->what) {
      case Mark::kHandled:
        _handling = false;
        break;
      case Mark::kPostedFrom:
        ++_open;
        break;
      case Mark::kPostedTo:
        // Marks dropped with their queue (the program's end) leave none open for ever.
        _open = std::max(0, _open - 1);
        break;
    }
  }

 private:
  struct Mark : QEvent {
    enum What { kHandled, kPostedFrom, kPostedTo };
    explicit Mark(What w) : QEvent(Kind()), what(w) {}
    static QEvent::Type Kind() {
      static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
      return type;
    }
    const What what;
  };
  void Post(Mark::What what, Qt::EventPriority priority) {
    QCoreApplication::postEvent(this, new Mark(what), priority);
  }

  bool _handling = false;
  // Inputs whose handling's posted work is running or still to run.
  int _open = 0;
  // How deep in other threads' work the last input came.
  int _workAtInput = 0;
};

class TypeAhead : public QObject {
 public:
  static TypeAhead& Instance() {
    // One per application object: the tests make theirs anew.
    static QPointer<TypeAhead> one;
    if (!one) one = new TypeAhead(qApp);
    return *one;
  }

  void Hold(QWidget* window) {
    if (!window || !window->isWindow() || window->windowType() == Qt::Popup) return;
    // One a timer or a finished task shows while the user types elsewhere is no window the keys
    // were typed for, also while a menu's choice is awaited.
    if (_asks->OtherThreadsWork() || (_state != State::Waiting && !_asks->Now())) return;
    if (window->isActiveWindow() && _held.empty()) {
      // It has the keys already: what a key was waited on for has come.
      if (_state == State::Waiting) End();
      return;
    }
    // Keys held for a window that opened another before it had them go to the newest one.
    ClaimHeld();
    Begin(State::Holding);
    _window = window;
    _activated = window->isActiveWindow();
    _bound.start(kHoldBoundMs);
    _shown = window->windowHandle() && window->windowHandle()->isExposed();
    if (_activated) HandSoon();
  }

  void Wait() {
    if (_asks->OtherThreadsWork()) return;
    ClaimHeld();
    Begin(State::Waiting);
    _window = nullptr;
    _bound.stop();
    // Of a lower priority than what the choice posts next, it runs after that. Within a loop the
    // choice runs itself (a dialog of the system's) it comes at once: nothing there is held.
    PostTurnEnds(this, _turn);
  }

 protected:
  void customEvent(QEvent* e) override {
    if (_state == State::Waiting && TurnEnds::Ends(e, _turn)) GiveBack();
  }

  bool eventFilter(QObject* receiver, QEvent* e) override {
    // The type before the receiver: objects half made or half gone get events too (a web
    // view's items as the focus moves among them), and only a key's receiver is looked at.
    const QEvent::Type type = e->type();
    if (type == QEvent::Expose || type == QEvent::Hide) {
      if (_state != State::Holding || !_window) return false;
      // On the screen at last: the window manager activates it now if it ever does. Once only:
      // a window exposed again and again (covered, uncovered) would hold the keys for ever.
      if (type == QEvent::Expose && !_shown && receiver == _window->windowHandle()) {
        _shown = true;
        _bound.start(kHoldBoundMs);
      }
      // Gone before it had the keys (the program closed it): they go back.
      if (type == QEvent::Hide && receiver == _window.data()) GiveBackSoon();
      return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || e == _handing) return false;
    // Keys reach windows and widgets only; events other threads post to plain objects (the
    // message queue's wake-ups) are not looked at.
    if (!IsWidgetOrWindow(receiver)) return false;
    // An open pop-up grabbed the keys as it showed: they are its. Those the window system
    // still gives one that has gone (typed before its grab ended) are for what comes after it.
    if (QApplication::activePopupWidget()) return false;
    QWindow* to = TopLevelWindowOf(receiver);
    if (!to || (to->flags().testFlag(Qt::Popup) && to->isVisible())) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (_state == State::Idle) return Redirect(to, *key);
    const auto pressed = std::find(_pressed.begin(), _pressed.end(), key->key());
    if (_state == State::Following) return Follow(type, to, *key, pressed);
    const bool gone = _state == State::Holding && (!_window || !_window->isVisible());
    // Keys for the window itself wait behind those held for it.
    if (_state == State::Holding && !gone && to == _window->windowHandle() && _held.empty()) {
      return false;
    }
    if (type == QEvent::KeyRelease) {
      // The release of a key pressed before the hold (the one that opened the window) is not
      // the window's.
      if (pressed == _pressed.end()) return false;
      _pressed.erase(pressed);
    } else {
      _pressed.push_back(key->key());
    }
    _held.push_back({std::unique_ptr<QKeyEvent>(key->clone()), to});
    if (gone) {
      GiveBackSoon();
    } else if (_state == State::Holding && _activated) {
      HandSoon();
    }
    return true;
  }

 private:
  enum class State {
    Idle,
    // A key chose something whose window is yet to show.
    Waiting,
    // A window shown to take the keys is yet to have them.
    Holding,
    // The keys held go back where they were typed.
    GivingBack,
    // Handed over: only the releases of keys the window got follow it.
    Following,
  };
  struct Held {
    std::unique_ptr<QKeyEvent> key;
    QPointer<QWindow> typedIn;
  };

  explicit TypeAhead(QObject* parent) : QObject(parent), _asks(new InputAsks(this)) {
    qApp->installEventFilter(_asks);
    qApp->installEventFilter(this);
    _bound.setSingleShot(true);
    connect(&_bound, &QTimer::timeout, this, [this] {
      if (_state == State::Following) {
        End();
      } else if (_state == State::Holding) {
        GiveBack();
      }
    });
    // Once the window has the keys its own focus settles first; then it gets what was held.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
      if (_state != State::Holding || !_window || !focus) return;
      if (focus == _window->windowHandle()) {
        _activated = true;
        HandSoon();
      } else if (std::any_of(_held.begin(), _held.end(),
                             [focus](const Held& held) { return held.typedIn == focus; })) {
        // Back where they were typed (the window manager's last word): they go back there.
        _activated = false;
      }
    });
  }

  // A key handed to the window chose something that comes later: the keys held behind it were
  // typed for the window, and go back to it should nothing come.
  void ClaimHeld() {
    if (_state != State::Holding || !_window || !_activated) return;
    for (Held& held : _held) held.typedIn = _window->windowHandle();
  }

  void Begin(State state) {
    _state = state;
    ++_turn;
  }

  void End() {
    _state = State::Idle;
    ++_turn;
    _window = nullptr;
    _held.clear();
    _pressed.clear();
    _bound.stop();
  }

  void HandSoon() {
    QTimer::singleShot(0, this, [this] { Hand(); });
  }
  void GiveBackSoon() {
    // Only a window still gone: one the program hid to show again (new window flags) comes.
    QTimer::singleShot(0, this, [this] {
      if (_state == State::Holding && (!_window || !_window->isVisible())) GiveBack();
    });
  }

  // Hands the held keys to the window, in order. A key handed may open yet another window, or
  // choose something that does: the rest then wait for that one.
  void Hand() {
    while (_state == State::Holding && !_held.empty() && _window && _activated) {
      Held next = std::move(_held.front());
      _held.pop_front();
      QWidget* window = _window;
      // The last key may open a window of the system's that runs a loop of its own: what is
      // typed there is not held.
      if (_held.empty()) Settle();
      const unsigned long long turn = _turn;
      Send(window, *next.key);
      if (_turn != turn) return;
    }
    if (_state != State::Holding) return;
    if (!_window || !_window->isVisible()) {
      // A window that went before it had the keys (the program closed it) gives them back.
      GiveBackSoon();
      return;
    }
    if (_held.empty() && _activated) Settle();
  }

  // The window has the keys: the keys still down come up in it too, whichever window they
  // reach.
  void Settle() {
    if (_pressed.empty()) {
      End();
      return;
    }
    _state = State::Following;
    ++_turn;
    _bound.start(kHoldBoundMs);
  }

  bool Follow(QEvent::Type type, QWindow* to, QKeyEvent& key, std::vector<int>::iterator pressed) {
    if (!_window || !_window->isVisible()) {
      End();
      return false;
    }
    if (type != QEvent::KeyRelease || pressed == _pressed.end()) return false;
    _pressed.erase(pressed);
    const bool elsewhere = to != _window->windowHandle();
    if (elsewhere) {
      const std::unique_ptr<QKeyEvent> copy(key.clone());
      Send(_window, *copy);
    }
    if (_pressed.empty()) End();
    return elsewhere;
  }

  // Keys the window system still gives a window that has gone (typed before the grab of a
  // pop-up that closed ended, read before its hiding) would reach nothing: they are the window's
  // with the keys now.
  bool Redirect(QWindow* to, QKeyEvent& key) {
    // Only our own windows: Qt's pop-ups (a dialog's list of file types) hand a key on
    // themselves as they close.
    if (to->isVisible() || !UIWindowHost::From(WidgetOf(to))) return false;
    QWindow* back = BackTo(to);
    QWidget* window = back != to ? WidgetOf(back) : nullptr;
    if (!window) return false;
    const std::unique_ptr<QKeyEvent> copy(key.clone());
    Send(window, *copy);
    return true;
  }

  // No window came for the keys (none was shown, or the window manager never activated it):
  // they go back, in order, to the windows they were typed in. One of them may open a window
  // in turn: the rest then wait for that one.
  void GiveBack() {
    _state = State::GivingBack;
    const unsigned long long turn = ++_turn;
    _window = nullptr;
    _bound.stop();
    while (!_held.empty()) {
      Held next = std::move(_held.front());
      _held.pop_front();
      QWindow* back = BackTo(next.typedIn);
      if (_held.empty()) End();
      if (QWidget* window = WidgetOf(back)) Send(window, *next.key);
      if (_turn != turn) return;
    }
    End();
  }

  // Where keys typed in a window go back to. One gone since (a menu, a picker that closed)
  // leaves them to the window with the keys now; while the window system has given them to none
  // yet (a pop-up that grabbed them has just let them go, and the window under it never lost
  // them), to the window it stood over.
  static QWindow* BackTo(QWindow* typedIn) {
    if (typedIn && typedIn->isVisible()) return typedIn;
    QWindow* focus = QGuiApplication::focusWindow();
    if (focus && focus->isVisible()) return focus;
    QWindow* under = typedIn ? typedIn->transientParent() : nullptr;
    if (under && under->isVisible()) return under;
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowHandle() : nullptr;
  }

  void Send(QWidget* window, QKeyEvent& key) {
    // A key sent may run a loop of its own (a modal window) in which others are sent.
    const QEvent* outer = std::exchange(_handing, &key);
    QCoreApplication::sendEvent(KeyTarget(window), &key);
    _handing = outer;
  }

  InputAsks* _asks;
  State _state = State::Idle;
  // Changes with every step, so that what was posted for an earlier one does nothing.
  unsigned long long _turn = 0;
  QPointer<QWidget> _window;
  // Whether the window has had the keys since the hold began: what was typed for it is its own
  // even once a window nobody asked for (a task's result) has taken them from it.
  bool _activated = false;
  // Whether the window has been on the screen since the hold began.
  bool _shown = false;
  std::deque<Held> _held;
  // The keys whose presses were held: their releases follow them.
  std::vector<int> _pressed;
  QTimer _bound;
  const QEvent* _handing = nullptr;
};

}  // namespace

void WatchWhatAsksForWindows() {
  if (qApp) TypeAhead::Instance();
}

void HoldKeysFor(QWidget* window) {
  if (qApp) TypeAhead::Instance().Hold(window);
}

void HoldKeysForWhatOpens() {
  if (qApp) TypeAhead::Instance().Wait();
}

}  // namespace DuiLib
