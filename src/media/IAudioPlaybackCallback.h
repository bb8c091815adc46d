#pragma once

#include <string>

// The receiver of the audio preview player's events. Path and tag are the texts the receiver
// gave with SetCallback, echoed so it can tell which item is meant. The player looks only at
// OnEnd's result: non-zero makes it stop.
class IAudioPlaybackCallback {
 public:
  virtual ~IAudioPlaybackCallback() = default;
  virtual int OnStart(const std::string& path, const std::string& tag, void* userData) {
    (void)path, (void)tag, (void)userData;
    return -1;
  }
  virtual int OnPause(const std::string& path, const std::string& tag, void* userData) {
    (void)path, (void)tag, (void)userData;
    return -1;
  }
  virtual int OnStop(const std::string& path, const std::string& tag, void* userData) {
    (void)path, (void)tag, (void)userData;
    return -1;
  }
  virtual int OnProgress(int positionMs, const std::string& path, const std::string& tag,
                         void* userData) {
    (void)positionMs, (void)path, (void)tag, (void)userData;
    return -1;
  }
  virtual int OnEnd(const std::string& path, const std::string& tag, void* userData) {
    (void)path, (void)tag, (void)userData;
    return -1;
  }
};
