#include "app/SingleInstance.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

#include "logic/MsgIds.h"
#include "platform/Fd.h"
#include "platform/LocalMessageSocket.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessList.h"

namespace {

// The lock file of "<key>AudioClient" and the socket of "<key>AudioMsgWnd" in the runtime
// folder end so; so does the mark below.
constexpr char kLockNameEnd[] = "AudioClient.lock";
constexpr char kSocketNameEnd[] = "AudioMsgWnd.sock";

}  // namespace

struct SingleInstance::Impl {
  platform::NamedMutex mutex;
  // Held by a client that runs without its lock, so that a start in another session, which
  // cannot see this session's runtime folder, still tells it from a leftover. A memory file
  // needs no folder that could be missing or a link; its name ends as the lock's does (and is
  // no longer: a brand key may be longer than a memory file's name).
  platform::Fd mark;
};

SingleInstance& SingleInstance::Instance() {
  // Never destroyed: the lock must last until the process ends.
  static SingleInstance* instance = new SingleInstance();
  return *instance;
}

SingleInstance::SingleInstance() : _impl(new Impl) {}
SingleInstance::~SingleInstance() { delete _impl; }

SingleInstance::Outcome SingleInstance::Check(const std::wstring& brandKey, const Post& post) {
  const std::wstring windowClass = brandKey + L"AudioMsgWnd";
  const Post send = post ? post : [](const std::wstring& cls) {
    return platform::PostLocalMessage(cls, {MSG_ACTIVATE_MAIN_WND, 0, 0, {}});
  };
  _impl->mark.Reset();
  switch (_impl->mutex.Create(brandKey + L"AudioClient")) {
    case platform::NamedMutex::Status::kCreated:
      // A cleaner of the runtime folder may have removed a running client's lock file, which
      // leaves its lock on a file nobody can open any more: a client that answers on the
      // socket is asked first, so that one profile never has two.
      _outcome = send(windowClass) ? Outcome::kHandedOver : Outcome::kMain;
      if (_outcome == Outcome::kHandedOver) _impl->mutex.Release();
      break;
    case platform::NamedMutex::Status::kAlreadyExists:
      _outcome = send(windowClass) ? Outcome::kHandedOver : Outcome::kOtherNotAnswering;
      break;
    case platform::NamedMutex::Status::kFailed:
      // Without a lock file a running instance is still found through its window; treating
      // the failure as "nobody runs" would start a second one and could end the first.
      _outcome = send(windowClass) ? Outcome::kHandedOver : Outcome::kMainUnlocked;
      if (_outcome == Outcome::kMainUnlocked) {
        _impl->mark = platform::Fd(::memfd_create(kLockNameEnd, MFD_CLOEXEC));
      }
      break;
  }
  return _outcome;
}

bool SingleInstance::IsLeftOver(pid_t pid, const std::string& exePath,
                                std::chrono::seconds lockTakenWithin) {
  // A client that runs is never one: it holds its application lock (of whatever session, since
  // each has its own runtime folder), even one whose file a cleaner has removed since, or the
  // mark of a client that runs without one, or it serves its message socket. Ending it would
  // lose its user's work.
  if (!platform::RunsExecutable(pid, exePath) || platform::HoldsFileNamed(pid, kLockNameEnd) ||
      platform::ListensOnSocketNamed(pid, kSocketNameEnd)) {
    return false;
  }
  // One that started with this one or after it may simply not have taken its lock yet.
  const unsigned long long started = platform::ProcessStartTicks(pid);
  const unsigned long long self = platform::ProcessStartTicks(::getpid());
  const auto within =
      static_cast<unsigned long long>(lockTakenWithin.count() * platform::TicksPerSecond());
  return started != 0 && self != 0 && started < self &&
         platform::BootTicksNow() - started >= within;
}

int SingleInstance::KillLeftoverInstances(const std::string& exePath,
                                          std::chrono::seconds lockTakenWithin) {
  if (_outcome != Outcome::kMain || exePath.empty()) return 0;
  int killed = 0;
  for (const pid_t pid : platform::ListProcessesOfExecutable(exePath)) {
    // Held from before the checks, so that a process that ends meanwhile and leaves its id to
    // another is not the one signalled.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0) continue;
    if (IsLeftOver(pid, exePath, lockTakenWithin) &&
        ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0) {
      ++killed;
    }
    ::close(handle);
  }
  return killed;
}

void SingleInstance::Release() {
  _impl->mutex.Release();
  _impl->mark.Reset();
}

std::string SingleInstance::NotAnsweringText() {
  return "Vuzad 已在运行，但它没有响应：请结束那个进程后再启动。"
         "(Vuzad is already running but does not answer; end that process and start again.)";
}
