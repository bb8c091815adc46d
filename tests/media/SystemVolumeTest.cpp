/*
 * Checks how a mixer level and its mute flag turn into a whole percentage from 0 to 100.
 */
#include "media/SystemVolume.h"

#include <gtest/gtest.h>

namespace {

// What the mute warning of every preview rests on: anything below 1 shows the toast.
TEST(SystemVolume, OutputLevelAsPercent) {
  constexpr uint32_t kNorm = 0x10000;
  const struct {
    const char* name;
    bool muted;
    // Division truncates, so the thirty percent case adds 1 to its level: 19660 would give 29,
    // 19661 gives 30. The largest level times 100 does not fit in 32 bits.
    uint32_t level;
    int percent;
  } cases[] = {
      {"muted at a high level", true, kNorm, 0},
      {"muted above the normal level", true, kNorm * 3 / 2, 0},
      {"full", false, kNorm, 100},
      {"boosted past full", false, kNorm * 3 / 2, 100},
      {"thirty percent", false, kNorm * 30 / 100 + 1, 30},
      {"just above silence truncates to 0", false, kNorm / 200, 0},
      {"silent but not muted", false, 0, 0},
      {"largest level does not overflow", false, 0xFFFFFFFFu, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputVolumePercent(c.muted, c.level, kNorm), c.percent) << c.name;
  }
}

}  // namespace
