#include "dubbing/PreviewPlanner.h"

#include <gtest/gtest.h>

#include "dubbing/PreviewHeardClock.h"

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

// A clip's player is made ready ahead of its place, set going a second before it on the video's
// clock, and left to play to its own end once going; the video's pause, a jump of the picture and
// leaving the clip's range while not playing stop it.
TEST(PreviewPlannerTest, ClipPlayersAreReadyAheadAndPlayToTheirEnd) {
  using Stage = ClipPlayerState::Stage;
  using Action = ClipPlayerStep::Action;
  const AudioElementData clip = *Clip(5000, 8000);
  struct Case {
    const char* what;
    int64_t t;
    Stage stage;
    int64_t current;
    bool playing;
    Action action;
    int64_t from;
  } cases[] = {
      {"far before: nothing made", 1999, Stage::kNone, 0, true, Action::kKeep, 0},
      {"three seconds before: made ready at its start", 2000, Stage::kNone, 0, true,
       Action::kPrepare, 0},
      {"paused before it: made ready too", 2500, Stage::kNone, 0, false, Action::kPrepare, 0},
      {"played from inside it: made ready there", 6000, Stage::kNone, 0, true, Action::kPrepare,
       1000},
      {"after it: nothing made", 8001, Stage::kNone, 0, true, Action::kKeep, 0},
      {"being made: left to it", 4900, Stage::kPreparing, 0, true, Action::kKeep, 0},
      {"ready, too early to set going", 3999, Stage::kStanding, 0, true, Action::kKeep, 0},
      {"ready, a second before: set going from its start", 4000, Stage::kStanding, 0, true,
       Action::kStart, 0},
      {"ready, a late tick after its begin: from its start still", 4999, Stage::kStanding, 0, true,
       Action::kStart, 0},
      {"ready inside it: joins the picture a moment on", 6000, Stage::kStanding, 1000, true,
       Action::kStart, 1000 + kClipJoinLeadMs},
      {"ready, paused: stands at the play head", 6000, Stage::kStanding, 0, false, Action::kStand,
       1000},
      {"ready, paused where it stands", 6000, Stage::kStanding, 1005, false, Action::kKeep, 0},
      {"ready, the play head left it: let go", 9000, Stage::kStanding, 0, false, Action::kDrop, 0},
      {"playing in step", 6000, Stage::kPlaying, 950, true, Action::kKeep, 0},
      {"playing a little behind the head past its end: not cut", 8100, Stage::kPlaying, 2950, true,
       Action::kKeep, 0},
      {"playing, the picture jumped inside it", 7500, Stage::kPlaying, 100, true, Action::kStart,
       2500 + kClipJoinLeadMs},
      {"playing, the picture jumped before it", 3000, Stage::kPlaying, 2500, true, Action::kStand,
       0},
      {"playing, the picture jumped past it", 12000, Stage::kPlaying, 500, true, Action::kDrop, 0},
      {"playing, paused: stopped, standing there", 6000, Stage::kPlaying, 1000, false,
       Action::kStand, 1000},
      {"playing, paused after its range: let go", 9000, Stage::kPlaying, 3000, false, Action::kDrop,
       0},
      {"ended inside its range: kept", 7990, Stage::kEnded, 3000, true, Action::kKeep, 0},
      {"ended just past its range: kept a moment", 8500, Stage::kEnded, 3000, true, Action::kKeep,
       0},
      {"ended, the head well past it: let go", 9001, Stage::kEnded, 3000, true, Action::kDrop, 0},
      {"ended, then the video ended and stands at its start", 0, Stage::kEnded, 3000, false,
       Action::kDrop, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClipPlayerState state;
    state.stage = c.stage;
    state.currentMs = c.current;
    const ClipPlayerStep step = PlanClipPlayer(c.t, clip, state, c.playing);
    EXPECT_EQ(step.action, c.action);
    if (c.action != Action::kKeep && c.action != Action::kDrop) {
      EXPECT_EQ(step.fromMs, c.from);
    }
  }
}

// When a moment of the video is heard, from libvlc's reports (renewed now and then, so read late)
// and the sound output's stretch: the read furthest on within a stretch holds; a seek or a pause
// (the stretch moved) starts over, and the first read after it, still the old place's, is not
// kept once the time moved.
TEST(PreviewPlannerTest, TheVideoIsHeardWhereItsFreshestReportSays) {
  struct Read {
    int64_t videoMs;
    int64_t nowMs;
    int64_t stretch;
    int64_t lateMs;
    int64_t heardAtMsOf1000;  // when the video's 1000 ms is then heard
    bool anew;                // the sound started over
    bool settled;             // a clip may be set going by it
  } reads[] = {
      {0, 5000, 0, 0, 6000, false, true},  // no sound output: each read alone
      {100, 5150, 0, 0, 6050, false, true},
      {100, 6000, 7, 0, 6900, false, false},    // a stretch begins: the first read taken as it is
      {500, 6420, 7, 0, 6920, false, true},     // the time moved: taken
      {500, 6440, 7, 0, 6920, false, true},     // read late: the fresher one holds
      {540, 6455, 7, 0, 6915, false, true},     // fresher still
      {600, 6600, 0, 0, 7000, false, false},    // a seek flushed the sound: wait for the next
      {900, 8000, 9, 0, 8100, true, false},     // the next stretch: started over
      {900, 8100, 9, 0, 8200, false, false},    // the old place's report, still: taken for now
      {1200, 8400, 9, 0, 8200, false, true},    // moved: from here on the freshest
      {1200, 8400, 11, 15, 8215, true, false},  // on from a pause, heard late: later by as much
  };
  CPreviewHeardClock clock;
  EXPECT_FALSE(clock.HeardAtUs(1000));
  EXPECT_FALSE(clock.Settled());
  for (const Read& r : reads) {
    SCOPED_TRACE(std::to_string(r.videoMs) + " ms read at " + std::to_string(r.nowMs));
    EXPECT_EQ(clock.Note(r.videoMs, r.nowMs * 1000, r.stretch, r.lateMs * 1000), r.anew);
    EXPECT_EQ(clock.HeardAtUs(1000), r.heardAtMsOf1000 * 1000);
    EXPECT_EQ(clock.Settled(), r.settled);
  }
  clock.Forget();
  EXPECT_FALSE(clock.HeardAtUs(1000));
}

// The music's stop in the pass that plays: where the picture ends when that falls inside it.
TEST(PreviewPlannerTest, TheMusicStopsWhereThePictureEnds) {
  struct Case {
    int64_t t;
    const wchar_t* delay;
    int64_t music;
    int64_t videoEnd;
    int64_t stop;
  } cases[] = {
      {0, L"0", 12000, 8000, 8000},     // a longer music stops with the picture
      {3000, L"2", 12000, 8000, 6000},  // delayed, its pass starts at the delay
      {0, L"0", 5000, 8000, 5000},      // a shorter one plays its first pass whole
      {6000, L"0", 5000, 8000, 3000},   // and its second pass stops with the picture
      {0, L"0", 8000, 8000, 8000},      // ending together
      {0, L"9", 12000, 8000, 12000},    // starting after the picture's end: its own end
      {0, L"0", 0, 8000, 0},            // unknown length: no stop
      {0, L"-3", 12000, 8000, 8000},    // a negative delay counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " ms, a music of " + std::to_string(c.music));
    EXPECT_EQ(MusicStopAt(c.t, c.delay, c.music, c.videoEnd), c.stop);
  }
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
