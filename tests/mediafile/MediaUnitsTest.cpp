/*
 * Checks the unit conversions as pure functions: volume percent to hundredths of a decibel and
 * back, level to linear amplitude, and milliseconds to nanoseconds and back.
 */
#include "mediafile/MediaUnits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using namespace qvmedia;

// The level is 2000 * log10(volume / 100), cut toward zero: 99 gives -8.73, so -8. Volumes of 0
// and below give -10000, those above 100 give 0.
TEST(MediaUnits, VolumeToLevelTable) {
  const struct {
    int volume;
    long level;
  } cases[] = {{0, -10000}, {-5, -10000}, {100, 0},   {150, 0},
               {50, -602},  {25, -1204},  {1, -4000}, {99, -8}};
  for (const auto& c : cases) EXPECT_EQ(VolumeToLevel(c.volume), c.level) << c.volume;
}

TEST(MediaUnits, LevelToVolumeTable) {
  const struct {
    long level;
    int volume;
  } cases[] = {{0, 100}, {5, 100}, {-10000, 0}, {-20000, 0}, {-602, 50}, {-1204, 25}, {-9999, 0}};
  // -9999 stands for about 0.001 percent, so it comes out as 0.
  for (const auto& c : cases) EXPECT_EQ(LevelToVolume(c.level), c.volume) << c.level;
}

TEST(MediaUnits, EveryWholeVolumeSurvivesTheRoundTrip) {
  for (int volume = 0; volume <= 100; ++volume) {
    EXPECT_EQ(LevelToVolume(VolumeToLevel(volume)), volume);
  }
}

TEST(MediaUnits, AmplitudeFollowsTheDecibelLevel) {
  EXPECT_EQ(LevelToAmplitude(-10000), 0.0);
  EXPECT_EQ(LevelToAmplitude(0), 1.0);
  // -6.02 dB halves the amplitude; -20 dB is a tenth.
  EXPECT_NEAR(LevelToAmplitude(-602), 0.5, 0.001);
  EXPECT_NEAR(LevelToAmplitude(-2000), 0.1, 1e-9);
}

TEST(MediaUnits, MillisecondsNeverWrapOnTheWayIn) {
  EXPECT_EQ(MillisecondsToNanoseconds(600000), INT64_C(600000000000));
  const int32_t most = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(MillisecondsToNanoseconds(most), static_cast<int64_t>(most) * 1000000);
  EXPECT_EQ(NanosecondsToMilliseconds(MillisecondsToNanoseconds(most)), most);
}

TEST(MediaUnits, NanosecondsTruncateToMilliseconds) {
  EXPECT_EQ(NanosecondsToMilliseconds(1999999), 1);
  EXPECT_EQ(NanosecondsToMilliseconds(0), 0);
  // Cut toward zero, not down: -1.999999 ms becomes -1, not -2.
  EXPECT_EQ(NanosecondsToMilliseconds(-1999999), -1);
}

}  // namespace
