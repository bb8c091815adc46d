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

namespace DuiLib {

namespace {

// Long enough for a window manager on a busy machine; short enough that keys held for a window
// it refused to activate are not long kept from it.
constexpr int kHoldBoundMs = 3000;

// The top-level window a key event is addressed to: Qt gives it to the window first, then to
// the widget with the focus inside it.
QWindow* WindowOf(QObject* receiver) {
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window;
  if (receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window()->windowHandle();
  return nullptr;
}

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
    if (window->isActiveWindow() && _held.empty()) return;
    // Keys held for a window that opened another before it had them go to the newest one.
    _window = window;
    _holding = true;
    _bound.start(kHoldBoundMs);
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* e) override {
    // Keys reach windows and widgets only; events other threads post to plain objects (the
    // message queue's wake-ups) are not looked at.
    if (!_window || !(receiver->isWidgetType() || receiver->isWindowType())) return false;
    const QEvent::Type type = e->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || e == _handing) return false;
    if (!_window->isVisible()) {
      End();
      return false;
    }
    QWindow* to = WindowOf(receiver);
    if (!to || to->flags().testFlag(Qt::Popup)) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    const auto pressed = std::find(_pressed.begin(), _pressed.end(), key->key());
    if (!_holding) {
      // Handed over already: a key whose press the window got comes up there too.
      if (type != QEvent::KeyRelease || pressed == _pressed.end()) return false;
      _pressed.erase(pressed);
      const bool elsewhere = to != _window->windowHandle();
      if (elsewhere) Send(std::unique_ptr<QKeyEvent>(key->clone()));
      if (_pressed.empty()) End();
      return elsewhere;
    }
    // Keys for the window itself wait behind those held for it.
    if (to == _window->windowHandle() && _held.empty()) return false;
    if (type == QEvent::KeyRelease) {
      // The release of a key pressed before the window came (the one that opened it) is not
      // the window's.
      if (pressed == _pressed.end()) return false;
      _pressed.erase(pressed);
    } else {
      _pressed.push_back(key->key());
    }
    _held.emplace_back(key->clone());
    if (_window->isActiveWindow()) QTimer::singleShot(0, this, [this] { Hand(false); });
    return true;
  }

 private:
  explicit TypeAhead(QObject* parent) : QObject(parent) {
    _bound.setSingleShot(true);
    connect(&_bound, &QTimer::timeout, this, [this] { Hand(true); });
    // Once the window has the keys its own focus settles first; then it gets what was held.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
      if (_window && focus && focus == _window->windowHandle()) {
        QTimer::singleShot(0, this, [this] { Hand(false); });
      }
    });
    qApp->installEventFilter(this);
  }

  // Hands the held keys to the window's focused widget, in order. A key handed may open yet
  // another window: the rest then wait for that one.
  void Hand(bool anyway) {
    while (_window && _holding && !_held.empty() && (anyway || _window->isActiveWindow())) {
      std::unique_ptr<QKeyEvent> key = std::move(_held.front());
      _held.pop_front();
      QPointer<QWidget> window = _window;
      Send(std::move(key));
      if (_window != window) return;
    }
    if (!_window || !_holding || !_held.empty() || !(anyway || _window->isActiveWindow())) return;
    _holding = false;
    _bound.stop();
    // The keys still down come up in the window too, whichever window they reach.
    if (_pressed.empty()) End();
  }

  void Send(std::unique_ptr<QKeyEvent> key) {
    QWidget* to = QApplication::focusWidget();
    if (!to || to->window() != _window) to = _window->focusWidget();
    if (!to) to = _window;
    _handing = key.get();
    QCoreApplication::sendEvent(to, key.get());
    _handing = nullptr;
  }

  void End() {
    _window = nullptr;
    _holding = false;
    _held.clear();
    _pressed.clear();
    _bound.stop();
  }

  QPointer<QWidget> _window;
  // Until the window has the keys; afterwards only the releases of keys it got follow it.
  bool _holding = false;
  std::deque<std::unique_ptr<QKeyEvent>> _held;
  // The keys whose presses were held: their releases follow them.
  std::vector<int> _pressed;
  QTimer _bound;
  const QEvent* _handing = nullptr;
};

}  // namespace

void HoldKeysFor(QWidget* window) {
  if (qApp) TypeAhead::Instance().Hold(window);
}

}  // namespace DuiLib
