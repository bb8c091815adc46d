#include "media/MediaLibraryStart.h"

#include <memory>
#include <mutex>
#include <string>

#include "base/AppPaths.h"
#include "base/Logger.h"
#include "base/OnceWork.h"
#include "media/QvMediaPlayer.h"

namespace {

struct DeferredInit {
  std::mutex lock;
  std::shared_ptr<COnceWork> work;
};

DeferredInit& Deferred() {
  static DeferredInit deferred;
  return deferred;
}

std::shared_ptr<COnceWork> DeferredWork() {
  DeferredInit& deferred = Deferred();
  std::lock_guard<std::mutex> guard(deferred.lock);
  return deferred.work;
}

}  // namespace

void DeferMediaPlayerInit() {
  // The folders are read here, on the UI thread; the binding thread only uses them.
  DeferMediaPlayerInit(GetModuleDir(), GetFFmpegPluginDir());
}

void DeferMediaPlayerInit(const std::wstring& libraryFolder, const std::wstring& pluginFolder) {
  DeferredInit& deferred = Deferred();
  std::lock_guard<std::mutex> guard(deferred.lock);
  // One outstanding binding at a time; after it ended (or was closed) the library may have
  // been unbound, and a new deferral binds it again.
  if (deferred.work) {
    const COnceWork::State state = deferred.work->GetState();
    if (state == COnceWork::State::NotBegun || state == COnceWork::State::Running) return;
  }
  deferred.work = std::make_shared<COnceWork>(
      [libraryFolder, pluginFolder] { GlobalInitMediaPlayer(libraryFolder, pluginFolder); });
}

bool StartDeferredMediaPlayerInit() {
  const std::shared_ptr<COnceWork> work = DeferredWork();
  return work && work->Start();
}

bool EnsureMediaPlayerInit(std::chrono::milliseconds bound) {
  const std::shared_ptr<COnceWork> work = DeferredWork();
  if (!work || work->GetState() == COnceWork::State::Done) return true;
  if (work->Need(bound)) return true;
  if (work->GetState() == COnceWork::State::Running) {
    LOG_ERROR(L"the media-file library is still being bound after %lld ms",
              static_cast<long long>(bound.count()));
  }
  return false;
}

bool CloseMediaPlayerInit() {
  const std::shared_ptr<COnceWork> work = DeferredWork();
  if (!work || work->Close(COnceWork::kExitBound)) return true;
  LOG_ERROR(L"the media-file library is still being bound at exit; it stays loaded");
  return false;
}
