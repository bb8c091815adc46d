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
    int64_t acceptedLateUs;  // only a play's start heard late is accepted as late
  };
  // At 48,000 frames a second: 1 ms is 48 frames.
  const Case cases[] = {
      {"a play's start, early: silence before it", Placing::kStart, 50000, 0, 2400, 0, 0},
      {"a play's start, late: heard whole", Placing::kStart, -300000, 0, 0, 0, 300000},
      {"a play's start, within the tolerance", Placing::kStart, 20000, 0, 0, 0, 0},
      {"a play's start, a little late: heard whole", Placing::kStart, -5000, 0, 0, 0, 5000},
      {"a play's start, late with lateness accepted before: all of it accepted again",
       Placing::kStart, -300000, 200000, 0, 0, 300000},
      {"a stream made again, early: silence before it", Placing::kAnew, 50000, 0, 2400, 0, 0},
      {"a stream made again, late: its late part left out", Placing::kAnew, -300000, 0, 0, 14400,
       0},
      {"after an underrun, early: runs on", Placing::kLateOnly, 50000, 0, 0, 0, 0},
      {"after an underrun, late: its late part left out", Placing::kLateOnly, -40000, 0, 0, 1920,
       0},
      {"after an underrun, just late: runs on", Placing::kLateOnly, -20000, 0, 0, 0, 0},
      {"after an underrun, late by what is the stream's own: runs on", Placing::kLateOnly, -500000,
       490000, 0, 0, 0},
      {"after an underrun, late beyond what is the stream's own: that part left out",
       Placing::kLateOnly, -600000, 500000, 0, 4800, 0},
      {"a stream made again on a slow device, late: only beyond it", Placing::kAnew, -300000,
       200000, 0, 4800, 0},
      {"running: never moved", Placing::kRunning, -300000, 0, 0, 0, 0},
      {"running, early: never moved", Placing::kRunning, 300000, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t heardAt = 10'000'000;
    const auto placement =
        sound_placement::Place(c.placing, heardAt + c.earlyUs, heardAt, c.acceptedUs, 48000);
    EXPECT_EQ(placement.silenceFrames, c.silence);
    EXPECT_EQ(placement.skipFrames, c.skip);
    EXPECT_EQ(placement.acceptedLateUs, c.acceptedLateUs);
  }
}

// A play's start goes behind what the server's device has taken ahead already (up to 40 ms), so
// that none of it is mixed in over sound the device has handed on; it is as late as that makes
// it, and that lateness is the stream's own from then on.
TEST(SoundPlacement, APlaysStartGoesBehindWhatTheDeviceHasTakenAhead) {
  struct Case {
    const char* what;
    Placing placing;
    int64_t earlyUs;
    int64_t deviceAheadUs;
    std::size_t silence;
    int64_t acceptedLateUs;
  };
  const Case cases[] = {
      {"early by less than the device is ahead: behind the device", Placing::kStart, 12000, 18000,
       864, 6000},
      {"late: behind the device all the same", Placing::kStart, -5000, 18000, 864, 23000},
      {"early by more than the device is ahead: by its time", Placing::kStart, 31000, 18000, 1488,
       0},
      {"early within the tolerance, the device ahead by less: by its time", Placing::kStart, 15000,
       10000, 720, 0},
      {"the device far ahead: at most 40 ms behind now", Placing::kStart, 0, 500000, 1920, 40000},
      {"the device not ahead of what the server holds", Placing::kStart, 12000, -3000, 0, 0},
      {"a stream made again: by its time only", Placing::kAnew, 12000, 18000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t heardAt = 10'000'000;
    const auto placement =
        sound_placement::Place(c.placing, heardAt + c.earlyUs, heardAt, 0, 48000, c.deviceAheadUs);
    EXPECT_EQ(placement.silenceFrames, c.silence);
    EXPECT_EQ(placement.skipFrames, 0u);
    EXPECT_EQ(placement.acceptedLateUs, c.acceptedLateUs);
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
