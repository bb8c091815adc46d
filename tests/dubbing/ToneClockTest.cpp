// The sound tests' judge: recordings made of the rising tone, whole and with each fault a play
// can have, are each told apart, so that a recording of the preview that passes was heard whole.
#include <gtest/gtest.h>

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

}  // namespace
