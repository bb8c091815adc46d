/*
 * Turns the gap between when a block is due and when it would be heard into frames of silence or
 * frames to skip, never both; no state is kept between calls.
 */
#include "media/SoundPlacement.h"

#include <algorithm>

namespace sound_placement {

namespace {

constexpr int64_t kSecondUs = 1000000;

std::size_t Frames(int64_t us, unsigned rate) {
  return us <= 0 ? 0 : static_cast<std::size_t>(us * rate / kSecondUs);
}

}  // namespace

Placement Place(Placing placing, int64_t dueUs, int64_t heardAtUs, int64_t acceptedLateUs,
                unsigned rate, int64_t deviceAheadUs) {
  const int64_t early = dueUs - heardAtUs;
  const int64_t late = -early - std::max<int64_t>(acceptedLateUs, 0);
  Placement placement;
  if (placing == Placing::kRunning) return placement;
  const int64_t behindDevice = std::clamp<int64_t>(deviceAheadUs, 0, kStartBehindDeviceUs);
  if (placing == Placing::kStart && behindDevice > 0 &&
      early <= std::max(kToleranceUs, behindDevice)) {
    // Behind what the device has taken ahead, late by what that costs.
    const int64_t lead = std::max(early, behindDevice);
    placement.silenceFrames = Frames(lead, rate);
    placement.acceptedLateUs = std::max<int64_t>(lead - early, 0);
  } else if (early > kToleranceUs && (placing == Placing::kStart || placing == Placing::kAnew)) {
    placement.silenceFrames = Frames(early, rate);
  } else if (placing == Placing::kStart) {
    placement.acceptedLateUs = std::max<int64_t>(-early, 0);
  } else if (late > kToleranceUs) {
    // 50 ms behind with 20 ms accepted leaves 30 ms, or 1440 frames at 48000.
    placement.skipFrames = Frames(late, rate);
  }
  return placement;
}

std::size_t RewritableFrames(int64_t latencyUs, int64_t marginUs, std::size_t written,
                             unsigned rate) {
  // A latency below the margin is negative here, which Frames turns into 0.
  return std::min(written, Frames(latencyUs - marginUs, rate));
}

}  // namespace sound_placement
