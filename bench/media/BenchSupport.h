#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace media_bench {

using Clock = std::chrono::steady_clock;

inline double ElapsedMs(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs ours and the reference in alternate turns, so both meet the same machine load, and
// reports their medians, their ratio, the ratio of the best rounds and the failures (each side
// answers false on a failure).
template <class Ours, class Reference>
void CompareInRounds(benchmark::State& state, int rounds, const char* referenceName, Ours&& ours,
                     Reference&& reference) {
  std::vector<double> oursMs;
  std::vector<double> referenceMs;
  int failures = 0;
  auto timed = [&](auto& run, std::vector<double>& times) {
    const auto start = Clock::now();
    failures += run() ? 0 : 1;
    times.push_back(ElapsedMs(start));
  };
  for (int round = 0; round < rounds; ++round) {
    // Either side goes first in every other round, so neither always meets a warmer cache.
    if (round % 2 == 0) {
      timed(ours, oursMs);
      timed(reference, referenceMs);
    } else {
      timed(reference, referenceMs);
      timed(ours, oursMs);
    }
  }
  state.counters["ours_ms"] = Median(oursMs);
  state.counters[referenceName] = Median(referenceMs);
  state.counters["ratio"] = Median(oursMs) / Median(referenceMs);
  // The fastest rounds are the ones other work on the machine disturbed least.
  state.counters["ratio_of_best"] = *std::min_element(oursMs.begin(), oursMs.end()) /
                                    *std::min_element(referenceMs.begin(), referenceMs.end());
  state.counters["failures"] = failures;
}

}  // namespace media_bench
