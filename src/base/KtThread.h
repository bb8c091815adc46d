#pragma once

#include "platform/ManualResetEvent.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Makes the system thread for a body; false when the system refuses one. Tests pass their own
// to see what the pool does when thread creation fails.
using ThreadLauncher = std::function<bool(std::function<void()> body, std::thread& out)>;

bool LaunchSystemThread(std::function<void()> body, std::thread& out);

// One worker thread. Linux cannot kill a thread: a thread that does not end in time is detached
// and keeps whatever it shares alive until it returns.
class CKtThread {
 public:
  using Entry = std::function<unsigned()>;

  explicit CKtThread(Entry entry, ThreadLauncher launcher = {});
  virtual ~CKtThread();
  CKtThread(const CKtThread&) = delete;
  CKtThread& operator=(const CKtThread&) = delete;

  // Refused (false) while the thread still runs.
  bool Start();
  bool IsActive() const;
  // True when the thread ended within the time (it is then joined).
  bool WaitForExit(std::chrono::milliseconds timeout);
  void Detach();

 private:
  Entry _entry;
  ThreadLauncher _launcher;
  std::thread _thread;
  std::shared_ptr<platform::ManualResetEvent> _exited;
};
