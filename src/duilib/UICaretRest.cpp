#include "duilib/UICaretRest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>

#include "duilib/UIObjectKind.h"

namespace DuiLib {

namespace {

// As long as desktops commonly keep a caret blinking after the last key.
std::chrono::milliseconds g_blinkTime{10000};

QPointer<CCaretRest> g_installed;

}  // namespace

void CCaretRest::SetBlinkTime(std::chrono::milliseconds time) {
  g_blinkTime = time;
  if (g_installed && g_installed->_timer.isActive()) g_installed->_timer.start(time);
}

void CCaretRest::Install() {
  if (g_installed || qGuiApp == nullptr) return;
  // Owned by the application, so it goes with it.
  g_installed = new CCaretRest();
  g_installed->setParent(qGuiApp);
  qGuiApp->installEventFilter(g_installed);
}

CCaretRest::CCaretRest() : _flashTime(QGuiApplication::styleHints()->cursorFlashTime()) {
  _timer.setSingleShot(true);
  QObject::connect(&_timer, &QTimer::timeout, this, [this] { Rest(); });
  _sinceInput.start();
  _timer.start(g_blinkTime);
}

// The timer is not restarted on every event: when it ends it looks at the last input's time
// and waits out what is left.
void CCaretRest::Rest() {
  const auto left = g_blinkTime - std::chrono::milliseconds(_sinceInput.elapsed());
  if (left.count() > 0) {
    _timer.start(left);
    return;
  }
  // Qt's text fields follow the flash time: 0 shows the caret steadily and stops their timers.
  if (_flashTime > 0) QGuiApplication::styleHints()->setCursorFlashTime(0);
  _resting = true;
}

bool CCaretRest::eventFilter(QObject* watched, QEvent* event) {
  // Input reaches widgets and windows only. Events other threads post to plain objects (the
  // message targets' wake-ups) are not looked at: they pass Qt's queue, which the thread
  // checker cannot see into.
  if (!IsWidgetOrWindow(watched)) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::TouchBegin:
      _sinceInput.restart();
      if (_resting) {
        _resting = false;
        if (_flashTime > 0) QGuiApplication::styleHints()->setCursorFlashTime(_flashTime);
      }
      if (!_timer.isActive()) _timer.start(g_blinkTime);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace DuiLib
