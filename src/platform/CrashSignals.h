#pragma once

#include <cstdint>

namespace platform {

// What a fatal signal tells about the fault, read from siginfo and the machine context.
struct CrashSignalInfo {
  int signo = 0;
  int code = 0;                // si_code
  uintptr_t faultAddress = 0;  // si_addr
  uintptr_t instructionAddress = 0;
  uintptr_t stackPointer = 0;
  bool writeAccess = false;              // a memory fault caused by a write
  const void* machineContext = nullptr;  // the ucontext_t of the faulting thread
};

// Runs inside the signal handler on the faulting thread: only async-signal-safe work.
using CrashCallback = void (*)(const CrashSignalInfo& info);

// Catches SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP on an alternate stack (a stack
// overflow still gets reported), calls the callback once for the first fault of the process,
// then lets the signal end the process as it would have. From then on a later attempt by any
// module to install another handler for these signals changes nothing (the call reports
// success, as the Windows lock did) in a program that links the lock (qv_process_hooks). Call
// once, early, on the main thread.
bool InstallCrashSignalHandlers(CrashCallback callback);

// Whether the handler of `signo` is one of those installed above, which no one may replace.
bool CrashSignalLocked(int signo);

// The alternate stack belongs to a thread; each thread that may overflow its stack calls this
// once when it starts. Cheap no-op before InstallCrashSignalHandlers.
void PrepareThreadForCrashSignals();

// Names the crash signals for the dump ("SIGSEGV", ...); "SIG?" for others.
const char* CrashSignalName(int signo);

}  // namespace platform
