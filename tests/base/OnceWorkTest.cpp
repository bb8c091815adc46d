/*
 * Checks a piece of work that runs at most once, either on a thread of its own after Start or on
 * the thread of the first caller to Need it. Probe supplies the work and records what happened;
 * its promises let a test hold the work at a known point, so that waiting, time-outs and Close are
 * tried while it is surely running.
 */
#include "base/OnceWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
// kLong bounds waits that should succeed, kShort those that should run out or not wait at all.
constexpr milliseconds kLong{60000};
constexpr milliseconds kShort{50};

// A work that counts its runs, remembers its thread and, when asked, stays inside until it is
// let go. Shared, so a work left running by its owner still has it.
struct Probe {
  std::atomic<int> runs{0};
  std::thread::id thread;
  int result = 0;
  // A promise can be set only once, so a second run would throw here, after runs had already
  // counted it.
  std::promise<void> entered;
  std::shared_future<void> letGo;
  std::promise<void> release;
  std::promise<void> finished;

  explicit Probe(bool hold) {
    // Without hold, letGo stays invalid and the work skips its wait.
    if (hold) letGo = release.get_future().share();
  }
  std::function<void()> Work() {
    return [this] {
      thread = std::this_thread::get_id();
      ++runs;
      entered.set_value();
      if (letGo.valid()) letGo.wait();
      result = 42;
      finished.set_value();
    };
  }
};

TEST(OnceWork, StartRunsTheWorkOnceOnAThreadOfItsOwn) {
  Probe probe(false);
  COnceWork work(probe.Work());
  EXPECT_EQ(work.GetState(), COnceWork::State::NotBegun);
  ASSERT_TRUE(work.Start());
  EXPECT_FALSE(work.Start());
  ASSERT_TRUE(work.Need(kLong));
  EXPECT_EQ(work.GetState(), COnceWork::State::Done);
  EXPECT_EQ(probe.result, 42);
  EXPECT_NE(probe.thread, std::this_thread::get_id());
  EXPECT_TRUE(work.Need(kLong));
  EXPECT_EQ(probe.runs, 1);
}

TEST(OnceWork, NeededBeforeItsStartItRunsOnTheCallersThread) {
  Probe probe(false);
  COnceWork work(probe.Work());
  // The work has not begun, so Need runs it here instead of waiting.
  ASSERT_TRUE(work.Need(kShort));
  EXPECT_EQ(probe.thread, std::this_thread::get_id());
  EXPECT_EQ(probe.result, 42);
  // The later start finds it done and starts nothing.
  EXPECT_FALSE(work.Start());
  EXPECT_EQ(probe.runs, 1);
}

TEST(OnceWork, CallersWhoNeedItWhileItRunsWaitAndSeeItsResult) {
  Probe probe(true);
  COnceWork work(probe.Work());
  ASSERT_TRUE(work.Start());
  // Makes sure the work is inside before the callers ask for it.
  probe.entered.get_future().wait();
  std::vector<std::future<int>> callers;
  for (int i = 0; i < 8; ++i) {
    callers.push_back(
        std::async(std::launch::async, [&] { return work.Need(kLong) ? probe.result : -1; }));
  }
  // Callers that reach Need only after this find the work done and must get 42 too.
  probe.release.set_value();
  for (auto& caller : callers) EXPECT_EQ(caller.get(), 42);
  EXPECT_EQ(probe.runs, 1);
}

TEST(OnceWork, AWaitThatOutlastsItsBoundSaysSo) {
  Probe probe(true);
  COnceWork work(probe.Work());
  ASSERT_TRUE(work.Start());
  probe.entered.get_future().wait();
  EXPECT_FALSE(work.Need(kShort));
  // A wait that runs out changes nothing: the work stays Running and a later Need can succeed.
  EXPECT_EQ(work.GetState(), COnceWork::State::Running);
  probe.release.set_value();
  EXPECT_TRUE(work.Need(kLong));
}

TEST(OnceWork, ClosedBeforeItBeganItNeverRuns) {
  Probe probe(false);
  COnceWork work(probe.Work());
  EXPECT_TRUE(work.Close(kShort));
  EXPECT_EQ(work.GetState(), COnceWork::State::Closed);
  EXPECT_FALSE(work.Start());
  EXPECT_FALSE(work.Need(kShort));
  EXPECT_EQ(probe.runs, 0);
}

TEST(OnceWork, ClosedWhileItRunsItIsWaitedForWithinTheBound) {
  Probe probe(true);
  auto work = std::make_unique<COnceWork>(probe.Work());
  ASSERT_TRUE(work->Start());
  probe.entered.get_future().wait();
  // Close may begin before or after the release; it has to return true either way.
  auto closing = std::async(std::launch::async, [&] { return work->Close(kLong); });
  probe.release.set_value();
  EXPECT_TRUE(closing.get());
  EXPECT_EQ(probe.result, 42);
  work.reset();
}

TEST(OnceWork, AWorkStillRunningAtTheEndIsLeftToFinishOnItsOwn) {
  auto probe = std::make_shared<Probe>(true);
  // Work() captures only a bare pointer to the probe, so the outer lambda's shared copy is what
  // keeps it alive for the thread.
  auto work = std::make_unique<COnceWork>([probe] { probe->Work()(); });
  ASSERT_TRUE(work->Start());
  probe->entered.get_future().wait();
  EXPECT_FALSE(work->Close(kShort));
  // Gone while its thread still works: that thread must not touch it any more.
  work.reset();
  probe->release.set_value();
  probe->finished.get_future().wait();
  EXPECT_EQ(probe->runs, 1);
}

}  // namespace
