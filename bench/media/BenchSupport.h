#pragma once

#include "platform/Unicode.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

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

// The system's FFmpeg with the same argv as a plain child: output read and dropped, no parsing;
// an empty working folder keeps the program's.
inline bool PlainChild(const std::vector<std::wstring>& args,
                       const std::string& workingFolder = {}) {
  std::vector<std::string> all = {"/usr/bin/ffmpeg"};
  for (const std::wstring& arg : args) all.push_back(platform::WideToUtf8String(arg));
  all.emplace_back("-hide_banner");
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  char buffer[1024];
  while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace media_bench
