#include "base/ParallelThreadMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/LogCapture.h"

namespace {

using namespace std::chrono_literals;

// Generous bound for waits that only fail when the pool is broken; keeps a broken pool from
// hanging the suite.
constexpr auto kHangGuard = 20s;

class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(_m);
    _open = true;
    _cv.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(_m);
    return _cv.wait_for(lock, kHangGuard, [&] { return _open; });
  }

 private:
  std::mutex _m;
  std::condition_variable _cv;
  bool _open = false;
};

class Counter {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(_m);
    ++_count;
    _cv.notify_all();
  }
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> lock(_m);
    return _cv.wait_for(lock, kHangGuard, [&] { return _count >= n; });
  }
  int Get() {
    std::lock_guard<std::mutex> lock(_m);
    return _count;
  }

 private:
  std::mutex _m;
  std::condition_variable _cv;
  int _count = 0;
};

std::shared_ptr<CBaseTask> Task(TaskCallback callback) {
  return MakeBaseTask(nullptr, L"test", std::move(callback));
}

TEST(ParallelThreadMgr, TasksBeyondTheInitialWorkersRunAtTheSameTime) {
  CParallelThreadMgr pool;
  pool.Init(20);
  constexpr int kTasks = 25;
  Counter arrived;
  Counter finished;
  std::atomic<int> allMet{0};
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(pool.PostTask(Task([&](TaskContext*) {
      arrived.Add();
      // Only reachable when all 25 run at once.
      if (arrived.WaitFor(kTasks)) ++allMet;
      finished.Add();
    })));
  }
  ASSERT_TRUE(finished.WaitFor(kTasks));
  EXPECT_EQ(allMet.load(), kTasks);
  EXPECT_EQ(pool.GetWorkerCount(), 25u);
  pool.UnInit();
}

TEST(ParallelThreadMgr, NextPostTakesTheFrontIdleWorkerInsteadOfANewThread) {
  CParallelThreadMgr pool;
  pool.Init(2);
  std::vector<std::thread::id> ran;
  for (int i = 0; i < 2; ++i) {
    Counter done;
    ASSERT_TRUE(pool.PostTask(Task([&](TaskContext*) {
      ran.push_back(std::this_thread::get_id());
      done.Add();
    })));
    ASSERT_TRUE(done.WaitFor(1));
  }
  // The first worker rejoins the idle list only at its end, so the second post takes the other.
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_NE(ran[0], ran[1]);
  EXPECT_EQ(pool.GetWorkerCount(), 2u);
  pool.UnInit();
}

TEST(ParallelThreadMgr, CancelAnswersByWhereTheTaskIs) {
  CParallelThreadMgr pool;
  pool.Init(1);
  EXPECT_FALSE(pool.CancelTask(0));
  EXPECT_FALSE(pool.CancelTask(-5));

  Gate started;
  std::atomic<bool> sawCancel{false};
  auto running = Task([&](TaskContext* context) {
    started.Open();
    sawCancel = context->cancelEvent->WaitFor(kHangGuard);
  });
  ASSERT_TRUE(pool.PostTask(running));
  ASSERT_TRUE(started.Wait());
  EXPECT_TRUE(pool.IsTaskExist(running->GetSerial()));
  EXPECT_TRUE(pool.CancelTask(running->GetSerial()));
  // The worker went back to the idle list while the task still finishes.
  EXPECT_FALSE(pool.IsTaskExist(running->GetSerial()));

  Counter done;
  auto finished = Task([&](TaskContext*) { done.Add(); });
  ASSERT_TRUE(pool.PostTask(finished));
  ASSERT_TRUE(done.WaitFor(1));
  pool.UnInit();
  EXPECT_TRUE(sawCancel.load());
  EXPECT_FALSE(pool.CancelTask(finished->GetSerial()));
}

TEST(ParallelThreadMgr, ClearDeviceTasksTreatsEmptyNameAsNoDevice) {
  CParallelThreadMgr pool;
  pool.Init(1);
  EXPECT_FALSE(pool.ClearDeviceTasks(L"camera"));
  EXPECT_FALSE(pool.ClearDeviceTasks(L""));

  Gate started;
  std::atomic<bool> sawCancel{false};
  auto task = Task([&](TaskContext* context) {
    started.Open();
    sawCancel = context->cancelEvent->WaitFor(kHangGuard);
  });
  ASSERT_TRUE(pool.PostTask(task));
  ASSERT_TRUE(started.Wait());
  EXPECT_FALSE(pool.ClearDeviceTasks(L"camera"));
  EXPECT_TRUE(pool.ClearDeviceTasks(L""));
  EXPECT_FALSE(pool.IsTaskExist(task->GetSerial()));
  EXPECT_FALSE(pool.ClearDeviceTasks(L"nodevice"));
  pool.UnInit();
  EXPECT_TRUE(sawCancel.load());
}

