#include "media/VlcInstanceHolder.h"

#include "base/Logger.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundServerQuestion.h"
#include "platform/Unicode.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

namespace {

std::mutex g_createLock;
// Names libvlc's own sound output among the extra arguments.
constexpr const char* kOutputArg = "--aout=";

}  // namespace

VlcInstanceHolder& VlcInstanceHolder::Instance() {
  static VlcInstanceHolder holder;
  return holder;
}

bool VlcInstanceHolder::StartInitThread() { return _creation.Start(); }

void VlcInstanceHolder::AllowStart(std::function<void()> alongside) {
  _allowed = true;
  _alongside = std::move(alongside);
  StartWhenBothHold();
}

void VlcInstanceHolder::Want() {
  _wanted = true;
  StartWhenBothHold();
}

void VlcInstanceHolder::StartWhenBothHold() {
  if (!_allowed || !_wanted) return;
  StartInitThread();
  if (const std::function<void()> alongside = std::exchange(_alongside, nullptr)) alongside();
}

libvlc_instance_t* VlcInstanceHolder::WaitForInstance(std::chrono::milliseconds bound) {
  if (libvlc_instance_t* instance = Get()) return instance;
  if (!_creation.Need(bound)) {
    LOG_ERROR(L"libvlc is still starting after %lld ms; the player is not opened",
              static_cast<long long>(bound.count()));
    return nullptr;
  }
  return Get();
}

VlcInstanceHolder::~VlcInstanceHolder() {
  // A thread cannot be killed here: one that is still loading plug-ins after the wait is
  // left to end on its own, and the instance it makes is never released.
  if (!_creation.Close(COnceWork::kExitBound)) {
    LOG_ERROR(L"libvlc creation still running at exit; left behind");
    _abandoned.store(true);
    return;
  }
  if (libvlc_instance_t* instance = _instance.exchange(nullptr)) Vlc().libvlc_release(instance);
  _pluginPath.clear();
}

int InitVlcInstance(VlcInstanceHolder* holder) {
  if (holder == nullptr) return 0;
  std::lock_guard<std::mutex> guard(g_createLock);
  if (holder->_instance.load() != nullptr) return 0;
  const auto start = std::chrono::steady_clock::now();
  // The players find the answer waiting (one that no server takes comes at once): a player
  // made before it plays its sound into nothing rather than through libvlc's own output.
  VlcSoundServerQuestion::Instance().Ask();
  // libvlc makes a player's sound output with the player, on the caller's thread, and its sound
  // server's output waits there for a server that takes the connection and answers nothing
  // (libpulse's half minute): a player is made without one, and given its output by the
  // control once the server's answer is known.
  std::vector<std::string> args = {"--ignore-config", "--no-sub-autodetect-file", "--aout=none"};
  if (!holder->_pluginPath.empty()) {
    args.push_back("--plugin-path=" + platform::WideToUtf8String(holder->_pluginPath));
  }
  for (const std::string& arg : holder->_extraArgs) {
    if (arg.rfind(kOutputArg, 0) == 0) {
      holder->_ownSoundOutput = arg.substr(std::strlen(kOutputArg));
    } else {
      args.push_back(arg);
    }
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  const VlcLibrary* vlc = LoadVlcLibrary();
  if (vlc == nullptr) LOG_ERROR(L"libvlc cannot be loaded");
  libvlc_instance_t* instance =
      vlc != nullptr ? vlc->libvlc_new(static_cast<int>(argv.size()), argv.data()) : nullptr;
  // The logger may be gone with the process by now; the instance is left to the exit.
  if (holder->_abandoned.load()) return 0;
  holder->_instance.store(instance);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  LOG_DEBUG(L"libvlc_new耗时:%lld秒", static_cast<long long>(seconds));
  if (holder->_instance.load() == nullptr) LOG_ERROR(L"libvlc_new failed");
  return 0;
}
