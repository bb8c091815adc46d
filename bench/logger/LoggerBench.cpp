// 1,000,000 entries from 8 threads: what a call costs the caller, how long until every entry
// is in the files (or counted as sacrificed to the queue bound), and a single-threaded fwrite
// of the same bytes for comparison.
#include <benchmark/benchmark.h>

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

uint64_t CountEntries(const fs::path& folder) {
  uint64_t count = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string bytes = testing_support::ReadBytes(item.path());
    for (std::size_t at = bytes.find(std::string("\r\0\n\0", 4)); at != std::string::npos;
         at = bytes.find(std::string("\r\0\n\0", 4), at + 4)) {
      ++count;
    }
  }
  return count;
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
    state.counters["all_on_disk_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    state.counters["bytes"] = static_cast<double>(bytes.size());
  }
}

}  // namespace

BENCHMARK(BM_LoggerEightThreads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FwriteSameBytesOneThread)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
