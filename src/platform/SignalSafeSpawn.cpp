#include "platform/SignalSafeSpawn.h"

#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

pid_t SpawnFromSignalHandler(const char* path, char* const argv[], char* const envp[]) {
  // fork() would run the atfork handlers, which take malloc's locks: a crash inside malloc
  // would hang there. vfork is no better from an alternate stack (sanitizer run times rewrite
  // the stack around it). The bare system call runs nothing but the kernel's copy.
  const pid_t pid = static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The reporter gets the standard streams and nothing else of the crashed client's. A
    // kernel without close_range leaves them: nothing else here is safe in a signal handler.
    ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  return pid;
}

}  // namespace platform
