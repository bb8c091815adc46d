#include "ui/VlcPlayerLevel.h"

#include "media/VlcLibrary.h"
#include "media/VlcSoundOutput.h"

bool VlcPlayerLevel::SetVolume(int volume) {
  if (static_cast<unsigned>(volume) > 500) return false;
  _volume = volume;
  return true;
}

bool VlcPlayerLevel::SetMute(bool mute) {
  if (mute == _muted) return false;
  // The volume to come back to is the one set last, never libvlc's answer: before its audio
  // output exists libvlc answers -1 or 0, and the sound would not come back.
  _muted = mute;
  return true;
}

bool VlcPlayerLevel::Apply(const Output& output) {
  _applied = _muted ? 0 : _volume;
  if (output.sound != nullptr) {
    output.sound->SetLevel(_applied);
    return true;
  }
  return Vlc().libvlc_audio_set_volume(output.player, _applied) == 0;
}

void VlcPlayerLevel::OnOutputReport(const Output& output, bool playing) {
  if (output.player == nullptr || output.sound != nullptr || !_outputPending || !playing) return;
  const int reported = Vlc().libvlc_audio_get_volume(output.player);
  // -1: no output at the moment; the next one reports again.
  if (reported < 0) return;
  // The output made for this play is given the level set here once, however the sound server
  // came to another (it gives a new stream the volume and mute an earlier one had, and libvlc
  // keeps what it reports; the mute ranges are volume 0, so libvlc's own mute is never wanted).
  // After that the mixer is the user's: a change made there during the play stays.
  _outputPending = false;
  if (Vlc().libvlc_audio_get_mute(output.player) == 1) {
    Vlc().libvlc_audio_set_mute(output.player, 0);
  }
  if (reported != (_muted ? 0 : _volume)) Apply(output);
}
