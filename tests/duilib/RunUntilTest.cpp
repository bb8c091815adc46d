#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "duilib/TestWindow.h"

namespace {

// Runs the event loop until every timer that RunUntil could have left behind had its turn:
// timers fire in the order they fall due, so once a timer of the poll's interval (1 ms), started
// now, has fired twice, any poll timer still running from before has fired too.
void LetLeftTimersFire() {
  QEventLoop loop;
  QTimer sentinel;
  int ticks = 0;
  QObject::connect(&sentinel, &QTimer::timeout, [&] {
    if (++ticks == 2) loop.quit();
  });
  sentinel.start(1);
  loop.exec();
}

// Tests record inside their predicates (frames seen, sentences highlighted): a predicate asked
// again after it held recorded a frame that changed meanwhile twice.
TEST(RunUntilTest, APredicateIsNeverAskedAgainOnceItHeld) {
  struct Case {
    int holdsOnCall;  // 0: never
    int boundMs;
    bool held;
    int calls;  // -1: any number
  };
  const Case cases[] = {
      {1, 5000, true, 1},
      {3, 5000, true, 3},
      {0, 50, false, -1},
  };
  for (const Case& c : cases) {
    int calls = 0;
    const bool held =
        duitest::RunUntil([&] { return ++calls >= c.holdsOnCall && c.holdsOnCall > 0; }, c.boundMs);
    EXPECT_EQ(held, c.held) << c.holdsOnCall;
    if (c.calls >= 0) {
      EXPECT_EQ(calls, c.calls) << c.holdsOnCall;
    }
    // Nothing asks it later either, from a timer left behind.
    const int after = calls;
    LetLeftTimersFire();
    EXPECT_EQ(calls, after) << c.holdsOnCall;
  }
}

}  // namespace
