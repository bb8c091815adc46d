#include "platform/ExitGuard.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// A plain pointer has no destructor of its own: it is there for exit() at any moment.
thread_local std::function<int()>* t_onExit = nullptr;

using ExitFunction = void (*)(int);

ExitFunction FindLibraryExit() {
  return reinterpret_cast<ExitFunction>(::dlsym(RTLD_NEXT, "exit"));
}

// The C library's own exit(), which the one below stands in front of; looked up while the
// program loads: a forked child that calls exit() could find the loader's lock held.
const ExitFunction g_libraryExit = FindLibraryExit();

}  // namespace

ExitGuard::ExitGuard(std::function<int()> onExit) {
  if (onExit) t_onExit = new std::function<int()>(std::move(onExit));
}

ExitGuard::~ExitGuard() {
  delete t_onExit;
  t_onExit = nullptr;
}

}  // namespace platform

extern "C" void exit(int status) noexcept {
  std::function<int()>* onExit = platform::t_onExit;
  if (onExit != nullptr) {
    // An exit() inside `onExit` ends the process as usual.
    platform::t_onExit = nullptr;
    ::_exit((*onExit)());
  }
  // Only an exit() from another object's start-up comes before the look-up.
  const platform::ExitFunction library =
      platform::g_libraryExit != nullptr ? platform::g_libraryExit : platform::FindLibraryExit();
  if (library != nullptr) library(status);
  ::_exit(status);
}
