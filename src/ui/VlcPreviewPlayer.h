#pragma once

#include "ui/IPagePreviewPlayer.h"

class VlcMediaPlayer;

// A page's preview on the skin's video control: the control's operations and libvlc's calls on
// its media player. The control belongs to the skin and outlives nothing the page keeps.
class VlcPreviewPlayer : public IPagePreviewPlayer {
 public:
  explicit VlcPreviewPlayer(VlcMediaPlayer* control) : _control(control) {}

  bool Open(const std::wstring& path, int videoWidth, int videoHeight, int displayWidth,
            int displayHeight, int64_t startMs, int64_t stopMs) override;
  void Cue() override;
  void SetEnd(int64_t ms) override;
  void Close() override;
  bool SetTime(int64_t ms) override;
  bool SetVolume(int volume) override;
  int64_t GetLength() const override;
  int GetVolume() const override;
  PreviewKind GetPreviewKind() const override;
  void Play() override;
  void Pause() override;
  bool IsPlaying() const override;
  int64_t GetTime() const override;

 private:
  VlcMediaPlayer* _control;
};
