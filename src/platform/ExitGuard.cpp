#include "platform/ExitGuard.h"

#include <unistd.h>

#include <utility>

namespace platform {

namespace {

struct Guard {
  std::function<int()> onExit;
  ~Guard() {
    if (!onExit) return;
    // A second exit() inside the handler must not run it again.
    const std::function<int()> run = std::move(onExit);
    onExit = nullptr;
    ::_exit(run());
  }
};

Guard& ThisThreadsGuard() {
  thread_local Guard guard;
  return guard;
}

}  // namespace

void ArmExitGuard(std::function<int()> onExit) { ThisThreadsGuard().onExit = std::move(onExit); }

void DisarmExitGuard() { ThisThreadsGuard().onExit = nullptr; }

}  // namespace platform
