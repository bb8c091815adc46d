#include "media/QvMediaPlayer.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include <QObject>
#include <QTimerEvent>

#include "base/AppPaths.h"
#include "base/Logger.h"
#include "media/MediaLibraryBinding.h"
#include "media/MediaLibraryStart.h"
#include "platform/LibraryLoader.h"
#include "platform/Unicode.h"

namespace {

constexpr const char* kMediaLibraryFile = "libQvMedia.so";
constexpr int kProgressIntervalMs = 100;
constexpr int kEndCheckIntervalMs = 1000;

}  // namespace

// The player's thread timers: they fire on the thread that started them, as the Windows thread
// timers did, and only while the player has media open.
class PlayerTimerHost : public QObject {
 public:
  explicit PlayerTimerHost(QvMediaPlayer* owner) : _owner(owner) {}

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (_owner->_media) _owner->OnTimer(event->timerId());
  }

 private:
  QvMediaPlayer* _owner;
};

bool GlobalInitMediaPlayer() {
  if (GetMediaLibraryBinding().module) return true;
  // The library is the program's own and comes with it; the plug-in folder is a download and
  // only tells the library where its filter modules are.
  return GlobalInitMediaPlayer(GetModuleDir(), GetFFmpegPluginDir());
}

bool GlobalInitMediaPlayer(const std::wstring& libraryFolder, const std::wstring& pluginFolder) {
  MediaLibraryBinding& binding = GetMediaLibraryBinding();
  if (binding.module) return true;
  LOG_INFO(L"begin GlobalInitMediaPlayer");

  // The library is the program's own: without its folder a bare name would be looked for in the
  // system's folders, so nothing is loaded.
  std::string file = platform::WideToUtf8String(libraryFolder);
  if (!file.empty()) {
    if (file.back() != '/') file += '/';
    file += kMediaLibraryFile;
  }
  JdMediaGlobalInitFn globalInit = nullptr;
  JdOpenMediaFileFn openMediaFile = nullptr;
  // Never unmapped: GStreamer keeps threads and registered types inside the library for the
  // rest of the process, whatever the binding does at exit.
  const platform::OpenedLibrary module = platform::OpenLibrary(
      file, {{"jd_media_global_init", globalInit}, {"jd_open_media_file", openMediaFile}},
      platform::LibraryLife::kStaysMapped);
  if (module.handle == nullptr && module.missingSymbol == nullptr) {
    LOG_ERROR(L"end GlobalInitMediaPlayer.LoadLibrary Failed.errorcode=%u",
              static_cast<unsigned>(module.code));
    LOG_DEBUG(L"%ls", platform::Utf8ToWideString(module.error).c_str());
    return false;
  }
  if (module.handle == nullptr) {
    LOG_ERROR(L"end GlobalInitMediaPlayer.GetProcAddress failed.");
    LOG_DEBUG(L"%ls", platform::Utf8ToWideString(module.error).c_str());
    return false;
  }
  binding.module = module.handle;
  binding.globalInit = globalInit;
  binding.openMediaFile = openMediaFile;
  globalInit(pluginFolder.c_str());
  LOG_INFO(L"end GlobalInitMediaPlayer");
  return true;
}

QvMediaPlayer& QvMediaPlayer::Instance() {
  static QvMediaPlayer player;
  return player;
}

QvMediaPlayer::QvMediaPlayer() = default;

QvMediaPlayer::~QvMediaPlayer() { Stop(); }

void QvMediaPlayer::SetCallback(IAudioPlaybackCallback* callback, const std::string& path,
                                const std::string& tag) {
  _callback = callback;
  _path = path;
  _tag = tag;
  _userData = nullptr;
}

bool QvMediaPlayer::Open(const std::wstring& path) {
  if (path.empty()) return false;
  std::error_code error;
  if (!std::filesystem::exists(platform::WideToUtf8String(path), error)) return false;
  const std::weak_ptr<bool> alive = _alive;
  Stop();
  if (alive.expired()) return false;

  EnsureMediaPlayerInit();
  const JdOpenMediaFileFn openMediaFile = GetMediaLibraryBinding().openMediaFile;
  if (!openMediaFile) return false;
  _media = openMediaFile(path.c_str());
  if (!_media) return false;
  _media->CreatePlayback(&_playback);
  if (!_playback) {
    _media->Release();
    _media = nullptr;
    return false;
  }
  _duration = GetDuration();
  _state = 0;
  return true;
}

