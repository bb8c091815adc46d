/*
 * Passes a page's preview calls straight on to the video control given at construction, so play
 * state, times and level live in the control alone. The pointer is neither owned nor checked here,
 * so the control has to exist at every call. Only GetVolume decides something itself.
 */
#include "ui/VlcPreviewPlayer.h"

#include "ui/VlcMediaPlayer.h"

bool VlcPreviewPlayer::Open(const std::wstring& path, int videoWidth, int videoHeight,
                            int displayWidth, int displayHeight, int64_t startMs, int64_t stopMs) {
  return _control->Open(path, videoWidth, videoHeight, displayWidth, displayHeight, startMs,
                        stopMs);
}

void VlcPreviewPlayer::Cue() { _control->Cue(); }

void VlcPreviewPlayer::SetEnd(int64_t ms) { _control->SetEnd(ms); }

void VlcPreviewPlayer::Close() { _control->Close(); }

bool VlcPreviewPlayer::SetTime(int64_t ms) { return _control->SetTime(ms); }

bool VlcPreviewPlayer::SetVolume(int volume) { return _control->SetVolume(volume); }

int64_t VlcPreviewPlayer::GetLength() const { return _control->GetLength(); }

// A muted media set to 80 still answers 80; 0 also stands for no open media.
int VlcPreviewPlayer::GetVolume() const {
  // The volume set, not libvlc's: through a sound server libvlc's own stays at 100 while the
  // player gives the level to the samples.
  return _control->HasMedia() ? _control->Volume() : 0;
}

PreviewKind VlcPreviewPlayer::GetPreviewKind() const { return _control->GetPreviewKind(); }

void VlcPreviewPlayer::Play() { _control->Play(); }

void VlcPreviewPlayer::Pause() { _control->Pause(); }

bool VlcPreviewPlayer::IsPlaying() const { return _control->IsPlaying(); }

// -1 means no media is open, unlike 0, a valid time.
int64_t VlcPreviewPlayer::GetTime() const { return _control->GetTime(); }
