#include "platform/SignalSafeSpawn.h"

#include <signal.h>
#include <unistd.h>

namespace platform {

pid_t SpawnFromSignalHandler(const char* path, char* const argv[], char* const envp[]) {
  // fork() would run the atfork handlers, which take malloc's locks: a crash inside malloc
  // would hang there. vfork runs nothing in the parent's name.
  const pid_t pid = ::vfork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  return pid;
}

}  // namespace platform
