// The sound tests' judge: recordings made of the rising tone, whole and with each fault a play
// can have, are each told apart, so that a recording of the preview that passes was heard whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ToneClock.h"

namespace {

using tone_clock::Faults;
using tone_clock::Play;
using tone_clock::Samples;

// A recording put together from silences (video place -1) and stretches of the tone.
struct Piece {
  double videoMs;  // -1: silence
  double ms;
};
std::vector<int16_t> Recording(const std::vector<Piece>& pieces) {
  std::vector<int16_t> out;
  for (const Piece& piece : pieces) {
    const std::vector<int16_t> part =
        piece.videoMs < 0 ? std::vector<int16_t>(static_cast<std::size_t>(piece.ms * 48), 0)
                          : Samples(piece.videoMs, piece.ms);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

struct JudgeCase {
  const char* name;
  std::vector<Piece> recording;
  Play play;
  // What the first fault found says; empty for none.
  std::string fault;
};

TEST(ToneClock, TellsEachFaultOfAPlayApart) {
  // Played from 1,000 ms of the video to 2,000 ms, clicked at the recording's start.
  const Play play{1000, 2000, 100, 30};
  const Play toTheEnd{3000, 4000, 100, 30};
  const JudgeCase cases[] = {
      {"whole", {{-1, 40}, {1000, 1000}, {-1, 300}}, play, ""},
      {"whole, started 3 ms into the place", {{-1, 40}, {1003, 997}, {-1, 300}}, play, ""},
      {"the first 40 ms lost", {{-1, 40}, {1040, 960}, {-1, 300}}, play, "a lost start"},
      {"a block before the place", {{-1, 40}, {975, 1025}, {-1, 300}}, play, ""},
      {"from well before the place",
       {{-1, 40}, {900, 1100}, {-1, 300}},
       play,
       "a start from before"},
      {"heard late", {{-1, 400}, {1000, 1000}, {-1, 300}}, play, "a late start"},
      {"a hole, nothing lost", {{-1, 40}, {1000, 500}, {-1, 60}, {1500, 500}}, play, "a hole"},
      {"a hole, its sound lost", {{-1, 40}, {1000, 500}, {-1, 60}, {1560, 440}}, play, "a hole"},
      {"sound left out without a pause",
       {{-1, 40}, {1000, 500}, {1540, 460}, {-1, 300}},
       play,
       "of the video left out"},
      {"a stretch heard twice in a row",
       {{-1, 40}, {1000, 500}, {1400, 600}, {-1, 300}},
       play,
       "of the video heard twice"},
      {"a stretch heard again after a silence",
       {{-1, 40}, {1000, 1000}, {-1, 100}, {1500, 300}},
       play,
       "heard twice"},
      {"the end cut", {{-1, 40}, {1000, 800}, {-1, 300}}, play, "the end not heard"},
      {"played on past the pause", {{-1, 40}, {1000, 1400}, {-1, 300}}, play, "heard past"},
      {"to the end", {{-1, 20}, {3000, 1000}, {-1, 1000}}, toTheEnd, ""},
      {"to the end, then again by itself",
       {{-1, 20}, {3000, 1000}, {-1, 1000}, {0, 2000}},
       toTheEnd,
       "a second play by itself"},
  };
  for (const JudgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto heard = tone_clock::Stretches(Recording(c.recording));
    const std::vector<std::string> faults = Faults(heard, c.play);
    std::string all;
    for (const std::string& f : faults) all += f + "; ";
    if (c.fault.empty()) {
      EXPECT_TRUE(faults.empty()) << all << tone_clock::Describe(heard);
    } else {
      ASSERT_FALSE(faults.empty()) << tone_clock::Describe(heard);
      EXPECT_NE(faults.front().find(c.fault), std::string::npos)
          << all << tone_clock::Describe(heard);
    }
  }
}

// The clips and the music beside the video's sound, as the preview's table places them: a clip of
// one pitch at 1,000 ms, a clip of two at 2,500 ms and the music under the whole video, in the
// other channel than the video's rising tone, which sounds from 0 to 5,000 ms.
const std::vector<tone_clock::Placed> kPlaced = {
    {"clip A", 1000, {{3600, 800}}, false},
    {"clip B", 2500, {{4400, 600}, {5200, 600}}, false},
    {"the music", 0, {{6000, 0}}, true},
};
// One steady pitch sounding from a moment of the video for a while.
struct Sounding {
  double hz;
  double videoMs;
  double ms;
};
// The recording starts this long before the video's sound: not on a 10-ms window's edge, so that
// the measures are read across the windows as a real recording's are.
constexpr double kLeadMs = 203;
constexpr double kVideoMs = 5000;

struct ClipsRecording {
  std::vector<int16_t> clock;
  std::vector<int16_t> tones;
};
ClipsRecording MakeClipsRecording(const std::vector<Sounding>& sounds, double videoMs) {
  const auto at = [](double ms) { return static_cast<std::size_t>(std::lround(ms * 48)); };
  ClipsRecording r;
  r.clock.assign(at(kLeadMs + kVideoMs + 800), 0);
  const std::vector<int16_t> video = Samples(0, videoMs);
  std::copy(video.begin(), video.end(), r.clock.begin() + static_cast<std::ptrdiff_t>(at(kLeadMs)));
  std::vector<double> mix(r.clock.size(), 0);
  for (const Sounding& s : sounds) {
    for (std::size_t i = at(kLeadMs + s.videoMs); i < at(kLeadMs + s.videoMs + s.ms); ++i)
      mix[i] += 0.06 * std::sin(2 * M_PI * s.hz * static_cast<double>(i) / 48000);
  }
  r.tones.resize(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i)
    r.tones[i] = static_cast<int16_t>(std::lround(mix[i] * 32767));
  return r;
}

struct ClipsCase {
  const char* name;
  std::vector<Sounding> sounds;
  // The placed tone that is at fault (-1: none), what its faults say, and a figure measured of
  // it with its value.
  int faulty;
  std::vector<std::string> faults;
  std::function<double(const tone_clock::ToneHeard&)> figure;
  double value;
  // Where the play paused.
  double toMs = kVideoMs;
};

TEST(ToneClock, TellsALateCutHoledOrOverrunningClipOrMusicApart) {
  const Sounding a{3600, 1000, 800};
  const Sounding b1{4400, 2500, 600};
  const Sounding b2{5200, 3100, 600};
  const Sounding music{6000, 0, kVideoMs};
  const auto late = [](const tone_clock::ToneHeard& h) { return h.firstVideoMs; };
  const auto middle = [](const tone_clock::ToneHeard& h) { return h.startByMiddleVideoMs; };
  const auto secondPart = [](const tone_clock::ToneHeard& h) { return h.partMs[1]; };
  const auto hole = [](const tone_clock::ToneHeard& h) { return h.holeMs; };
  const auto after = [](const tone_clock::ToneHeard& h) { return h.afterVideoMs; };
  const auto before = [](const tone_clock::ToneHeard& h) { return h.beforeVideoMs; };
  const auto startAfter = [](const tone_clock::ToneHeard& h) { return h.startAfterVideoMs; };
  const ClipsCase cases[] = {
      {"all whole and in place", {a, b1, b2, music}, -1, {}, late, 1000},
      {"a clip 100 ms late", {{3600, 1100, 800}, b1, b2, music}, 0, {"ms late"}, late, 1100},
      {"a clip of two parts 100 ms late",
       {a, {4400, 2600, 600}, {5200, 3200, 600}, music},
       1,
       {"ms late", "its middle heard at"},
       middle,
       2600},
      {"a clip cut 300 ms short",
       {a, b1, {5200, 3100, 300}, music},
       1,
       {"its part at 5200 Hz heard"},
       secondPart,
       300},
      // Heard late and stopped where it was due to end: its middle tells it from a lost start.
      {"a clip late and cut at its due end",
       {a, {4400, 2600, 600}, {5200, 3200, 500}, music},
       1,
       {"ms late", "its part at 5200 Hz heard"},
       middle,
       2600},
      {"a clip on time but from 200 ms into it",
       {a, {4400, 2500, 400}, {5200, 2900, 600}, music},
       1,
       {"ms early", "its part at 4400 Hz heard"},
       middle,
       2300},
      {"a clip that overruns by 150 ms",
       {a, b1, {5200, 3100, 750}, music},
       1,
       {"its part at 5200 Hz heard"},
       secondPart,
       750},
      {"a 50-ms hole in a clip",
       {{3600, 1000, 300}, {3600, 1350, 450}, b1, b2, music},
       0,
       {"a hole of"},
       hole,
       50},
      {"a 50-ms hole in the music",
       {a, b1, b2, {6000, 0, 2000}, {6000, 2050, 2950}},
       2,
       {"a hole of"},
       hole,
       50},
      {"the music 100 ms late",
       {a, b1, b2, {6000, 100, 4900}},
       2,
       {"ms after the video's sound started"},
       startAfter,
       100},
      {"the music stopped 100 ms before the end",
       {a, b1, b2, {6000, 0, kVideoMs - 100}},
       2,
       {"a hole of"},
       hole,
       100},
      {"the music 200 ms after the end",
       {a, b1, b2, {6000, 0, kVideoMs + 200}},
       2,
       {"after the video's sound ended"},
       after,
       200},
      {"the music 150 ms before the start",
       {a, b1, b2, {6000, -150, kVideoMs + 150}},
       2,
       {"before the video's sound started"},
       before,
       150},
      {"a clip never heard", {a, music}, 1, {"never heard"}, late, -1},
      {"a play paused inside a clip's first part",
       {a, {4400, 2500, 300}, {6000, 0, 2800}},
       -1,
       {},
       late,
       1000,
       2800},
  };
  const tone_clock::Allowances within;
  for (const ClipsCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipsRecording r = MakeClipsRecording(c.sounds, c.toMs);
    const tone_clock::Soundtrack track = tone_clock::Analyse(r.clock, r.tones, kPlaced);
    ASSERT_EQ(track.tones.size(), kPlaced.size());
    std::string told = tone_clock::Describe(track.video);
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < kPlaced.size(); ++i) {
      told += "; " + tone_clock::Describe(kPlaced[i], track.tones[i]);
      for (const std::string& f : tone_clock::Faults(kPlaced[i], track.tones[i], within, 0, c.toMs))
        faults.push_back(f);
    }
    std::string all;
    for (const std::string& f : faults) all += f + "; ";
    const tone_clock::ToneHeard& measured = track.tones[c.faulty < 0 ? 0 : c.faulty];
    EXPECT_NEAR(c.figure(measured), c.value, 10) << told;
    if (c.faulty < 0) {
      EXPECT_TRUE(faults.empty()) << all << told;
      continue;
    }
    // The fault is found, said with its figures, and put on the tone at fault alone.
    ASSERT_FALSE(faults.empty()) << told;
    for (const std::string& f : c.faults)
      EXPECT_NE(all.find(f), std::string::npos) << f << " not said: " << all << told;
    for (const std::string& f : faults)
      EXPECT_EQ(f.rfind(kPlaced[c.faulty].name + ":", 0), 0u) << all << told;
  }
}

}  // namespace