bool QvMediaPlayer::Play() {
  if (_media && _playback && _state == 0) {
    _state = 1;
    _playback->Play();
    Started();
    return true;
  }
  // Already playing: the sound goes on, so telling the receiver it stopped would leave its
  // controls showing a stopped item that is still heard.
  if (_media && _playback && IsPlaying()) return false;
  if (_callback) _callback->OnStop(_path, _tag, _userData);
  return false;
}

bool QvMediaPlayer::PlayFrom(int32_t positionMs, int64_t monotonicUs) {
  if (!_media || !_playback || _state == 2) return false;
  if (_playback->PlayFrom(positionMs, monotonicUs) != 0) return false;
  // Set going again while it plays (to join a picture that jumped): nothing new to tell.
  if (_state == 1) return true;
  _state = 1;
  Started();
  return true;
}

void QvMediaPlayer::Started() {
  const std::weak_ptr<bool> alive = _alive;
  if (_callback) _callback->OnStart(_path, _tag, _userData);
  if (alive.expired()) return;
  if (_callback && _media && IsPlaying() && !_progressTimer) {
    _progressTimer = StartTimer(kProgressIntervalMs);
  }
}

bool QvMediaPlayer::Pause() {
  if (!_media || !_playback || _state != 1) return false;
  KillTimer(_progressTimer);
  _state = 0;
  _playback->Pause();
  if (_callback) _callback->OnPause(_path, _tag, _userData);
  return true;
}

bool QvMediaPlayer::Stop() {
  if (!_media || !_playback) return true;
  KillTimer(_progressTimer);
  KillTimer(_endTimer);
  _state = 2;
  IJdMediaPlayback* playback = _playback;
  IJdMedia* media = _media;
  _playback = nullptr;
  _media = nullptr;
  playback->Stop();
  playback->Release();
  media->Release();

  const std::weak_ptr<bool> alive = _alive;
  if (_callback) _callback->OnStop(_path, _tag, _userData);
  if (alive.expired()) return true;
  _callback = nullptr;
  _path.clear();
  _tag.clear();
  _userData = nullptr;
  return true;
}

int QvMediaPlayer::GetDuration() {
  if (!_playback) return 0;
  int32_t current = 0;
  int32_t stop = 0;
  _playback->GetPositions(&current, &stop);
  return stop;
}

void QvMediaPlayer::OnTimer(int timerId) {
  if (!timerId || !_playback) return;
  if (timerId != _progressTimer && timerId != _endTimer) return;
  int32_t current = 0;
  int32_t stop = 0;
  // A read that fails tells nothing about where playback is: a file whose header gives no
  // length cannot answer for the first few hundred milliseconds of playback, until its pipeline
  // has estimated one. Taken as the end, such a read stopped the progress reports for the rest
  // of the preview, and a second one at the end check cut the preview off. The next tick reads
  // again; a file that has really ended answers with its position at the stop.
  if (_playback->GetPositions(&current, &stop) != 0) return;
  const bool beforeStop = static_cast<uint32_t>(current) < static_cast<uint32_t>(stop);

  if (timerId == _progressTimer) {
    if (beforeStop) {
      if (_callback) _callback->OnProgress(current, _path, _tag, _userData);
      return;
    }
    // The final position is not reported as progress; the end check a second later decides.
    KillTimer(_progressTimer);
    if (_callback) {
      KillTimer(_endTimer);
      _endTimer = StartTimer(kEndCheckIntervalMs);
    }
    return;
  }

  // The user may have moved back during the end check: check again a second later.
  if (beforeStop) return;
  KillTimer(_endTimer);
  const std::weak_ptr<bool> alive = _alive;
  const int result = _callback ? _callback->OnEnd(_path, _tag, _userData) : 1;
  if (alive.expired()) return;
  if (result != 0) Stop();
}

int QvMediaPlayer::StartTimer(int intervalMs) {
  if (!_timerHost) _timerHost = std::make_unique<PlayerTimerHost>(this);
  return _timerHost->startTimer(intervalMs);
}

void QvMediaPlayer::KillTimer(int& timerId) {
  if (timerId && _timerHost) _timerHost->killTimer(timerId);
  timerId = 0;
}
