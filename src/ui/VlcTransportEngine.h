#pragma once

#include "media/PreviewTransport.h"

#include <cstdint>

class VlcMediaPlayer;

// The player control's libvlc player under its transport: what the transport asks (start,
// pause, seek, the sound held and heard again, the player made anew) done to the player the
// control has now, which a reload replaces.
class VlcTransportEngine : public PreviewTransport::Engine {
 public:
  explicit VlcTransportEngine(VlcMediaPlayer& owner) : _owner(owner) {}
  void Start() override;
  void SetPause(bool pause) override;
  void Seek(int64_t ms) override;
  int64_t Time() const override;
  int64_t NowMs() const override;
  void HoldSound() override;
  void ReleaseSound() override;
  void Reload() override;
  bool Moved() const override;
  bool SoundPending(int64_t fromMs) const override;

 private:
  VlcMediaPlayer& _owner;
};
