// The dubbing preview's clips and background music as a person hears them beside the video: the
// preview plays through a sound server of the test's own, and what the server plays is recorded
// and measured in 10-ms windows on the video's clock (ToneClock.h). Each clip is to be heard from
// its place, whole, without a hole, and the music whenever the video's sound is and never without
// it; the export has them so.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "PreviewSoundFixture.h"
#include "SoundServer.h"
#include "ToneClock.h"
#include "dubbing/TimeAxisElementData.h"
#include "media/QvMediaPlayer.h"
#include "platform/Unicode.h"
#include "support/BusyCores.h"

namespace {

using namespace preview_sound;

// The video's rising tone sounds in the left channel, from 300 Hz at its start to 2,800 Hz at its
// end; the clips and the music are steady tones above that, in the right channel, so that each is
// measured by its own pitch and placed on the video's clock by the rising tone heard beside it.
constexpr int kVideoSeconds = 5;
// A clip of one pitch, and one of two whose middle tells a late start from a lost one.
const tone_clock::Placed kClipA{"clip A", 1000, {{3600, 800}}, false};
const tone_clock::Placed kClipB{"clip B", 2500, {{4400, 600}, {5200, 600}}, false};
const tone_clock::Placed kMusic{"the music", 0, {{6000, 0}}, true};
constexpr int kMusicSeconds = 12;

// A play from a place to the video's end, paused once on the way or not, and how far what is
// heard may stand from what was placed: measured against the same figures on every machine, but
// for the start of a clip, which a machine whose cores are all busy may hear a little later.
struct ClipsCase {
  const char* name;
  bool busy;
  // The recorder's latency on the sink's monitor, which the sink's follows; 0 asks none, as parec
  // does by default, and the sink's latency is then up to two seconds.
  int recorderMs;
  int fromMs;
  // Where the play pauses and is then played on to the end; -1: it plays through.
  int pauseAtMs;
  tone_clock::Allowances within;
};

void PrintTo(const ClipsCase& c, std::ostream* os) { *os << c.name; }

class DubbingPreviewClipsTest : public PreviewSoundTest,
                                public ::testing::WithParamInterface<ClipsCase> {
 protected:
  void SetUp() override {
    PreviewSoundTest::SetUp();
    ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR), dir.Wide()));
    LoadVideo(MakeToneVideo("clock.mp4", kVideoSeconds, 2, true, 0));
    ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  }

  // A stereo file whose right channel holds the tone's parts one after the other, the left silent.
  std::string MakeRightTone(const std::string& name, const std::vector<tone_clock::Part>& parts,
                            double seconds) {
    std::vector<double> ends;
    for (const tone_clock::Part& p : parts) ends.push_back((ends.empty() ? 0 : ends.back()) + p.ms);
    std::string pitch = std::to_string(parts.back().hz);
    for (std::size_t p = parts.size() - 1; p-- > 0;) {
      // The filter graph's own separator is the comma: those of the expression are escaped.
      pitch = "if(lt(t\\," + std::to_string(ends[p] / 1000) + ")\\," + std::to_string(parts[p].hz) +
              "\\," + pitch + ")";
    }
    const std::string path = dir.Utf8(name);
    EXPECT_TRUE(testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i",
         "aevalsrc=0|0.125*sin(2*PI*" + pitch + "*t):s=48000:d=" + std::to_string(seconds), "-ac",
         "2", path}));
    return path;
  }

  // Adds the clip as a user does: the play head to its place, 导入音频 and the file chosen; the
  // clip as the axis then holds it.
  tone_clock::Placed AddClip(const tone_clock::Placed& clip, const std::string& file) {
    double ms = 0;
    for (const tone_clock::Part& p : clip.parts) ms += p.ms;
    const std::string path = MakeRightTone(file, clip.parts, ms / 1000);
    Axis()->SetPlayPos(static_cast<int>(clip.placeMs), true);
    host.files.push_back(platform::Utf8ToWideString(path));
    Click(L"btn_add_audio");
    EXPECT_EQ(Deliver(), 1) << "the clip's information";
    AudioElementMap clips;
    Axis()->GetAudioElements(clips);
    tone_clock::Placed placed = clip;
    for (const auto& [id, element] : clips) {
      if (element->_filePath == platform::Utf8ToWideString(path)) {
        placed.placeMs = element->_begin;
        EXPECT_NEAR(element->_begin, clip.placeMs, 1) << clip.name << " placed elsewhere";
        EXPECT_NEAR(element->_end - element->_begin, ms, 30) << clip.name << "'s length";
        return placed;
      }
    }
    ADD_FAILURE() << clip.name << " not on the axis";
    return placed;
  }

  void ChooseMusic() {
    const std::string music = MakeRightTone("music.wav", kMusic.parts, kMusicSeconds);
    host.bgmId = music;
    host.bgmPath = platform::Utf8ToWideString(music);
    Click(L"btn_sel_bgm");
  }

  // Clicks 播放 and records from before the click to a second after the play paused once the play
  // head passed `pauseAtMs`, or after it ended (kToTheEnd): the music's overrun included.
  static constexpr int kToTheEnd = -1;
  std::vector<int16_t> PlayAndRecord(const std::string& name, int recorderMs, bool busy,
                                     int pauseAtMs) {
    sound_server::SoundServer::Recording recording(Server().Path(name), recorderMs, 2);
    EXPECT_TRUE(recording.Started()) << "the recorder did not start";
    std::unique_ptr<testing_support::BusyCores> load;
    if (busy) load = std::make_unique<testing_support::BusyCores>(2);  // twice over
    const int from = Axis()->GetPlayPos();
    PlayOption()->Selected(true, true);
    int reached = from;
    if (pauseAtMs == kToTheEnd) {
      EXPECT_TRUE(duitest::RunUntil(
          [&] {
            reached = std::max(reached, Axis()->GetPlayPos());
            return reached > from && Axis()->GetPlayPos() < reached && Paused();
          },
          90000))
          << "the preview did not end; " << PreviewState();
    } else {
      EXPECT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= pauseAtMs; }, 90000))
          << "the preview did not reach " << pauseAtMs << " ms; " << PreviewState();
      PlayOption()->Selected(false, true);
      EXPECT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000)) << PreviewState();
    }
    // The recorder hands the sink's sound over in blocks of its latency (two seconds at parec's
    // default): what played up to a second after the end is in once a block more came.
    const std::size_t ended = recording.Recorded();
    const std::size_t blockMs = recorderMs > 0 ? recorderMs : 2000;
    EXPECT_TRUE(duitest::RunUntil(
        [&] {
          return recording.Recorded() >= ended + (blockMs + 1000) * sound_server::kRate / 1000 * 2;
        },
        30000))
        << "the recorder stopped recording";
    load.reset();
    return recording.Stop();
  }
};

