#include "platform/ExitGuard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <utility>

namespace platform {

struct ExitGuard::State {
  pid_t process;
  pthread_t thread;
  std::function<int()> onExit;
  std::function<void()> toGuardedThread;
  // Set by the exit() that runs the stop: a second one on the guarded thread, from inside the
  // stop, ends the process as usual.
  std::atomic<bool> stopping{false};
  State* retired = nullptr;
};

namespace {

// Never freed once published: an exit() on another thread may be reading it while the guard
// goes, and the few bytes of the one guard of a run do not matter. Guards that went stay on
// the list below, where the leak checker sees them.
std::atomic<ExitGuard::State*> g_guard{nullptr};
std::atomic<ExitGuard::State*> g_retired{nullptr};

using ExitFunction = void (*)(int);

ExitFunction FindLibraryExit() {
  return reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "exit"));
}

// The C library's own exit(), which the one below stands in front of; looked up while the
// program loads: a forked child that calls exit() could find the loader's lock held.
const ExitFunction g_libraryExit = FindLibraryExit();

[[noreturn]] void LibraryExit(int status) {
  // Only an exit() from another object's start-up comes before the look-up.
  const ExitFunction library = g_libraryExit != nullptr ? g_libraryExit : FindLibraryExit();
  if (library != nullptr) library(status);
  ::_exit(status);
}

}  // namespace

ExitGuard::ExitGuard(std::function<int()> onExit, std::function<void()> toGuardedThread) {
  if (!onExit) return;
  auto* state =
      new State{::getpid(), ::pthread_self(), std::move(onExit), std::move(toGuardedThread)};
  State* standing = g_guard.load();
  // One set in the process this one was forked from guards nothing here and may be replaced.
  if (standing != nullptr && standing->process == ::getpid()) {
    delete state;
    return;
  }
  if (!g_guard.compare_exchange_strong(standing, state)) {
    delete state;
    return;
  }
  _state = state;
}

ExitGuard::~ExitGuard() {
  if (_state == nullptr) return;
  State* mine = _state;
  g_guard.compare_exchange_strong(mine, nullptr);
  _state->retired = g_retired.load();
  while (!g_retired.compare_exchange_weak(_state->retired, _state)) {
  }
}

}  // namespace platform

extern "C" void exit(int status) noexcept {
  platform::ExitGuard::State* guard = platform::g_guard.load();
  if (guard == nullptr || guard->process != ::getpid()) platform::LibraryExit(status);
  if (::pthread_equal(guard->thread, ::pthread_self()) != 0) {
    if (guard->stopping.exchange(true)) platform::LibraryExit(status);
    ::_exit(guard->onExit());
  }
  if (!guard->toGuardedThread) platform::LibraryExit(status);
  guard->toGuardedThread();
  // The guarded thread ends the process; nothing of this one may go on meanwhile.
  for (;;) ::pause();
}
