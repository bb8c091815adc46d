#include "platform/CrashSignals.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

// glibc's own entry, exported beside the weak `sigaction`: a program that locks the handlers in
// place (processhooks/SignalLock.cpp) replaces `sigaction` itself.
extern "C" int __sigaction(int signo, const struct sigaction* act, struct sigaction* old);

namespace platform {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t kAltStackSize = 128 * 1024;

std::atomic<CrashCallback> g_callback{nullptr};
std::atomic<bool> g_locked{false};
std::atomic<long> g_reportingThread{0};

bool IsCrashSignal(int signo) {
  for (const int s : kCrashSignals) {
    if (s == signo) return true;
  }
  return false;
}

void FillMachineFields(CrashSignalInfo& info, const void* context) {
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  info.instructionAddress = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
  info.stackPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  // Page-fault error code: bit 1 set for a write.
  info.writeAccess = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  info.instructionAddress = static_cast<uintptr_t>(uc->uc_mcontext.pc);
  info.stackPointer = static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)info;
  (void)context;
#endif
}

// End the process the way the signal would have: default action, signal sent again. It is
// blocked until the handler returns, so a fault and a raised signal both end there.
void EndWithDefaultAction(int signo) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  __sigaction(signo, &dfl, nullptr);
  ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), signo);
}

void CrashHandlerEntry(int signo, siginfo_t* si, void* context) {
  const int savedErrno = errno;
  const long self = ::syscall(SYS_gettid);
  long none = 0;
  if (!g_reportingThread.compare_exchange_strong(none, self)) {
    if (none != self) {
      // Another thread is already reporting; the process ends when it is done.
      for (;;) ::pause();
    }
    // A fault inside the report itself: end now, the way this signal would have.
    EndWithDefaultAction(signo);
    errno = savedErrno;
    return;
  }
  CrashSignalInfo info;
  info.signo = signo;
  info.code = si != nullptr ? si->si_code : 0;
  info.faultAddress = si != nullptr ? reinterpret_cast<uintptr_t>(si->si_addr) : 0;
  info.machineContext = context;
  if (context != nullptr) FillMachineFields(info, context);
  if (CrashCallback callback = g_callback.load()) callback(info);

  // End the process the way the signal would have: default action, signal sent again. It is
  // blocked until this handler returns, so a fault and a raised signal both end here.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  __sigaction(signo, &dfl, nullptr);
  ::syscall(SYS_tgkill, ::getpid(), ::syscall(SYS_gettid), signo);
  errno = savedErrno;
}

thread_local bool t_altStackReady = false;

}  // namespace

void PrepareThreadForCrashSignals() {
  if (t_altStackReady || g_callback.load() == nullptr) return;
  // The stack is kept for the thread's life; glibc does not free a thread's alternate stack,
  // and a thread that exits leaves one small mapping at most per thread ever started.
  void* stack = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t ss{};
  ss.ss_sp = stack;
  ss.ss_size = kAltStackSize;
  if (::sigaltstack(&ss, nullptr) != 0) {
    ::munmap(stack, kAltStackSize);
    return;
  }
  t_altStackReady = true;
}

bool InstallCrashSignalHandlers(CrashCallback callback) {
  if (callback == nullptr) return false;
  // backtrace() loads the unwinder with malloc on its first call; do that now, not in a crash.
  void* frames[4];
  ::backtrace(frames, 4);
  g_callback.store(callback);
  PrepareThreadForCrashSignals();
  bool ok = true;
  for (const int signo : kCrashSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = CrashHandlerEntry;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ok = __sigaction(signo, &sa, nullptr) == 0 && ok;
  }
  g_locked.store(true);
  return ok;
}

bool CrashSignalLocked(int signo) { return g_locked.load() && IsCrashSignal(signo); }

const char* CrashSignalName(int signo) {
  switch (signo) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "SIG?";
  }
}

}  // namespace platform
