#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/IAudioPlaybackCallback.h"
#include "mediafile/IJdMedia.h"

// Binds the media-file library libQvMedia.so, which ships beside the program, and hands the
// FFmpeg plug-in folder to the library's initialisation. False, logged, when it cannot be
// loaded: the program then runs without audio previews.
bool GlobalInitMediaPlayer();
// The same with both folders given (each ending with '/').
bool GlobalInitMediaPlayer(const std::wstring& libraryFolder, const std::wstring& pluginFolder);

class PlayerTimerHost;

// The audio preview player. UI thread only: its progress and end checks are timers of the
// thread that plays, so every receiver call comes on that thread. One exception: a player with
// no receiver may be opened, and its playback sought, on another thread (building a playback
// waits for the file's first samples, seconds on a busy machine) before it is handed over to the
// UI thread and used there alone.
//
// Calling order of a preview: Stop, set the receiver and texts, Open, Play. Open stops what is
// open first, and that stop clears the receiver, so a receiver set before Open without a Stop
// first is lost.
class QvMediaPlayer {
 public:
  static QvMediaPlayer& Instance();

  QvMediaPlayer();
  ~QvMediaPlayer();
  QvMediaPlayer(const QvMediaPlayer&) = delete;
  QvMediaPlayer& operator=(const QvMediaPlayer&) = delete;

  // Clears _userData; callers that want one set it afterwards.
  void SetCallback(IAudioPlaybackCallback* callback, const std::string& path,
                   const std::string& tag);
  bool Open(const std::wstring& path);
  bool Play();
  // Plays from `positionMs`, heard at `monotonicUs` on the system's monotonic clock (microseconds);
  // see IJdMediaPlayback::PlayFrom.
  bool PlayFrom(int32_t positionMs, int64_t monotonicUs);
  bool Pause();
  bool Stop();
  int GetDuration();

  // The timer procedure: a tick of one of this player's timers.
  void OnTimer(int timerId);

  // Read directly by the result editor (sentence-by-sentence playback) and set by hand by
  // receivers, as the other windows have always done; check _media and _playback first.
  IJdMedia* _media = nullptr;
  IJdMediaPlayback* _playback = nullptr;
  IAudioPlaybackCallback* _callback = nullptr;
  std::string _path;
  std::string _tag;
  void* _userData = nullptr;
  int _progressTimer = 0;
  int _endTimer = 0;
  int _state = 0;  // 0 opened or paused, 1 playing, 2 stopped
  bool IsPlaying() const { return _state == 1; }
  int64_t _duration = 0;

 private:
  // Tells the receiver and starts the progress reports.
  void Started();
  int StartTimer(int intervalMs);
  void KillTimer(int& timerId);

  std::unique_ptr<PlayerTimerHost> _timerHost;
  // Receivers may destroy the player from inside a callback; code after a callback checks this.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
