#include "platform/ExitGuard.h"

#include <cxxabi.h>
#include <unistd.h>

#include <utility>

namespace platform {

namespace {

// A plain pointer: the thread's own destruction of it must not come before the guard's run.
thread_local std::function<int()>* t_onExit = nullptr;

void RunOnExit(void*) {
  std::function<int()>* onExit = t_onExit;
  if (onExit == nullptr) return;
  // A second exit() inside the handler must not run it again.
  t_onExit = nullptr;
  ::_exit((*onExit)());
}

}  // namespace

void ArmExitGuard(std::function<int()> onExit) {
  DisarmExitGuard();
  if (!onExit) return;
  t_onExit = new std::function<int()>(std::move(onExit));
  // The newest registration runs first, before the thread_local objects made until now go. The
  // last argument names the module the function lies in, which stays loaded for it.
  abi::__cxa_thread_atexit(&RunOnExit, nullptr, reinterpret_cast<void*>(&RunOnExit));
}

void DisarmExitGuard() {
  delete t_onExit;
  t_onExit = nullptr;
}

}  // namespace platform
