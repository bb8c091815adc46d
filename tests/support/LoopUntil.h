#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace testing_support {

// Runs the event loop, asking `done` every pollMs, until it holds or boundMs passed. A
// predicate may record what it sees (the frames of an animation, the sentences highlighted):
// once it held it is never asked again, so what it recorded stays what made it hold.
inline bool LoopUntil(const std::function<bool()>& done, int boundMs, int pollMs) {
  bool held = done();
  if (held) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&]() {
    if (held) return;
    held = done();
    if (held) loop.quit();
  });
  poll.start(pollMs);
  QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
  loop.exec();
  // A loop ended by the bound (or by a quit from elsewhere) takes one last look.
  return held || (held = done());
}

}  // namespace testing_support
