/*
 * Checks the worker that runs queued tasks one after another, the thread class that can be started
 * again, and the events they wait on. The tests do not rely on sleeps: a task sets an event once
 * it runs, and the test waits for that event before its next step, which fixes the order between
 * the two threads. Counters changed in tasks are atomic, since the test reads them from its own
 * thread.
 */
#include "base/TaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// The longest time a wait may take. A passing wait ends as soon as its event is set, so this only
// turns a hang into a failure.
constexpr auto kWorkerHangGuard = 20s;

std::shared_ptr<CBaseTask> WorkerTask(TaskCallback callback) {
  return MakeBaseTask(nullptr, L"test", std::move(callback));
}

// A running first task that holds the worker until the test lets it go.
struct Blocker {
  // Wait for this before adding more tasks: from then on the worker is busy, and whatever is added
  // stays in the queue until `release` is set.
  platform::ManualResetEvent started;
  platform::ManualResetEvent release;
  // The callback uses this Blocker's events through `this`, so the Blocker must neither move nor
  // go away before the task has ended.
  std::shared_ptr<CBaseTask> task = WorkerTask([this](TaskContext*) {
    started.Set();
    release.WaitFor(kWorkerHangGuard);
  });
};

TEST(TaskManager, CancelledQueuedTaskNeverRuns) {
  auto worker = std::make_shared<CTaskManager>();
  ASSERT_TRUE(worker->Start());
  Blocker blocker;
  std::atomic<int> cancelledRan{0};
  platform::ManualResetEvent lastRan;
  auto cancelled = WorkerTask([&](TaskContext*) { ++cancelledRan; });
  ASSERT_TRUE(worker->AddTask(blocker.task));
  ASSERT_TRUE(blocker.started.WaitFor(kWorkerHangGuard));
  ASSERT_TRUE(worker->AddTask(cancelled));
  ASSERT_TRUE(worker->AddTask(WorkerTask([&](TaskContext*) { lastRan.Set(); })));
  EXPECT_TRUE(worker->CancelTask(cancelled->GetSerial()));
  // The first cancel took the task out of the queue, so its serial is not found a second time.
  EXPECT_FALSE(worker->CancelTask(cancelled->GetSerial()));
  blocker.release.Set();
  // FIFO: once the task queued behind it has run, the cancelled one would have too.
  ASSERT_TRUE(lastRan.WaitFor(kWorkerHangGuard));
  EXPECT_EQ(cancelledRan.load(), 0);
  worker->Stop();
}

// A worker takes tasks only between Start and Stop: it refuses them before the first Start as well
// as after Stop.
TEST(TaskManager, TaskAddedToAStoppedWorkerIsRefused) {
  auto worker = std::make_shared<CTaskManager>();
  EXPECT_FALSE(worker->AddTask(WorkerTask([](TaskContext*) {})));
  ASSERT_TRUE(worker->Start());
  worker->Stop();
  EXPECT_FALSE(worker->AddTask(WorkerTask([](TaskContext*) {})));
  EXPECT_FALSE(worker->CancelTask(1));
}

// Stop wins over queued work: with 10,000 tasks behind the running one, Stop returns once the
// running task ends and none of the queue runs.
TEST(TaskManager, StopLeavesAQueueOfTenThousandUnrun) {
  auto worker = std::make_shared<CTaskManager>();
  ASSERT_TRUE(worker->Start());
  platform::ManualResetEvent started;
  ASSERT_TRUE(worker->AddTask(WorkerTask([&](TaskContext* context) {
    started.Set();
    // Ends on the cancel that Stop sends.
    context->cancelEvent->WaitFor(kWorkerHangGuard);
  })));
  ASSERT_TRUE(started.WaitFor(kWorkerHangGuard));
  std::atomic<int> queuedRan{0};
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(worker->AddTask(WorkerTask([&](TaskContext*) { ++queuedRan; })));
  }
  EXPECT_TRUE(worker->Stop());
  // The queued tasks hold a reference to this local counter, so none of them may run after Stop,
  // or it would touch a variable that is gone.
  EXPECT_EQ(queuedRan.load(), 0);
  EXPECT_FALSE(worker->IsRunning());
}

