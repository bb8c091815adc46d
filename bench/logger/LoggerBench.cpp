// 1,000,000 entries from 8 threads: what a call costs the caller, how long until every entry
// is in the files (or counted as sacrificed to the queue bound), and a single-threaded fwrite
// of the same bytes for comparison. Then the capacity: the highest steady rate at which eight
// threads can log with nothing dropped (goal: 1,000,000 entries a second in all), and what a
// call costs the caller at half that rate (goal: p99 under 10 us).
#include <benchmark/benchmark.h>
#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Logger.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 8;
constexpr int kPerThread = 125000;
constexpr int kTotal = kThreads * kPerThread;

using Clock = std::chrono::steady_clock;

// The flood's time until everything is on disk, for the comparison printed after fwrite's.
double g_floodAllOnDiskMs = 0;

// Entries in the files, not counting the logger's own lines that tell of dropped entries.
uint64_t CountEntries(const fs::path& folder) {
  const std::string endOfLine("\r\0\n\0", 4);
  const std::string told = platform::WideToUtf16LeBytes(L"Logger: suppressed ");
  uint64_t count = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string bytes = testing_support::ReadBytes(item.path());
    for (std::size_t at = bytes.find(endOfLine); at != std::string::npos;
         at = bytes.find(endOfLine, at + 4)) {
      ++count;
    }
    for (std::size_t at = bytes.find(told); at != std::string::npos;
         at = bytes.find(told, at + told.size())) {
      --count;
    }
  }
  return count;
}

struct PacedRun {
  uint64_t logged = 0;
  uint64_t dropped = 0;
  int64_t medianNs = 0;
  int64_t p99Ns = 0;
  // Whether the callers kept the pace: a rate they cannot even offer is no rate the logger met.
  bool keptPace = true;
  uint64_t skipped = 0;
};

// Eight threads log `totalRate` entries a second in all for `seconds`: every 100 us each
// thread logs what falls due by then and sleeps to the next tick, the threads' ticks spread
// over the interval, as a steady load from many sources would arrive.
PacedRun LogAtRate(double totalRate, double seconds) {
  constexpr auto kTick = std::chrono::microseconds(100);
  const double perThreadPerNs = totalRate / kThreads / 1e9;
  const auto duration =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  testing_support::TempFolder folder;
  PacedRun run;
  std::vector<std::vector<int64_t>> costs(kThreads);
  std::vector<uint64_t> skipped(kThreads, 0);
  {
    Logger logger;
    logger.SetLogFile(folder.wstr() + L"/QvAudio.log");
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(20);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        // The default slack of 50 us would bunch the ticks.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        std::vector<int64_t>& mine = costs[t];
        mine.reserve(static_cast<std::size_t>(totalRate / kThreads * seconds * 1.1) + 16);
        const Clock::time_point first = start + kTick * t / kThreads;
        const double perTick = perThreadPerNs * std::chrono::nanoseconds(kTick).count();
        double owed = 0;
        uint64_t done = 0;
        for (Clock::time_point tick = first; tick < start + duration; tick += kTick) {
          std::this_thread::sleep_until(tick);
          // A thread woken late skips the ticks it missed rather than logging them in one
          // burst: the load stays steady, and what it skipped counts against keeping the pace.
          const auto late = Clock::now() - tick;
          if (late > kTick) {
            const auto missed = late / kTick;
            tick += kTick * missed;
            skipped[t] += static_cast<uint64_t>(missed * perTick);
          }
          owed += perTick;
          for (; owed >= 1; owed -= 1) {
            const Clock::time_point before = Clock::now();
            LogFormat(&logger, __LINE__, 4, L"" __FILE__, L"entry %d of thread %d: %ls",
                      static_cast<int>(done), t, L"some text of a typical length for a log line");
            mine.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before)
                    .count());
            ++done;
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    uint64_t skippedAll = 0;
    for (uint64_t n : skipped) skippedAll += n;
    run.skipped = skippedAll;
    // The callers offered the rate when they skipped at most 5 % of it.
    run.keptPace = skippedAll <= static_cast<uint64_t>(totalRate * seconds / 20);
    logger.WaitUntilWritten(600000);
    run.dropped = logger.DroppedCount();
    logger.Shutdown();
  }
  std::vector<int64_t> all;
  for (const auto& mine : costs) all.insert(all.end(), mine.begin(), mine.end());
  run.logged = all.size();
  if (!all.empty()) {
    std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
    run.medianNs = all[all.size() / 2];
    std::nth_element(all.begin(), all.begin() + all.size() * 99 / 100, all.end());
    run.p99Ns = all[all.size() * 99 / 100];
  }
  return run;
}

