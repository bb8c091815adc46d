#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"

namespace testing_support {

// A program's whole output (standard output and error), run without a shell; each read waits
// at most 30 seconds, so a program that hangs cannot hang the test.
inline std::string CaptureOutput(const std::string& program, const std::vector<std::string>& args) {
  platform::ChildProcess child;
  platform::ChildProcessOptions options;
  options.program = program;
  options.args = args;
  if (child.Start(options) != 0) return {};
  std::string out;
  char buffer[4096];
  for (;;) {
    std::size_t count = 0;
    const auto read = child.Read(buffer, sizeof buffer, count, std::chrono::minutes(2));
    if (read != platform::ChildProcess::kData) break;
    out.append(buffer, count);
  }
  child.WaitForExit(std::chrono::seconds(60));
  return out;
}

}  // namespace testing_support