// The life of the pool and of its threads is a maintainer's business: it goes to the log, never
// to the terminal of the user who started the program.
TEST(ParallelThreadMgr, LivesOfThePoolAndItsThreadsAreLoggedNotPrinted) {
  testing_support::LogCapture log;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    CParallelThreadMgr pool;
    pool.Init(1);
    pool.UnInit();
  }
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  for (const std::wstring text :
       {L"Thread Create!", L"Thread Start!", L"Thread Destroy!", L"ParallelThreadMgr Destroy"}) {
    const std::string narrow(text.begin(), text.end());
    EXPECT_EQ(out.find(narrow), std::string::npos) << narrow;
    EXPECT_EQ(err.find(narrow), std::string::npos) << narrow;
    EXPECT_GE(log.Count(text), 1) << narrow;
  }
}

TEST(ParallelThreadMgr, SecondInitReplacesTheWorkers) {
  CParallelThreadMgr pool;
  pool.Init(3);
  EXPECT_EQ(pool.GetWorkerCount(), 3u);
  pool.Init(2);
  EXPECT_EQ(pool.GetWorkerCount(), 2u);
  pool.UnInit();
  EXPECT_EQ(pool.GetWorkerCount(), 0u);
}

// A pool started empty takes its warm workers later: the busy worker stays with its task, is
// counted, and the new ones take the posts that come while it is busy.
TEST(ParallelThreadMgr, WorkersStartedLaterJoinThoseThere) {
  CParallelThreadMgr pool;
  pool.Init(0);
  pool.StartWorkersUpTo(0);
  EXPECT_EQ(pool.GetWorkerCount(), 0u);
  Gate started;
  Gate release;
  auto busy = Task([&](TaskContext*) {
    started.Open();
    release.Wait();
  });
  ASSERT_TRUE(pool.PostTask(busy));
  ASSERT_TRUE(started.Wait());
  EXPECT_EQ(pool.GetWorkerCount(), 1u);
  pool.StartWorkersUpTo(3);
  EXPECT_EQ(pool.GetWorkerCount(), 3u);
  EXPECT_TRUE(pool.IsTaskExist(busy->GetSerial()));
  pool.StartWorkersUpTo(2);
  EXPECT_EQ(pool.GetWorkerCount(), 3u);
  Counter done;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool.PostTask(Task([&](TaskContext*) { done.Add(); })));
  ASSERT_TRUE(done.WaitFor(2));
  EXPECT_EQ(pool.GetWorkerCount(), 3u);
  release.Open();
  pool.UnInit();
  EXPECT_TRUE(busy->IsDone());
}

TEST(ParallelThreadMgr, SecondInitStopsABusyWorkerOfTheFirst) {
  CParallelThreadMgr pool;
  pool.Init(1);
  Gate started;
  std::atomic<bool> sawStop{false};
  auto task = Task([&](TaskContext* context) {
    started.Open();
    sawStop = context->cancelEvent->WaitFor(kHangGuard);
  });
  ASSERT_TRUE(pool.PostTask(task));
  ASSERT_TRUE(started.Wait());
  pool.Init(1);
  // Stopped and waited for: the task saw the request before Init returned.
  EXPECT_TRUE(sawStop.load());
  EXPECT_TRUE(task->IsDone());
  EXPECT_FALSE(pool.IsTaskExist(task->GetSerial()));
  EXPECT_EQ(pool.GetWorkerCount(), 1u);
  pool.UnInit();
}

TEST(ParallelThreadMgr, EmptyTaskIsRefused) {
  CParallelThreadMgr pool;
  EXPECT_FALSE(pool.PostTask(nullptr));
  EXPECT_EQ(MakeBaseTask(nullptr, L"x", TaskCallback()), nullptr);
  EXPECT_EQ(pool.GetWorkerCount(), 0u);
}

TEST(ParallelThreadMgr, TaskSerialsCountUpFromOnePerTask) {
  auto a = Task([](TaskContext*) {});
  auto b = Task([](TaskContext*) {});
  EXPECT_GE(a->GetSerial(), 1);
  EXPECT_EQ(b->GetSerial(), a->GetSerial() + 1);
}

