/*
 * Finds a program on PATH and runs ffmpeg as a child process, gathering its output for the
 * caller's log. The path is looked up once, at construction, and Run fails at once when it is
 * empty. Reading the output and waiting for the exit share one deadline, after which the child is
 * killed.
 */
#include "service/FfmpegTool.h"

#include "platform/ChildProcess.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace standin {

std::string FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry is skipped, not taken as the current folder.
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

FfmpegTool::FfmpegTool() : _program(FindProgramOnPath("ffmpeg")) {}

ToolEnd FfmpegTool::Run(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                        std::string* log) const {
  if (_program.empty()) return ToolEnd::kFailed;
  platform::ChildProcessOptions options;
  options.program = _program;
  options.args = {"-nostdin", "-hide_banner", "-loglevel", "error"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  platform::ChildProcess child;
  if (child.Start(options) != 0) return ToolEnd::kFailed;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string output;
  char buffer[4096];
  for (;;) {
    // Worked out anew each round, so a child that keeps writing cannot stretch the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      child.Kill();
      child.WaitForExit(std::chrono::seconds(5));
      if (log) *log = output + "\n(time limit reached)";
      return ToolEnd::kOutOfTime;
    }
    std::size_t count = 0;
    const auto result = child.Read(buffer, sizeof buffer, count, left);
    if (result == platform::ChildProcess::kData) {
      // Only the start matters for a message; a chatty child must not fill the memory.
      if (output.size() < 16384) output.append(buffer, count);
      // Reading goes on after the log is full, since a child facing a full pipe would block.
      continue;
    }
    // A timed-out read goes round to the deadline check; other results end the reading.
    if (result != platform::ChildProcess::kTimedOut) break;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  // The minimum of 100 ms lets a child that closed its output just before the deadline still exit
  // by itself.
  if (!child.WaitForExit(std::max(left, std::chrono::milliseconds(100)))) {
    child.Kill();
    child.WaitForExit(std::chrono::seconds(5));
    if (log) *log = output + "\n(time limit reached)";
    return ToolEnd::kOutOfTime;
  }
  if (log) *log = output;
  return child.ExitCode() == 0 ? ToolEnd::kDone : ToolEnd::kFailed;
}

}  // namespace standin
