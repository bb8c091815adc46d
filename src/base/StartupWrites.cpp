#include "base/StartupWrites.h"

#include <utility>

namespace {

StartupWriteRunner& Runner() {
  static auto* runner = new StartupWriteRunner();
  return *runner;
}

}  // namespace

void SetStartupWriteRunner(StartupWriteRunner runner) { Runner() = std::move(runner); }

void RunStartupWrite(std::function<void()> write) {
  if (!write) return;
  if (Runner()) {
    Runner()(std::move(write));
    return;
  }
  write();
}
