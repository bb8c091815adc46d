// Where the preview's sound output puts a block of libvlc's sound in the server's stream, by its
// time: a play's start heard whole, a stream made again in step, the sound after an underrun or
// a pause never broken by silence, and a level written again over what the server still holds.
#include <gtest/gtest.h>

#include "media/SoundPlacement.h"

namespace {

using sound_placement::Placing;

TEST(SoundPlacement, ABlockIsPlacedByItsTimeAsThePlayStands) {
  struct Case {
    const char* what;
    Placing placing;
    int64_t earlyUs;     // due minus heard-at
    int64_t acceptedUs;  // lateness that is the stream's own (the device's, the start's)
    std::size_t silence;
    std::size_t skip;
  };
  // At 48,000 frames a second: 1 ms is 48 frames.
  const Case cases[] = {
      {"a play's start, early: silence before it", Placing::kStart, 50000, 0, 2400, 0},
      {"a play's start, late: heard whole", Placing::kStart, -300000, 0, 0, 0},
      {"a play's start, within the tolerance", Placing::kStart, 20000, 0, 0, 0},
      {"a stream made again, early: silence before it", Placing::kAnew, 50000, 0, 2400, 0},
      {"a stream made again, late: its late part left out", Placing::kAnew, -300000, 0, 0, 14400},
      {"after an underrun, early: runs on", Placing::kLateOnly, 50000, 0, 0, 0},
      {"after an underrun, late: its late part left out", Placing::kLateOnly, -40000, 0, 0, 1920},
      {"after an underrun, just late: runs on", Placing::kLateOnly, -20000, 0, 0, 0},
      {"after an underrun, late by what is the stream's own: runs on", Placing::kLateOnly, -500000,
       490000, 0, 0},
      {"after an underrun, late beyond what is the stream's own: that part left out",
       Placing::kLateOnly, -600000, 500000, 0, 4800},
      {"a stream made again on a slow device, late: only beyond it", Placing::kAnew, -300000,
       200000, 0, 4800},
      {"running: never moved", Placing::kRunning, -300000, 0, 0, 0},
      {"running, early: never moved", Placing::kRunning, 300000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t heardAt = 10'000'000;
    const auto placement =
        sound_placement::Place(c.placing, heardAt + c.earlyUs, heardAt, c.acceptedUs, 48000);
    EXPECT_EQ(placement.silenceFrames, c.silence);
    EXPECT_EQ(placement.skipFrames, c.skip);
    // Only a play's start heard late is accepted as late.
    EXPECT_EQ(placement.acceptedLateUs,
              c.placing == Placing::kStart && c.earlyUs < 0 ? -c.earlyUs : 0);
  }
}

TEST(SoundPlacement, ANewLevelIsWrittenOverWhatTheServerHasNotHandedOn) {
  struct Case {
    const char* what;
    int64_t latencyUs;
    std::size_t written;
    std::size_t expected;
  };
  const Case cases[] = {
      {"the server holds 400 ms: all but the last 20 ms again", 400000, 48000, 18240},
      {"less written than the server holds: all of it", 400000, 1000, 1000},
      {"the server holds less than the margin: nothing", 15000, 48000, 0},
      {"a latency below zero (the device ahead): nothing", -5000, 48000, 0},
      {"nothing written yet", 400000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sound_placement::RewritableFrames(c.latencyUs, 20000, c.written, 48000), c.expected);
  }
}

}  // namespace
