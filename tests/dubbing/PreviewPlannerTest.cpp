#include "dubbing/PreviewPlanner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dubbing/DubbingTestData.h"
#include "mediafile/MediaUnits.h"

using namespace dubbing_test;
using namespace preview;

namespace {

TEST(PreviewPlannerTest, Muting) {
  MufflingElementMap muted{{"m", Muted(1000, 2000)}};
  AudioElementMap clips{{"c", Clip(5000, 6000)}};
  struct Case {
    int64_t t;
    bool option;
    bool mute;
  } cases[] = {{999, false, false},  {1000, false, true}, {2000, false, true}, {2001, false, false},
               {5500, false, false}, {5500, true, true},  {6000, true, true},  {6001, true, false}};
  for (const Case& c : cases)
    EXPECT_EQ(ShouldMute(c.t, muted, clips, c.option), c.mute) << c.t << " " << c.option;
}

TEST(PreviewPlannerTest, SubtitleOverlayText) {
  SubtitleElementMap subs{{"{1}", Line(L"A", 500, 3000)}, {"{2}", Line(L"B", 1000, 2000)}};
  EXPECT_EQ(SubtitleTextAt(1500, subs), L"B\nA");
  EXPECT_EQ(SubtitleTextAt(2500, subs), L"A");
  EXPECT_EQ(SubtitleTextAt(3001, subs), L"");
  // Begin and end that read alike side by side are two lines, not one.
  SubtitleElementMap alike{{"{1}", Line(L"X", 1, 23000)}, {"{2}", Line(L"Y", 12, 3000)}};
  EXPECT_EQ(SubtitleTextAt(100, alike), L"X\nY");
  // Two lines at the same time both burn into the export; the preview shows both.
  SubtitleElementMap same{{"{1}", Line(L"P", 0, 1000)}, {"{2}", Line(L"Q", 0, 1000)}};
  EXPECT_EQ(SubtitleTextAt(500, same), L"P\nQ");
}

TEST(PreviewPlannerTest, MusicDelayLoopAndDrift) {
  struct Case {
    int64_t t;
    const wchar_t* delay;
    int64_t duration;
    int64_t current;
    bool playing;
    bool musicPlaying;
    bool play, seek;
    int64_t seekTo;
  } cases[] = {
      {3000, L"3", 10000, 0, true, false, false, false, 0},      // up to the delay: paused
      {3001, L"3", 10000, 0, true, true, true, false, 0},        // after it: plays
      {13000, L"3", 10000, 9990, true, true, true, true, 0},     // looped back to the start
      {5000, L"3", 10000, 1, true, true, true, false, 0},        // drift 1999: left alone
      {5000, L"3", 10000, 4000, true, true, true, true, 2000},   // drift 2000: seek
      {5000, L"-5", 10000, 5000, true, true, true, false, 0},    // a negative delay counts as 0
      {5000, L"x", 10000, 5000, false, false, false, false, 0},  // the video paused
      {5000, L"0", 0, 0, true, true, true, false, 0},            // unknown length: no modulo by 0
      {5000, L"0", 0, 0, false, false, false, false, 0},         // nor a seek while standing
      // Standing (the video paused, or the music about to start), it stands at the play head's
      // place, so that a play starts it from there: a seek while paused, the pause's own place,
      // a play head moved back before the delay; a play that starts it after its delay starts it
      // where it stands unless that came a tenth late.
      {3500, L"0", 10000, 5000, false, false, false, true, 3500},
      {3500, L"0", 10000, 3460, false, false, false, true, 3500},
      {3500, L"0", 10000, 3490, false, false, false, false, 0},
      {3040, L"3", 10000, 0, true, false, true, false, 0},   // a tick after: starts as it is
      {3101, L"3", 10000, 0, true, false, true, true, 101},  // a tenth late: joins the picture
      {2000, L"3", 10000, 800, false, false, false, true, 0},
      {2000, L"3", 10000, 800, true, true, false, false, 0},    // playing: paused first
      {13500, L"3", 10000, 0, false, false, false, true, 500},  // looped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " ms, the music at " + std::to_string(c.current));
    const MusicStep step =
        PlanMusic(c.t, c.delay, c.duration, c.current, 90, c.playing, c.musicPlaying);
    EXPECT_EQ(step.play, c.play);
    EXPECT_EQ(step.seek, c.seek);
    if (c.seek) {
      EXPECT_EQ(step.seekTo, c.seekTo);
    }
  }
}

TEST(PreviewPlannerTest, ClipsPlayAtTheirPlace) {
  AudioElementMap clips{{"a", Clip(1000, 3000)}, {"b", Clip(2500, 4000, L"b.mp3", 1, 81)}};
  EXPECT_EQ(ActiveClips(999, clips), (std::set<std::string>{}));
  EXPECT_EQ(ActiveClips(2700, clips), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(ActiveClips(4000, clips), (std::set<std::string>{"b"}));
  ClipStep s = PlanClip(2700, *clips["b"], 200, true);
  EXPECT_FALSE(s.seek);
  EXPECT_TRUE(s.play);
  s = PlanClip(5000, *clips["a"], 1999, false);
  EXPECT_TRUE(s.seek);
  EXPECT_EQ(s.seekTo, 4000);
  EXPECT_FALSE(s.play);
  EXPECT_FALSE(PlanClip(3000, *clips["a"], 1, true).seek);
}

// The export multiplies each source by its setting / 100; the preview's clip and music players
// give each source that level by their own scale (a level in hundredths of a decibel).
TEST(PreviewPlannerTest, EveryAudioPlayerGivesItsSourceTheExportsLevel) {
  const auto exportDb = [](int setting) { return 20 * std::log10(setting / 100.0); };
  const auto audioPlayerDb = [](int volume) {
    return 20 * std::log10(qvmedia::LevelToAmplitude(qvmedia::VolumeToLevel(volume)));
  };
  for (const int setting : {5, 10, 30, 50, 81, 100, 150, 200}) {
    SCOPED_TRACE(setting);
    AudioElementData clip = *Clip(1000, 3000, L"b.mp3", 1, setting);
    const MusicStep music = PlanMusic(5000, L"0", 10000, 5000, setting, true, true);
    ASSERT_TRUE(music.setVolume);
    // Above 100 the audio players stop at the source's own level.
    const double wanted = exportDb(std::min(setting, 100));
    EXPECT_NEAR(audioPlayerDb(music.volume), wanted, 0.15) << "music";
    EXPECT_NEAR(audioPlayerDb(PlanClip(2000, clip, 1000, true).volume), wanted, 0.15) << "clip";
  }
  EXPECT_EQ(AudioPlayerVolume(0), 0);
}

// The video's player: what it plays is measured against the export in PreviewLevelTest; here
// only what holds whatever libvlc's scale is. Silence stays silent, the video's own level is
// libvlc's own 100, a higher setting never plays quieter and the lowest is heard, and below
// 100 libvlc is given more than the setting, as its scale falls faster than the export's
// (given the setting itself, 50 played at -18 dB where the export gives -6 dB).
TEST(PreviewPlannerTest, TheVideosPlayerFollowsTheSettingFromSilenceToItsOwnLevelAndAbove) {
  EXPECT_EQ(VideoPlayerVolume(0), 0);
  EXPECT_EQ(VideoPlayerVolume(100), 100);
  EXPECT_GT(VideoPlayerVolume(1), 0);
  EXPECT_GT(VideoPlayerVolume(200), 100);
  for (int setting = 1; setting <= 200; ++setting) {
    SCOPED_TRACE(setting);
    EXPECT_GE(VideoPlayerVolume(setting), VideoPlayerVolume(setting - 1));
    if (setting < 100) {
      EXPECT_GT(VideoPlayerVolume(setting), setting);
      EXPECT_LE(VideoPlayerVolume(setting), 100);
    } else {
      EXPECT_GE(VideoPlayerVolume(setting), 100);
    }
  }
}

TEST(PreviewPlannerTest, SubtitleRectAndOpacity) {
  Rect r = CalcSubtitleRect(200, 40, 1280, 720);
  EXPECT_EQ(r.left, 540);
  EXPECT_EQ(r.right, 740);
  EXPECT_EQ(r.bottom, 700);
  EXPECT_EQ(r.top, 660);
  r = CalcSubtitleRect(2000, 900, 641, 361);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 641);
  EXPECT_EQ(r.top, 341 - 361);
  EXPECT_EQ(OpacityFromTransparency(0), 255);
  EXPECT_EQ(OpacityFromTransparency(50), 128);
  EXPECT_EQ(OpacityFromTransparency(100), 0);
}

}  // namespace
