#pragma once

// How long a thread with a Qt loop (the window's) goes without turning it, for tests and
// benchmarks that measure what the window waits for.
#include <QTimer>

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

namespace stall_watch {

constexpr int kStackDepth = 48;
// Filled by the window's thread in its signal handler, read by the watchdog once it is told.
inline void* g_frames[kStackDepth];
inline std::atomic<int> g_frameCount{0};
inline std::atomic<bool> g_sampled{false};

inline void OnSample(int /*signal*/) {
  g_frameCount.store(backtrace(g_frames, kStackDepth));
  g_sampled.store(true);
}

inline std::string Demangled(const char* symbol) {
  // "library(mangled+0x12) [0x...]"
  const char* open = std::strchr(symbol, '(');
  const char* plus = open != nullptr ? std::strchr(open, '+') : nullptr;
  if (open == nullptr || plus == nullptr || plus == open + 1) return symbol;
  const std::string mangled(open + 1, plus);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : mangled;
  std::free(name);
  return out.substr(0, 160);
}

}  // namespace stall_watch

// The longest gap between the turns of this thread's loop from Reset on, split by the kernel's
// own accounts of the thread: on a processor, waiting for one (the machine is busy), and blocked
// (a lock, a reply, the loop's own wait for work). Made with `stacksFrom`, a watchdog thread
// also samples the thread's stack in each gap that long (from 60 % of it on, and as often again
// while it goes on), printed by PrintStacks. It takes SIGPROF; one at a time in a process.
class WindowStallWatch {
 public:
  using Clock = std::chrono::steady_clock;
  explicit WindowStallWatch(std::chrono::milliseconds stacksFrom = std::chrono::milliseconds(0))
      : _stacks(stacksFrom.count() > 0), _reported(stacksFrom), _window(pthread_self()) {
    QObject::connect(&_timer, &QTimer::timeout, [this] { Turn(); });
    _timer.start(5);
    Reset();
    if (!_stacks) return;
    struct sigaction action {};
    action.sa_handler = stall_watch::OnSample;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder outside a signal handler
    _watchdog = std::thread([this] { Watch(); });
  }
  ~WindowStallWatch() {
    if (!_watchdog.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(_lock);
      _stopping = true;
    }
    _wake.notify_all();
    _watchdog.join();
  }
  // One gap between the loop's turns, in ms.
  struct Gap {
    double wall = 0, onCpu = 0, runnable = 0;
    double Blocked() const { return std::max(0.0, wall - onCpu - runnable); }
  };
  void Reset() {
    Turn();
    _longest = {};
    _longestBlocked = {};
    std::lock_guard<std::mutex> guard(_lock);
    _stalls.clear();
  }
  Gap Longest() {
    Turn();
    return _longest;
  }
  Gap LongestBlocked() {
    Turn();
    return _longestBlocked;
  }
  void PrintStacks(const char* phase) {
    std::lock_guard<std::mutex> guard(_lock);
    for (const Stall& stall : _stalls) {
      const double ms = std::chrono::duration<double, std::milli>(stall.length).count();
      if (stall.length < _reported) continue;
      std::printf("    %s: stall of %.0f ms, the window thread's stack %zu times in it:\n", phase,
                  ms, stall.samples.size());
      for (const Sample& sample : stall.samples) {
        std::printf("    at %.0f ms:\n",
                    std::chrono::duration<double, std::milli>(sample.after).count());
        char** symbols =
            backtrace_symbols(sample.frames.data(), static_cast<int>(sample.frames.size()));
        for (std::size_t i = 2; symbols != nullptr && i < sample.frames.size() && i < 24; ++i)
          std::printf("      %s\n", stall_watch::Demangled(symbols[i]).c_str());
        std::free(symbols);
      }
    }
  }

 private:
  struct Sample {
    Clock::duration after{};
    std::vector<void*> frames;
  };
  struct Stall {
    Clock::time_point began;
    Clock::duration length{};
    std::vector<Sample> samples;
  };

  // The thread's processor time, and its time waiting for a processor, in ms.
  static std::pair<double, double> ThreadTimes() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    double runnable = 0;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
      unsigned long long running = 0, waiting = 0;
      if (std::fscanf(f, "%llu %llu", &running, &waiting) == 2) runnable = waiting / 1e6;
      std::fclose(f);
    }
    return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, runnable};
  }

  void Turn() {
    const Clock::time_point now = Clock::now();
    const Clock::time_point last =
        Clock::time_point(Clock::duration(_lastTurn.exchange(now.time_since_epoch().count())));
    const auto [cpu, runnable] = ThreadTimes();
    Gap gap{std::chrono::duration<double, std::milli>(now - last).count(), cpu - _lastCpu,
            runnable - _lastRunnable};
    _lastCpu = cpu;
    _lastRunnable = runnable;
    if (gap.wall > _longest.wall) _longest = gap;
    if (gap.Blocked() > _longestBlocked.Blocked()) _longestBlocked = gap;
    if (!_stacks || now - last < _reported) return;
    std::lock_guard<std::mutex> guard(_lock);
    for (Stall& stall : _stalls)
      if (stall.began == last) stall.length = now - last;
  }

  // Samples a gap once it has lasted 60 % of the reported length, and as often again while it
  // goes on.
  void Watch() {
    const Clock::duration every = _reported * 6 / 10;
    std::unique_lock<std::mutex> guard(_lock);
    while (!_wake.wait_for(guard, std::chrono::milliseconds(5), [this] { return _stopping; })) {
      const Clock::time_point last = Clock::time_point(Clock::duration(_lastTurn.load()));
      const Clock::time_point now = Clock::now();
      if (now - last < every) continue;
      const bool known = !_stalls.empty() && _stalls.back().began == last;
      if (known && now - last - _stalls.back().samples.back().after < every) continue;
      stall_watch::g_sampled = false;
      guard.unlock();
      pthread_kill(_window, SIGPROF);
      for (int i = 0; i < 200 && !stall_watch::g_sampled; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      guard.lock();
      if (!stall_watch::g_sampled) continue;
      if (_stalls.empty() || _stalls.back().began != last) _stalls.push_back({last, {}, {}});
      Stall& stall = _stalls.back();
      stall.length = std::max(stall.length, now - last);
      stall.samples.push_back(
          {now - last,
           std::vector<void*>(stall_watch::g_frames,
                              stall_watch::g_frames + stall_watch::g_frameCount.load())});
    }
  }

  const bool _stacks;
  const std::chrono::milliseconds _reported;
  const pthread_t _window;
  QTimer _timer;
  std::atomic<Clock::rep> _lastTurn{0};
  double _lastCpu = 0, _lastRunnable = 0;
  Gap _longest, _longestBlocked;
  std::mutex _lock;
  std::condition_variable _wake;
  bool _stopping = false;
  std::vector<Stall> _stalls;
  std::thread _watchdog;
};

}  // namespace testing_support
