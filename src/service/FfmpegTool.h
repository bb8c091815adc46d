#pragma once

#include <chrono>
#include <string>
#include <vector>

// The ffmpeg program as the local service uses it: argv lists, never a shell, and a time limit
// after which the child is killed.
namespace standin {

// The first executable of that name along PATH; empty when there is none.
std::string FindProgramOnPath(const std::string& name);

class FfmpegTool {
 public:
  // Looks for ffmpeg along PATH.
  FfmpegTool();
  explicit FfmpegTool(std::string program) : _program(std::move(program)) {}

  bool Available() const { return !_program.empty(); }
  // Runs ffmpeg with "-nostdin -hide_banner -loglevel error" before args; true when it exited
  // with 0 within the time. `log` receives what it printed.
  bool Run(const std::vector<std::string>& args, std::chrono::milliseconds limit,
           std::string* log = nullptr) const;

 private:
  std::string _program;
};

}  // namespace standin
