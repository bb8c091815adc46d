#include "app/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "app/QvAudioApp.h"

AfterFirstPaint& AfterFirstPaint::Instance() {
  // Never destroyed: an object of the application's that watches its window, and a static
  // object's end comes after the application's.
  static auto* instance = new AfterFirstPaint();
  return *instance;
}

void AfterFirstPaint::Add(std::function<void()> job) {
  if (!job) return;
  if (_ran) {
    job();
    return;
  }
  _jobs.push_back(std::move(job));
}

void AfterFirstPaint::Watch(QWidget* window, std::chrono::milliseconds bound) {
  if (window != nullptr && window != _window && !_painted) {
    if (_window) _window->removeEventFilter(this);
    _window = window;
    _window->installEventFilter(this);
  }
  if (!_ran) QTimer::singleShot(bound, this, [this] { Run(); });
}

void AfterFirstPaint::Run() {
  if (_ran) return;
  _ran = true;
  // A job may add another; that one then runs at once.
  std::vector<std::function<void()>> jobs;
  jobs.swap(_jobs);
  for (auto& job : jobs) job();
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched == _window && !_painted) {
    _painted = true;
    _window->removeEventFilter(this);
    // After the paint has been handled, so the window really holds its pixels.
    QTimer::singleShot(0, this, [this] {
      QvAudioApp::Probe("painted");
      Run();
    });
  }
  return QObject::eventFilter(watched, event);
}
