#include "app/SingleInstance.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "logic/MsgIds.h"
#include "platform/LocalMessageSocket.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessList.h"

struct SingleInstance::Impl {
  platform::NamedMutex mutex;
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
  switch (_impl->mutex.Create(brandKey + L"AudioClient")) {
    case platform::NamedMutex::Status::kCreated:
      _outcome = Outcome::kMain;
      break;
    case platform::NamedMutex::Status::kAlreadyExists:
      _outcome = send(windowClass) ? Outcome::kHandedOver : Outcome::kOtherNotAnswering;
      break;
    case platform::NamedMutex::Status::kFailed:
      // Without a lock file a running instance is still found through its window; treating
      // the failure as "nobody runs" would start a second one and could end the first.
      _outcome = send(windowClass) ? Outcome::kHandedOver : Outcome::kMainUnlocked;
      break;
  }
  return _outcome;
}

bool SingleInstance::HoldsFileEndingWith(pid_t pid, const std::string& suffix) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    char target[PATH_MAX];
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(n));
    if (path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

namespace {

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat); 0 when
// unknown.
unsigned long long StartTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The program's name in parentheses may hold spaces; the fields after it do not.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

unsigned long long NowTicks() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  return static_cast<unsigned long long>(now.tv_sec) * perSecond +
         static_cast<unsigned long long>(now.tv_nsec) * perSecond / 1000000000ULL;
}

bool RunsProgram(pid_t pid, const std::string& exePath) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t n = ::readlink(link.c_str(), target, sizeof(target) - 1);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)) == exePath;
}

}  // namespace

bool SingleInstance::IsLeftOver(pid_t pid, const std::string& exePath,
                                std::chrono::seconds lockTakenWithin) {
  // A client of another session holds its own application lock (another runtime folder);
  // ending it would lose its user's work.
  if (!RunsProgram(pid, exePath) || HoldsFileEndingWith(pid, "AudioClient.lock")) return false;
  // One that started with this one or after it may simply not have taken its lock yet.
  const unsigned long long started = StartTicks(pid);
  const unsigned long long self = StartTicks(::getpid());
  const auto within =
      static_cast<unsigned long long>(lockTakenWithin.count() * ::sysconf(_SC_CLK_TCK));
  return started != 0 && self != 0 && started < self && NowTicks() - started >= within;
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

void SingleInstance::Release() { _impl->mutex.Release(); }

std::string SingleInstance::NotAnsweringText() {
  return "Vuzad 已在运行，但它没有响应：请结束那个进程后再启动。"
         "(Vuzad is already running but does not answer; end that process and start again.)";
}
