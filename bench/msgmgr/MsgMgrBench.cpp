// Latency of a result from a worker's MsgMgr::PostMsg to its handler on the UI thread (median
// and p99), while 8 workers are busy and each posts a result after every slice of work, beside
// a queued QMetaObject::invokeMethod carrying the same record to the same thread. Goal: ours at
// most 1.5 times the reference.
#include "base/MsgWindow.h"
#include "logic/BaseMsg.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWorkers = 8;
constexpr int kPerWorker = 20000;
// The first results of a run meet a cold queue and cold caches.
constexpr int kWarmUp = 2000;
// CPU work between two posts of one worker, so the workers are busy rather than only posting.
constexpr auto kWorkSlice = std::chrono::microseconds(100);

struct TimedMsg : BaseMsg {
  Clock::time_point postedAt;
};

QCoreApplication& App() {
  static testing_support::TempFolder runtime;
  static QCoreApplication* app = [] {
    ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
    static int argc = 1;
    static char arg0[] = "bench";
    static char* argv[] = {arg0, nullptr};
    return new QCoreApplication(argc, argv);
  }();
  return *app;
}

void BusyFor(std::chrono::microseconds slice) {
  const auto until = Clock::now() + slice;
  volatile unsigned sink = 0;
  while (Clock::now() < until) {
    for (int i = 0; i < 64; ++i) sink = sink * 31 + static_cast<unsigned>(i);
  }
}

// Runs the workers once, each handing its results to `post`; `received` is what the UI-side
// handler calls. Returns the latencies in microseconds, warm-up dropped.
std::vector<double> Measure(const std::function<void(std::shared_ptr<TimedMsg>)>& post,
                            std::function<void(const TimedMsg&)>& received) {
  std::vector<double> micros;
  micros.reserve(kWorkers * kPerWorker);
  QEventLoop loop;
  received = [&](const TimedMsg& msg) {
    micros.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - msg.postedAt).count());
    if (micros.size() == static_cast<std::size_t>(kWorkers * kPerWorker)) loop.quit();
  };
  std::vector<std::thread> workers;
  QTimer::singleShot(0, &loop, [&] {
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&, w] {
        for (int i = 0; i < kPerWorker; ++i) {
          BusyFor(kWorkSlice);
          auto msg = std::make_shared<TimedMsg>();
          msg->taskId = w;
          msg->isSuccess = true;
          msg->progress = i;
          msg->postedAt = Clock::now();
          post(std::move(msg));
        }
      });
    }
  });
  loop.exec();
  for (auto& worker : workers) worker.join();
  micros.erase(micros.begin(), micros.begin() + kWarmUp);
  return micros;
}

void Report(benchmark::State& state, std::vector<double> micros) {
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["results"] = static_cast<double>(micros.size());
}

void BM_MsgMgrPostToUiHandler(benchmark::State& state) {
  App();
  MsgWindow window;
  TaskMgr tasks;
  MsgMgr messages(window, tasks);
  tasks.SetMsgMgr(&messages);
  messages.Init();
  std::function<void(const TimedMsg&)> received;
  // The media engine's id: its progress results write no log lines.
  messages.BindResult<TimedMsg>(MSG_FFMPEG_FUNC,
                                [&](const std::shared_ptr<TimedMsg>& msg) { received(*msg); });
  std::vector<double> all;
  for (auto _ : state) {
    auto micros = Measure(
        [&](std::shared_ptr<TimedMsg> msg) { messages.PostMsg(MSG_FFMPEG_FUNC, msg); }, received);
    all.insert(all.end(), micros.begin(), micros.end());
  }
  window.Destroy();
  Report(state, std::move(all));
}
BENCHMARK(BM_MsgMgrPostToUiHandler)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_QueuedInvokeMethodToUiThread(benchmark::State& state) {
  App();
  QObject receiver;
  std::function<void(const TimedMsg&)> received;
  std::vector<double> all;
  for (auto _ : state) {
    auto micros = Measure(
        [&](std::shared_ptr<TimedMsg> msg) {
          QMetaObject::invokeMethod(
              &receiver,
              [&received, msg = std::shared_ptr<BaseMsg>(std::move(msg))] {
                received(static_cast<const TimedMsg&>(*msg));
              },
              Qt::QueuedConnection);
        },
        received);
    all.insert(all.end(), micros.begin(), micros.end());
  }
  Report(state, std::move(all));
}
BENCHMARK(BM_QueuedInvokeMethodToUiThread)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
