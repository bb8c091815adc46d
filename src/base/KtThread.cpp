/*
 * Runs a callable on one system thread and learns of its end through an event that the object and
 * the running body share. Start may be called again once the previous run has ended. An ended
 * thread is joined, and one still running at destruction is detached.
 */
#include "base/KtThread.h"

#include "base/Logger.h"
#include "platform/CrashSignals.h"

#include <system_error>

bool LaunchSystemThread(std::function<void()> body, std::thread& out) {
  try {
    out = std::thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

CKtThread::CKtThread(Entry entry, ThreadLauncher launcher)
    : _entry(std::move(entry)), _launcher(launcher ? std::move(launcher) : LaunchSystemThread) {
  LOG_DEBUG(L"Thread Create!");
}

CKtThread::~CKtThread() {
  if (_thread.joinable()) {
    if (_exited && _exited->IsSet()) {
      _thread.join();
    } else {
      _thread.detach();
    }
  }
  LOG_DEBUG(L"Thread Destroy!");
}

bool CKtThread::IsActive() const { return _thread.joinable() && _exited && !_exited->IsSet(); }

bool CKtThread::Start() {
  if (IsActive()) return false;
  // Assigning to a std::thread that is still joinable terminates the program, so the ended run is
  // joined first.
  if (_thread.joinable()) _thread.join();
  auto exited = std::make_shared<platform::ManualResetEvent>();
  // The body captures copies instead of `this`, since a detached thread may outlive the object.
  Entry entry = _entry;
  const bool started = _launcher(
      [entry, exited] {
        platform::PrepareThreadForCrashSignals();
        if (entry) entry();
        exited->Set();
      },
      _thread);
  if (!started) return false;
  _exited = std::move(exited);
  LOG_DEBUG(L"Thread Start!");
  return true;
}

bool CKtThread::WaitForExit(std::chrono::milliseconds timeout) {
  if (!_thread.joinable()) return true;
  if (_thread.get_id() == std::this_thread::get_id()) return false;
  if (!_exited->WaitFor(timeout)) return false;
  _thread.join();
  return true;
}

void CKtThread::Detach() {
  if (_thread.joinable()) _thread.detach();
}
