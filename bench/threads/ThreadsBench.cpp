// Pool dispatch latency (post to task start, median and p99) and the message window's
// throughput: 1,000,000 posts from 8 threads to the UI thread, each handled exactly once,
// beside a plain mutex + condition-variable queue handing the same messages to one thread.
#include "base/MsgWindow.h"
#include "base/ParallelThreadMgr.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPosters = 8;
constexpr int kMessages = 1000000;

// The clock runs from just before PostTask to the first locked line of the task, so the pool's
// queueing and thread wake-up are measured but the wake-up of this thread is not. One task is in
// flight at a time.
void BM_PoolDispatchLatency(benchmark::State& state) {
  CParallelThreadMgr pool;
  pool.Init(20);
  std::vector<double> micros;
  for (auto _ : state) {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    Clock::time_point at;
    const auto posted = Clock::now();
    pool.PostTask(MakeBaseTask(nullptr, L"bench", [&](TaskContext*) {
      // Notifying with m still held keeps cv alive: the waiter cannot leave wait() and end the
      // iteration, which destroys cv, before the task lets go of m.
      std::lock_guard<std::mutex> lock(m);
      at = Clock::now();
      started = true;
      cv.notify_one();
    }));
    std::unique_lock<std::mutex> lock(m);
    // The predicate covers a task that ran before this wait began; its notification would
    // otherwise be missed.
    cv.wait(lock, [&] { return started; });
    micros.push_back(std::chrono::duration<double, std::micro>(at - posted).count());
  }
  pool.UnInit();
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  // With the 5000 iterations set below, the sorted index is 5000 * 99 / 100 = 4950, and the median
  // is index 2500.
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_PoolDispatchLatency)->Iterations(5000)->UseRealTime();

void BM_MsgWindowPostsToUiThread(benchmark::State& state) {
  testing_support::TempFolder runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
  // QCoreApplication keeps references to argc and argv, so both must outlive app.
  int argc = 1;
  char arg0[] = "bench";
  char* argv[] = {arg0, nullptr};
  QCoreApplication app(argc, argv);
  for (auto _ : state) {
    MsgWindow window;
    MsgWindow::Handle handle;
    window.Create(L"qvdxBenchMsgWnd", handle);
    std::vector<int> seen(kMessages, 0);
    int handled = 0;
    // The handler counts without a lock, so it relies on running on one thread only.
    window.RegisterHandler(0x2500, [&](uint32_t, uintptr_t, intptr_t l) {
      ++seen[static_cast<std::size_t>(l)];
      if (++handled == kMessages) QCoreApplication::quit();
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t) {
      posters.emplace_back([&, t] {
        // Poster t sends t, t + 8, t + 16 and so on: 125,000 numbers per thread, with no number
        // shared between two threads.
        for (int i = t; i < kMessages; i += kPosters) handle->Post(0x2500, 0, i);
      });
    }
    QCoreApplication::exec();
    // The posters use handle, so they are joined before the window is destroyed.
    for (auto& p : posters) p.join();
    window.Destroy();
    // The total alone could be reached with one message doubled and another missing, hence the
    // check per number.
    if (std::count(seen.begin(), seen.end(), 1) != kMessages)
      state.SkipWithError("lost or doubled");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MsgWindowPostsToUiThread)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MutexCondvarQueueToOneThread(benchmark::State& state) {
  for (auto _ : state) {
    std::mutex m;
    std::condition_variable cv;
    std::deque<int> queue;
    std::vector<int> seen(kMessages, 0);
    std::thread consumer([&] {
      for (int handled = 0; handled < kMessages;) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return !queue.empty(); });
        const int v = queue.front();
        queue.pop_front();
        // Unlocking before the count keeps the posters from waiting on work that needs no lock;
        // seen belongs to the consumer until it is joined.
        lock.unlock();
        ++seen[static_cast<std::size_t>(v)];
        ++handled;
      }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosters; ++t) {
      posters.emplace_back([&, t] {
        for (int i = t; i < kMessages; i += kPosters) {
          {
            std::lock_guard<std::mutex> lock(m);
            queue.push_back(i);
          }
          cv.notify_one();
        }
      });
    }
    for (auto& p : posters) p.join();
    consumer.join();
    if (std::count(seen.begin(), seen.end(), 1) != kMessages)
      state.SkipWithError("lost or doubled");
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MutexCondvarQueueToOneThread)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