TEST_P(DubbingPreviewClipsTest, ClipsAndMusicSoundInPlaceWholeAndWithThePicture) {
  const ClipsCase& c = GetParam();
  const std::vector<tone_clock::Placed> placed = {AddClip(kClipA, "clipA.wav"),
                                                  AddClip(kClipB, "clipB.wav"), kMusic};
  ChooseMusic();
  Axis()->SetPlayPos(c.fromMs, true);
  ASSERT_TRUE(
      duitest::RunUntil([&] { return Paused() && Axis()->GetPlayPos() == c.fromMs; }, 60000))
      << PreviewState();
  std::string faults;
  std::string told;
  double from = c.fromMs;
  const std::vector<int> stops =
      c.pauseAtMs > 0 ? std::vector<int>{c.pauseAtMs, kToTheEnd} : std::vector<int>{kToTheEnd};
  for (std::size_t play = 0; play < stops.size(); ++play) {
    const std::vector<int16_t> samples =
        PlayAndRecord("play" + std::to_string(play) + ".raw", c.recorderMs, c.busy, stops[play]);
    const tone_clock::Soundtrack track = tone_clock::Analyse(
        sound_server::Channel(samples, 2, 0), sound_server::Channel(samples, 2, 1), placed);
    ASSERT_FALSE(track.video.empty()) << "the video's sound not heard in play " << play + 1;
    // A play on from a pause is judged from where the video's sound goes on, and one that pauses
    // to where it fell silent: the clips and the music keep to the video's sound.
    if (play > 0) from = track.video.front().fromMs;
    const double to = stops[play] == kToTheEnd ? kVideoSeconds * 1000 : track.video.back().toMs;
    std::string heard =
        "play " + std::to_string(play + 1) + ": video " + tone_clock::Describe(track.video);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      heard += "\n  " + tone_clock::Describe(placed[i], track.tones[i]);
      for (const std::string& fault :
           tone_clock::Faults(placed[i], track.tones[i], c.within, from, to))
        faults += "play " + std::to_string(play + 1) + ": " + fault + "\n";
    }
    told += heard + "\n";
  }
  std::printf("%s: %s", c.name, told.c_str());
  EXPECT_TRUE(faults.empty()) << faults << told;
}

// clip A lies wholly before the place the plays from a place start at (2,800 ms), inside clip B,
// where the paused plays pause.
INSTANTIATE_TEST_SUITE_P(
    Machines, DubbingPreviewClipsTest,
    ::testing::Values(
        ClipsCase{"FromTheStartQuiet", false, 20, 0, -1, {.startWithinMs = 20}},
        ClipsCase{"FromTheStartBusy", true, 20, 0, -1, {.startWithinMs = 60}},
        ClipsCase{"FromAPlaceQuiet", false, 20, 2800, -1, {.startWithinMs = 20}},
        ClipsCase{"FromAPlaceBusy", true, 20, 2800, -1, {.startWithinMs = 60}},
        ClipsCase{"PausedInAClipQuiet", false, 20, 0, 2800, {.startWithinMs = 20}},
        ClipsCase{"PausedInAClipBusy", true, 20, 0, 2800, {.startWithinMs = 60}},
        // A stream that joins is rendered over what the sink has rendered ahead, up to its
        // latency, which the monitor has already recorded: that much of a clip's start may be
        // missing from the recording, not from the play (its middle still places it), and a
        // block rendered again mid-play may show as a few hundredths' hole.
        ClipsCase{"FromTheStartHalfSecondServer",
                  false,
                  500,
                  0,
                  -1,
                  {.startWithinMs = 20, .holeWithinMs = 60, .unrecordedStartMs = 500}},
        ClipsCase{"FromTheStartDefaultRecorder",
                  false,
                  0,
                  0,
                  -1,
                  {.startWithinMs = 20, .holeWithinMs = 60, .unrecordedStartMs = 2000}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
