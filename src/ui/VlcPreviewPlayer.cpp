#include "ui/VlcPreviewPlayer.h"

#include <vlc/vlc.h>

#include "ui/VlcMediaPlayer.h"

bool VlcPreviewPlayer::Open(const std::wstring& path, int videoWidth, int videoHeight,
                            int displayWidth, int displayHeight, int64_t startMs, int64_t stopMs) {
  return _control->Open(path, videoWidth, videoHeight, displayWidth, displayHeight, startMs,
                        stopMs);
}

void VlcPreviewPlayer::Close() { _control->Close(); }

bool VlcPreviewPlayer::SetTime(int64_t ms) { return _control->SetTime(ms); }

bool VlcPreviewPlayer::SetVolume(int volume) { return _control->SetVolume(volume); }

int64_t VlcPreviewPlayer::GetLength() const { return _control->GetLength(); }

int VlcPreviewPlayer::GetVolume() const {
  if (_control->_player == nullptr) return 0;
  // libvlc answers -1 until an audio output exists.
  const int volume = libvlc_audio_get_volume(_control->_player);
  return volume < 0 ? 0 : volume;
}

PreviewKind VlcPreviewPlayer::GetPreviewKind() const { return _control->GetPreviewKind(); }

void VlcPreviewPlayer::Play() { _control->Play(); }

void VlcPreviewPlayer::Pause() { _control->Pause(); }

bool VlcPreviewPlayer::IsPlaying() const {
  return _control->_player != nullptr && libvlc_media_player_is_playing(_control->_player) != 0;
}

int64_t VlcPreviewPlayer::GetTime() const {
  return _control->_player != nullptr ? libvlc_media_player_get_time(_control->_player) : -1;
}
