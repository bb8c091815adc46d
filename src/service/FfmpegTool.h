#pragma once

#include <chrono>
#include <string>
#include <vector>

// The ffmpeg program as the local service uses it: argv lists, never a shell, and a time limit
// after which the child is killed.
namespace standin {

// The first executable of that name along PATH; empty when there is none.
std::string FindProgramOnPath(const std::string& name);

// How a piece of work through ffmpeg ended. Out of time is not a failure of the input: an
// answer must not call audio unreadable because the machine was slow.
enum class ToolEnd { kDone, kFailed, kOutOfTime };

class FfmpegTool {
 public:
  // Looks for ffmpeg along PATH.
  FfmpegTool();
  explicit FfmpegTool(std::string program) : _program(std::move(program)) {}

  bool Available() const { return !_program.empty(); }
  // Runs ffmpeg with "-nostdin -hide_banner -loglevel error" before args; done when it exited
  // with 0 within the time, out of time when it was killed for the time. `log` receives what it
  // printed.
  ToolEnd Run(const std::vector<std::string>& args, std::chrono::milliseconds limit,
              std::string* log = nullptr) const;

 private:
  std::string _program;
};

}  // namespace standin
