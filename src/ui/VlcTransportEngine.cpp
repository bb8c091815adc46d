#include "ui/VlcTransportEngine.h"

#include "media/PreviewKind.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundOutput.h"
#include "ui/VlcMediaPlayer.h"

#include <algorithm>
#include <chrono>

namespace {

// Longer than a block of sound of the common codecs (AAC's 1,024 samples are 21 ms at 48 kHz,
// 23 ms at 44.1 kHz), shorter than a frame of video at 25 frames a second.
constexpr int64_t kSoundLeadInMs = 30;

}  // namespace

// A player that could not be made again (Reload) leaves none: nothing plays.
void VlcTransportEngine::Start() {
  if (_owner._player != nullptr) Vlc().libvlc_media_player_play(_owner._player);
}

void VlcTransportEngine::SetPause(bool pause) {
  if (_owner._player != nullptr) Vlc().libvlc_media_player_set_pause(_owner._player, pause ? 1 : 0);
}

void VlcTransportEngine::Seek(int64_t ms) {
  // libvlc drops every block of sound that starts before the place it seeks to, and with it the
  // start of the one that holds the place (up to 21 ms of AAC, more of other codecs): it is
  // sent a little before, so that the sound is heard from the place, with the picture.
  if (_owner._player != nullptr) {
    // Its sound starts over from the place, once libvlc has flushed what it had.
    if (_owner._sound) _owner._sound->Sought();
    Vlc().libvlc_media_player_set_time(_owner._player, std::max<int64_t>(ms - kSoundLeadInMs, 0));
  }
}

int64_t VlcTransportEngine::Time() const {
  return _owner._player != nullptr ? Vlc().libvlc_media_player_get_time(_owner._player) : -1;
}

void VlcTransportEngine::Reload() { _owner.Reload(); }

bool VlcTransportEngine::Moved() const {
  if (_owner._player == nullptr) return false;
  // libvlc tells its time four times a second: sound handed over says it played sooner.
  return Vlc().libvlc_media_player_get_time(_owner._player) > _owner._startMs ||
         (_owner._sound && _owner._sound->Handed());
}

bool VlcTransportEngine::SoundPending(int64_t fromMs) const {
  // libvlc's own output (no sound server) starts its sound with the picture by itself.
  if (_owner._player == nullptr || !_owner._sound || !_owner._sound->StartPending()) return false;
  // libvlc's time runs on from the place only once its sound output is made: running before
  // libvlc has listed a sound track, it is a media without sound, which has none to wait for.
  return Vlc().libvlc_audio_get_track_count(_owner._player) > 0 ||
         Vlc().libvlc_media_player_get_time(_owner._player) <= fromMs;
}

int64_t VlcTransportEngine::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void VlcTransportEngine::HoldSound() {
  if (_owner._mediaKind == PreviewKind::kStillPicture || _owner._player == nullptr) return;
  // Silent at once, even where libvlc is still handing over the end of the file, and through a
  // seek while paused, where libvlc decodes at the new place and plays it for a moment.
  if (_owner._sound) {
    _owner._sound->Hold();
  } else {
    Vlc().libvlc_audio_set_mute(_owner._player, 1);
  }
}

void VlcTransportEngine::ReleaseSound() {
  if (_owner._mediaKind == PreviewKind::kStillPicture || _owner._player == nullptr) return;
  if (_owner._sound) {
    _owner._sound->Release();
  } else {
    // The mute ranges are volume 0: libvlc's own mute is only ever the pause's.
    Vlc().libvlc_audio_set_mute(_owner._player, 0);
  }
}
