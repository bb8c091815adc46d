#include "app/SingleInstance.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>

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

int SingleInstance::KillLeftoverInstances(const std::string& exePath) {
  if (_outcome != Outcome::kMain || exePath.empty()) return 0;
  int killed = 0;
  for (const pid_t pid : platform::ListProcessesOfExecutable(exePath)) {
    // A process holding an application lock is a running client of another session (another
    // runtime folder); ending it would lose its user's work. Only what holds no lock is left over.
    if (HoldsFileEndingWith(pid, "AudioClient.lock")) continue;
    if (::kill(pid, SIGKILL) == 0) ++killed;
  }
  return killed;
}

void SingleInstance::Release() { _impl->mutex.Release(); }

std::string SingleInstance::NotAnsweringText() {
  return "Vuzad 已在运行，但它没有响应：请结束那个进程后再启动。"
         "(Vuzad is already running but does not answer; end that process and start again.)";
}
