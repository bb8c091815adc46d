#pragma once

#include "media/IAudioPlaybackCallback.h"
#include "mediafile/IJdMedia.h"

#include <cstdint>
#include <string>
#include <vector>

// A scriptable stand-in for the media-file library: positions are set by the test, calls and
// releases are counted. Bind() puts it into the player's library binding.
namespace fakemedia {

struct Script {
  int createResult = 0;  // what CreatePlayback returns; non-zero leaves the out-pointer alone
  int32_t current = 0;
  int32_t stop = 1000;
  int positionsResult = 0;  // what GetPositions returns; non-zero leaves both outputs alone
  int plays = 0;
  int pauses = 0;
  int stops = 0;
  int mediaAlive = 0;
  int playbacksAlive = 0;
};

Script& State();
void Reset();
void Bind();
void Unbind();

// Records every event as a line; OnEnd answers endResult. onEvent, when set, runs after the
// event is recorded (to re-enter or destroy the player from inside a callback).
class RecordingReceiver : public IAudioPlaybackCallback {
 public:
  int OnStart(const std::string& path, const std::string& tag, void* userData) override;
  int OnPause(const std::string& path, const std::string& tag, void* userData) override;
  int OnStop(const std::string& path, const std::string& tag, void* userData) override;
  int OnProgress(int positionMs, const std::string& path, const std::string& tag,
                 void* userData) override;
  int OnEnd(const std::string& path, const std::string& tag, void* userData) override;

  std::vector<std::string> events;
  void* lastUserData = nullptr;
  int endResult = -1;
  std::string hookOn;  // event name that triggers hook
  void (*hook)(void* context) = nullptr;
  void* hookContext = nullptr;

 private:
  void Record(const std::string& event, const std::string& path, const std::string& tag,
              void* userData);
};

}  // namespace fakemedia