// Steps the rate up until entries are dropped (a step gets three tries, as a busy machine can
// hold up the writer once), then measures the callers at half the highest clean rate (at half
// the goal when no step was clean).
void BM_LoggerCapacityEightThreadsNothingDropped(benchmark::State& state) {
  const double steps[] = {250e3, 500e3, 750e3, 1e6, 1.25e6, 1.5e6, 2e6, 2.5e6, 3e6, 4e6, 5e6};
  for (auto _ : state) {
    double highest = 0;
    uint64_t droppedAtNext = 0;
    for (double rate : steps) {
      bool clean = false;
      for (int attempt = 0; attempt < 3 && !clean; ++attempt) {
        const PacedRun run = LogAtRate(rate, 0.5);
        clean = run.dropped == 0 && run.keptPace;
        droppedAtNext = run.dropped;
      }
      if (!clean) break;
      highest = rate;
    }
    const double halfRate = highest > 0 ? highest / 2 : 500e3;
    const PacedRun half = LogAtRate(halfRate, 1.0);
    state.counters["highest_clean_rate_per_s"] = highest;
    state.counters["dropped_at_next_step"] = static_cast<double>(droppedAtNext);
    state.counters["half_rate_caller_median_ns"] = static_cast<double>(half.medianNs);
    state.counters["half_rate_caller_p99_ns"] = static_cast<double>(half.p99Ns);
    state.counters["half_rate_dropped"] = static_cast<double>(half.dropped);
    std::printf(
        "capacity: %.0f entries/s from %d threads with nothing dropped (goal: 1000000 or more)\n"
        "at %.0f entries/s: caller median %.2f us, p99 %.2f us (goal: p99 under 10 us), "
        "%llu dropped, %llu not offered as the callers were woken late\n",
        highest, kThreads, halfRate, half.medianNs / 1000.0, half.p99Ns / 1000.0,
        static_cast<unsigned long long>(half.dropped),
        static_cast<unsigned long long>(half.skipped));
  }
}

void BM_LoggerEightThreads(benchmark::State& state) {
  for (auto _ : state) {
    testing_support::TempFolder folder;
    uint64_t dropped = 0;
    std::vector<int64_t> costs(kTotal);
    double allOnDiskMs = 0;
    double callersMs = 0;
    {
      Logger logger;
      logger.SetLogFile(folder.wstr() + L"/QvAudio.log");
      const Clock::time_point start = Clock::now();
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, &costs, t] {
          int64_t* mine = costs.data() + static_cast<std::size_t>(t) * kPerThread;
          for (int i = 0; i < kPerThread; ++i) {
            const Clock::time_point before = Clock::now();
            LogFormat(&logger, __LINE__, 4, L"" __FILE__, L"entry %d of thread %d: %ls", i, t,
                      L"some text of a typical length for a log line");
            mine[i] =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count();
          }
        });
      }
      for (std::thread& thread : threads) thread.join();
      callersMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      logger.WaitUntilWritten(600000);
      allOnDiskMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      dropped = logger.DroppedCount();
      logger.Shutdown();
    }
    const uint64_t inFiles = CountEntries(folder.path());
    std::nth_element(costs.begin(), costs.begin() + kTotal / 2, costs.end());
    const int64_t median = costs[kTotal / 2];
    std::nth_element(costs.begin(), costs.begin() + kTotal * 99 / 100, costs.end());
    const int64_t p99 = costs[kTotal * 99 / 100];
    state.counters["caller_median_ns"] = static_cast<double>(median);
    state.counters["caller_p99_ns"] = static_cast<double>(p99);
    state.counters["all_on_disk_ms"] = allOnDiskMs;
    state.counters["callers_done_ms"] = callersMs;
    state.counters["entries_in_files"] = static_cast<double>(inFiles);
    state.counters["dropped_by_queue_bound"] = static_cast<double>(dropped);
    g_floodAllOnDiskMs = allOnDiskMs;
    std::printf(
        "flood of %d entries from %d threads: caller median %.2f us, p99 %.2f us, "
        "%llu dropped\n",
        kTotal, kThreads, median / 1000.0, p99 / 1000.0, static_cast<unsigned long long>(dropped));
    // The queue keeps at most 1001 entries and sacrifices the oldest under a flood; every
    // entry must be either in the files or counted as sacrificed.
    if (inFiles + dropped != kTotal) {
      state.SkipWithError("entries lost: files plus dropped do not add up to the count logged");
    }
  }
}

void BM_FwriteSameBytesOneThread(benchmark::State& state) {
  std::string bytes;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      bytes += platform::WideToUtf16LeBytes(
          L"2026-03-05 07:08:09 | INFO | ThreadID:12345 | File: LoggerBench.cpp | Line:61:entry " +
          std::to_wstring(i) + L" of thread " + std::to_wstring(t) +
          L": some text of a typical length for a log line\r\n");
    }
  }
  const std::size_t entryBytes = bytes.size() / kTotal;
  for (auto _ : state) {
    testing_support::TempFolder folder;
    const Clock::time_point start = Clock::now();
    std::FILE* file = std::fopen((folder.path() / "plain.log").c_str(), "wb");
    for (std::size_t at = 0; at < bytes.size(); at += entryBytes) {
      std::fwrite(bytes.data() + at, 1, std::min(entryBytes, bytes.size() - at), file);
    }
    std::fclose(file);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["all_on_disk_ms"] = ms;
    state.counters["bytes"] = static_cast<double>(bytes.size());
    if (g_floodAllOnDiskMs > 0) {
      std::printf("flood all on disk in %.0f ms, %.2fx one thread's fwrite of the same bytes\n",
                  g_floodAllOnDiskMs, g_floodAllOnDiskMs / ms);
    }
  }
}

}  // namespace

BENCHMARK(BM_LoggerEightThreads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytesOneThread)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoggerCapacityEightThreadsNothingDropped)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
