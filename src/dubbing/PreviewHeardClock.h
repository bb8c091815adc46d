#pragma once

#include <cstdint>
#include <optional>

// When a moment of the video is heard, on the system's monotonic clock (microseconds), from the
// video's time as libvlc reports it and the stretch its sound output is playing.
//
// libvlc renews its time as its clock goes (every 40 ms or so), and a read returns the last
// renewal: behind what is heard at the read by up to that much, so within one stretch the read
// that puts the video furthest on is the truest. A stretch ends where the sound output's first
// sample of it moves (a seek flushes it, a pause moves it on): the reads gathered are dropped, and
// so is the first read after, which may still be the old place's.
class CPreviewHeardClock {
 public:
  // A read of the video's time at `nowUs`; `stretchHeardAtUs` and `heardLateUs` are the sound
  // output's (VlcSoundOutput::StretchHeardAtUs and HeardLateUs, 0 without one).
  // True when the sound started a stretch anew since the last read (a seek, or on from a pause).
  bool Note(int64_t videoMs, int64_t nowUs, int64_t stretchHeardAtUs, int64_t heardLateUs = 0);
  // Nothing known until the next read.
  void Forget();
  std::optional<int64_t> HeardAtUs(int64_t videoMs) const;
  // Known beyond the first read of a stretch, which may still tell the place before a seek.
  // Not while the sound output is between two stretches (a seek flushed it).
  bool Settled() const {
    return _offsetUs.has_value() && (_stretch == 0 ? _lastStretch == 0 : _settled);
  }

 private:
  // A moment m of the video is heard at m * 1000 + _offsetUs.
  std::optional<int64_t> _offsetUs;
  int64_t _stretch = 0;
  int64_t _lastStretch = 0;
  // The read when the stretch began, taken for a stale one while the time still reads so.
  int64_t _staleMs = -1;
  bool _settled = false;
};
