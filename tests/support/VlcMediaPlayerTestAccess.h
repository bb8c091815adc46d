#pragma once

#include "media/VlcSoundOutput.h"
#include "ui/VlcMediaPlayer.h"

#include <vlc/vlc.h>

// What a test does to the player control's libvlc player itself: give its media an option
// before it plays, or take its sound to measure instead of the sound server.
class VlcMediaPlayerTestAccess {
 public:
  static void AddMediaOption(VlcMediaPlayer& player, const char* option) {
    libvlc_media_t* media = libvlc_media_player_get_media(player._player);
    if (media == nullptr) return;
    libvlc_media_add_option(media, option);
    libvlc_media_release(media);
  }
  // Whether the play's sound is still to start, as the play head asks it.
  static bool SoundPending(const VlcMediaPlayer& player) {
    return player._engine.SoundPending(player.GetTime());
  }
  static void TakeSound(VlcMediaPlayer& player, libvlc_audio_play_cb play, void* data,
                        const char* format, unsigned rate, unsigned channels) {
    libvlc_audio_set_callbacks(player._player, play, nullptr, nullptr, nullptr, nullptr, data);
    libvlc_audio_set_format(player._player, format, rate, channels);
  }
};
