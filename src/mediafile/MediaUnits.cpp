/*
 * Converts volume, level, amplitude and time units with stateless functions that clamp volumes and
 * levels outside their scale.
 */
#include "mediafile/MediaUnits.h"

#include <cmath>

namespace qvmedia {

// Truncation toward zero leaves the level slightly high, so LevelToVolume's own truncation still
// lands right: 50 gives -602, which gives 50 again.
long VolumeToLevel(int volume) {
  if (volume <= 0) return kSilentLevel;
  if (volume >= 100) return 0;
  const long level = static_cast<long>(2000.0 * std::log10(volume / 100.0));
  return level < kSilentLevel ? kSilentLevel : level;
}

int LevelToVolume(long level) {
  if (level >= 0) return 100;
  if (level <= kSilentLevel) return 0;
  return static_cast<int>(100.0 * std::pow(10.0, level / 2000.0));
}

double LevelToAmplitude(long level) {
  if (level <= kSilentLevel) return 0.0;
  if (level >= 0) return 1.0;
  return std::pow(10.0, level / 2000.0);
}

int64_t MillisecondsToNanoseconds(int32_t ms) { return static_cast<int64_t>(ms) * 1000000; }

int32_t NanosecondsToMilliseconds(int64_t ns) { return static_cast<int32_t>(ns / 1000000); }

}  // namespace qvmedia
