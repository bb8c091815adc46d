// The lock on the crash handlers: every module of the process reaches these two through the
// dynamic symbol table, so a library that installs its own fault handler later leaves ours in
// place. Only the programs that install the handlers link it (qv_process_hooks).
#include "platform/CrashSignals.h"

#include <signal.h>

// glibc's own entry, exported beside the weak `sigaction` that this file replaces.
extern "C" int __sigaction(int signo, const struct sigaction* act, struct sigaction* old);

extern "C" int sigaction(int signo, const struct sigaction* act, struct sigaction* old) {
  if (act != nullptr && platform::CrashSignalLocked(signo)) {
    return old != nullptr ? __sigaction(signo, nullptr, old) : 0;
  }
  return __sigaction(signo, act, old);
}

extern "C" sighandler_t signal(int signo, sighandler_t handler) {
  struct sigaction sa {};
  struct sigaction old {};
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, signo);
  if (sigaction(signo, &sa, &old) != 0) return SIG_ERR;
  return old.sa_handler;
}
