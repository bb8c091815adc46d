#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

// Start-up work that the first picture of the main window does not wait for: it runs on the
// UI thread right after that picture has been drawn, or after a bound when no picture comes
// (a window that starts hidden). Each job starts its own work and returns at once; whatever
// needs that work before it is done asks for it itself (see each job's owner).
class AfterFirstPaint : public QObject {
 public:
  static AfterFirstPaint& Instance();

  // Jobs run in the order they were added; one added after the run runs at once.
  void Add(std::function<void()> job);
  // Watches the window's first paint, which prints the probe's "painted" line (also when the
  // bound ran the jobs before it) and then runs the jobs.
  void Watch(QWidget* window, std::chrono::milliseconds bound);
  // Runs the jobs now (once): the bound passed, or a caller cannot wait for the picture.
  void Run();
  bool HasRun() const { return _ran; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<std::function<void()>> _jobs;
  QPointer<QWidget> _window;
  bool _painted = false;
  bool _ran = false;
};
