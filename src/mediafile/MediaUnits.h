#pragma once

#include <cstdint>

// Conversions between the library's interface units and the engine's. The interface keeps the
// Windows build's scales so callers see the same numbers: positions in 32-bit milliseconds,
// volume 0..100 over a level in hundredths of a decibel (-10000 silence .. 0 full).
namespace qvmedia {

inline constexpr long kSilentLevel = -10000;

long VolumeToLevel(int volume);
int LevelToVolume(long level);
// Linear amplitude for the engine's volume element; the silent level is true silence.
double LevelToAmplitude(long level);

// 64-bit arithmetic: ten minutes and more never wrap.
int64_t MillisecondsToNanoseconds(int32_t ms);
// Truncated toward zero, then narrowed to 32 bits.
int32_t NanosecondsToMilliseconds(int64_t ns);

}  // namespace qvmedia