// A task that ignores the stop outlives Stop; the worker it uses must stay valid until it ends.
TEST(TaskManager, StuckTaskIsLeftToFinishAfterTheTimeOut) {
  // These two are shared and captured by value, because the task goes on after the inner scope has
  // ended. `started` may be captured by reference, since the task uses it only before its long
  // wait.
  auto finished = std::make_shared<platform::ManualResetEvent>();
  auto release = std::make_shared<platform::ManualResetEvent>();
  platform::ManualResetEvent started;
  {
    auto worker = std::make_shared<CTaskManager>();
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(worker->AddTask(WorkerTask([&started, release, finished](TaskContext*) {
      started.Set();
      release->WaitFor(kWorkerHangGuard);
      finished->Set();
    })));
    ASSERT_TRUE(started.WaitFor(kWorkerHangGuard));
    // True here does not mean that the task has ended: `finished` is still unset below. Stop has
    // to give up before the task's own wait of 20 seconds runs out, or that check would fail.
    EXPECT_TRUE(worker->Stop());
  }
  EXPECT_FALSE(finished->IsSet());
  release->Set();
  EXPECT_TRUE(finished->WaitFor(kWorkerHangGuard));
}

TEST(TaskManager, CancelOfTheRunningTaskOnlySetsItsEvent) {
  auto worker = std::make_shared<CTaskManager>();
  ASSERT_TRUE(worker->Start());
  platform::ManualResetEvent started;
  std::atomic<bool> cancelled{false};
  auto task = WorkerTask([&](TaskContext* context) {
    started.Set();
    // Stores the result of the wait, so a wait that merely times out leaves `cancelled` false.
    cancelled = context->cancelEvent->WaitFor(kWorkerHangGuard);
  });
  ASSERT_TRUE(worker->AddTask(task));
  ASSERT_TRUE(started.WaitFor(kWorkerHangGuard));
  EXPECT_TRUE(worker->HasTask(task->GetSerial()));
  EXPECT_TRUE(worker->CancelTask(task->GetSerial()));
  // Stop waits for the running task, so `cancelled` has its value before it is read below.
  worker->Stop();
  EXPECT_TRUE(cancelled.load());
}

TEST(KtThread, SecondStartIsRefusedWhileTheThreadRuns) {
  platform::ManualResetEvent release;
  std::atomic<int> runs{0};
  CKtThread thread([&]() -> unsigned {
    ++runs;
    release.WaitFor(kWorkerHangGuard);
    return 0;
  });
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  // The event stays set, so the second run passes its wait at once.
  release.Set();
  ASSERT_TRUE(thread.WaitForExit(kWorkerHangGuard));
  // Ended: it may run again.
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(thread.WaitForExit(kWorkerHangGuard));
  // Two runs from three calls of Start: the refused one must not have run the function later
  // either.
  EXPECT_EQ(runs.load(), 2);
}

TEST(ManualResetEvent, EarlierEventWinsWhenSeveralAreSet) {
  auto group = std::make_shared<platform::EventGroup>();
  platform::ManualResetEvent stop(group);
  platform::ManualResetEvent work(group);
  work.Set();
  // The result is the place in the list: `work` alone gives 1, and with both set `stop` gives 0. A
  // loop that waits this way sees a stop before any further work.
  EXPECT_EQ(platform::ManualResetEvent::WaitForAny({&stop, &work}), 1u);
  stop.Set();
  EXPECT_EQ(platform::ManualResetEvent::WaitForAny({&stop, &work}), 0u);
  work.Reset();
  // Resetting one event leaves the other as it was, although they share a group, and the waits
  // above did not reset `stop`.
  EXPECT_TRUE(work.IsSet() == false && stop.IsSet());
}

}  // namespace