TEST(ParallelThreadMgr, ContextCarriesOwnerSerialAndName) {
  CParallelThreadMgr pool;
  int owner = 0;
  Counter done;
  TaskContext seen;
  auto task = MakeBaseTask(&owner, L"名字", [&](TaskContext* context) {
    seen = *context;
    done.Add();
  });
  ASSERT_TRUE(pool.PostTask(task));
  ASSERT_TRUE(done.WaitFor(1));
  pool.UnInit();
  EXPECT_EQ(seen.owner, &owner);
  EXPECT_EQ(seen.serial, task->GetSerial());
  EXPECT_EQ(seen.name, L"名字");
  EXPECT_NE(seen.cancelEvent, nullptr);
  EXPECT_TRUE(task->IsDone());
}

TEST(ParallelThreadMgr, ThrowingTaskDoesNotTakeTheWorkerDown) {
  CParallelThreadMgr pool;
  pool.Init(1);
  Counter done;
  ASSERT_TRUE(pool.PostTask(Task([&](TaskContext*) {
    done.Add();
    throw std::runtime_error("boom");
  })));
  ASSERT_TRUE(done.WaitFor(1));
  ASSERT_TRUE(pool.PostTask(Task([&](TaskContext*) { done.Add(); })));
  EXPECT_TRUE(done.WaitFor(2));
  pool.UnInit();
}

// A failed thread start must not make a post look accepted, nor leave a dead worker in the
// idle list to swallow later posts.
TEST(ParallelThreadMgr, FailedThreadStartIsNotReportedAsAccepted) {
  struct Case {
    const char* name;
    int failures;  // launches that fail before the system is asked
    bool accepted;
  } cases[] = {{"every start fails", 1000, false}, {"only the initial worker fails", 1, true}};
  for (const Case& c : cases) {
    auto failuresLeft = std::make_shared<std::atomic<int>>(c.failures);
    CParallelThreadMgr pool([failuresLeft](std::function<void()> body, std::thread& out) {
      if (failuresLeft->fetch_sub(1) > 0) return false;
      return LaunchSystemThread(std::move(body), out);
    });
    pool.Init(1);
    Counter ran;
    EXPECT_EQ(pool.PostTask(Task([&](TaskContext*) { ran.Add(); })), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_TRUE(ran.WaitFor(1)) << c.name;
    }
    pool.UnInit();
    EXPECT_EQ(ran.Get(), c.accepted ? 1 : 0) << c.name;
  }
}

// Tasks that ignore the stop request share one exit time-out; waiting a full time-out for each
// in turn would hold every caller of the pool for as many seconds as there are stuck tasks.
TEST(ParallelThreadMgr, StoppingManyStuckTasksWaitsOneTimeOutForAll) {
  constexpr int kStuck = 30;
  auto release = std::make_shared<platform::ManualResetEvent>();
  auto stuck = std::make_shared<Counter>();
  std::atomic<bool> releasedBeforeUnInitReturned{false};
  {
    CParallelThreadMgr pool;
    pool.Init(kStuck);
    for (int i = 0; i < kStuck; ++i) {
      ASSERT_TRUE(pool.PostTask(Task([release, stuck](TaskContext*) {
        stuck->Add();
        release->WaitFor(kHangGuard);
      })));
    }
    ASSERT_TRUE(stuck->WaitFor(kStuck));
    // Half the suite's hang guard: far beyond one time-out, far below one per stuck task.
    std::thread watchdog([&] {
      if (!release->WaitFor(kHangGuard / 2)) {
        releasedBeforeUnInitReturned = true;
        release->Set();
      }
    });
    pool.UnInit();
    release->Set();
    watchdog.join();
    EXPECT_EQ(pool.GetWorkerCount(), 0u);
  }
  EXPECT_FALSE(releasedBeforeUnInitReturned.load());
}

TEST(ParallelThreadMgr, StopWhilePostingManyTasksNeverRunsARefusedTask) {
  CParallelThreadMgr pool;
  pool.Init(4);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2500;
  std::atomic<int> refusedButRan{0};
  std::atomic<int> accepted{0};
  std::atomic<int> ran{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        auto flag = std::make_shared<std::atomic<int>>(0);  // 1 refused, 2 ran
        const bool ok = pool.PostTask(Task([flag, &ran, &refusedButRan](TaskContext*) {
          if (flag->exchange(2) == 1) ++refusedButRan;
          ++ran;
        }));
        if (ok) {
          ++accepted;
        } else if (flag->exchange(1) == 2) {
          ++refusedButRan;
        }
      }
    });
  }
  pool.UnInit();
  for (auto& t : posters) t.join();
  pool.UnInit();
  EXPECT_EQ(refusedButRan.load(), 0);
  EXPECT_LE(ran.load(), accepted.load());
}

}  // namespace
