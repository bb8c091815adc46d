// The dubbing preview's original sound as a person hears it: the preview plays through a sound
// server of the test's own, and what the server plays is recorded and measured in tenths of a
// second from the click on 播放.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PreviewSoundFixture.h"
#include "SoundServer.h"
#include "ToneClock.h"
#include "dubbing/PreviewPlanner.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "media/QvMediaPlayer.h"
#include "media/SystemVolume.h"
#include "platform/Unicode.h"
#include "support/BusyCores.h"
#include "ui/VlcMediaPlayer.h"
#include "ui/VlcPreviewPlayer.h"

namespace {

using namespace dubbing_page;

// A 440 Hz tone of amplitude 1/8 (ffmpeg's sine): its mean level is 20 log10(0.125 / sqrt 2).
const double kToneDb = 20 * std::log10(0.125 / std::sqrt(2.0));
// A tenth of a second counts as heard at a level when it is within this of it: a window the
// sound starts or ends in holds part of it.
constexpr double kHeardWithin = 6;

using preview_sound::Server;

// One play as heard: the tenths of a second from the click on, and how much of the video
// played meanwhile by the play head.
struct Heard {
  std::vector<double> tenths;
  int playedMs = 0;
  // How long the click held the window's thread.
  double clickMs = 0;
  // The levels of 10-ms windows from the click on: a break of a few hundredths between two
  // blocks is lost in a tenth's mean.
  std::vector<double> hundredths = {};
  // From the click to the play head's first move; -1 when it was not seen to move.
  int headMovedMs = -1;
  // Where the play head stood at the click and where the play paused or ended, and what was
  // recorded from the click on.
  int fromMs = 0;
  int toMs = 0;
  std::vector<int16_t> samples = {};
};

// The first 10-ms window heard at `level`, in ms from the click; -1 for none.
int FirstSoundMs(const Heard& heard, double level) {
  for (std::size_t i = 0; i < heard.hundredths.size(); ++i) {
    if (std::fabs(heard.hundredths[i] - level) <= kHeardWithin) return static_cast<int>(i) * 10;
  }
  return -1;
}

std::string Describe(const Heard& heard) {
  char level[48];
  std::snprintf(level, sizeof level, "the click took %.0f ms; ", heard.clickMs);
  std::string text = level + ("played " + std::to_string(heard.playedMs) + " ms; ");
  if (heard.headMovedMs >= 0)
    text += "the play head moved at " + std::to_string(heard.headMovedMs) + " ms; ";
  // The loudest hundredth's level stands for the play's: the first window heard at it.
  if (!heard.hundredths.empty()) {
    const double loudest = *std::max_element(heard.hundredths.begin(), heard.hundredths.end());
    if (loudest > -100)
      text += "first heard at " + std::to_string(FirstSoundMs(heard, loudest)) + " ms; ";
  }
  text += "dB per tenth:";
  for (std::size_t i = 0; i < heard.tenths.size() && i < 60; ++i) {
    std::snprintf(level, sizeof level, " %.1f", heard.tenths[i]);
    text += level;
  }
  return text;
}

class DubbingPreviewSoundTest : public preview_sound::PreviewSoundTest {
 protected:
  // 原声音量, as the user sets it on its slider.
  void ChooseOriginalVolume(int value) {
    auto* chosen = window.Find<CSliderUI>(L"slider_video_vol");
    ASSERT_NE(chosen, nullptr);
    chosen->SetValue(value);
    window.pm.SendNotify(chosen, DUI_MSGTYPE_VALUECHANGED);
  }

  // Clicks 播放 where the preview stands and records until the play head passes `until`, then
  // pauses; with kToTheEnd it plays to the end, where the preview opens again at its start.
  static constexpr int kToTheEnd = -1;
  Heard PlayAndRecord(int until, const std::string& name, int lengthMs, int recorderMs = 20) {
    sound_server::SoundServer::Recording recording(Server().Path(name), recorderMs);
    EXPECT_TRUE(recording.Started()) << "the recorder did not start";
    int from = Axis()->GetPlayPos();
    // A play asked for in the last second starts over from the start.
    if (from > lengthMs - 1000) from = 0;
    const std::size_t click = recording.Recorded();
    const auto clicked = std::chrono::steady_clock::now();
    PlayOption()->Selected(true, true);
    const double clickMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked)
            .count();
    int reached = from;
    int headMovedMs = -1;
    const auto noteHeadMove = [&] {
      if (headMovedMs < 0 && Axis()->GetPlayPos() != from) {
        headMovedMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - clicked)
                                           .count());
      }
    };
    if (until == kToTheEnd) {
      EXPECT_TRUE(duitest::RunUntil(
          [&] {
            noteHeadMove();
            reached = std::max(reached, Axis()->GetPlayPos());
            return reached > from && Axis()->GetPlayPos() < reached && Paused();
          },
          90000))
          << "the preview did not end and open again";
      reached = lengthMs;
    } else {
      EXPECT_TRUE(duitest::RunUntil(
          [&] {
            noteHeadMove();
            return Axis()->GetPlayPos() >= until;
          },
          90000))
          << "the preview did not reach " << until << " ms";
      PlayOption()->Selected(false, true);
      EXPECT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
      reached = Axis()->GetPlayPos();
    }
    // The recorder hands the sink's sound over in blocks of its latency (up to two seconds at
    // parec's default): what was played up to now is all in once a block and a bit more came.
    const std::size_t ended = recording.Recorded();
    const std::size_t blockMs = recorderMs > 0 ? recorderMs : 2000;
    EXPECT_TRUE(duitest::RunUntil(
        [&] {
          return recording.Recorded() >= ended + (blockMs + 300) * sound_server::kRate / 1000;
        },
        30000))
        << "the recorder stopped recording";
    std::vector<int16_t> samples = recording.Stop();
    samples.erase(samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(std::min(click, samples.size())));
    return {sound_server::WindowLevels(samples, 100),
            reached - from,
            clickMs,
            sound_server::WindowLevels(samples, 10, 10),
            headMovedMs,
            from,
            reached,
            std::move(samples)};
  }

  // Heard whole from its first hundredth of a second to its last (no gap between two blocks) and
  // from no later than `firstSoundMs` after the click, in step with the play head, which moves
  // at libvlc's reports, four a second.
  static void ExpectWholeFromTheClick(const Heard& heard, double level, int firstSoundMs,
                                      const std::string& what) {
    const int first = FirstSoundMs(heard, level);
    ASSERT_GE(first, 0) << what << ": nothing heard; " << Describe(heard);
    EXPECT_LE(first, firstSoundMs)
        << what << ": first heard " << first << " ms after the click; " << Describe(heard);
    const auto at = [&](double db) { return std::fabs(db - level) <= kHeardWithin; };
    const auto begin = heard.hundredths.begin() + first / 10;
    const auto last = std::find_if(heard.hundredths.rbegin(), heard.hundredths.rend(), at).base();
    // A break is two hundredths or more of silence in a row: the stutter at each start was two
    // to nine; the edges of a block on a loaded machine may leave one.
    auto gap = last;
    for (auto it = begin; it + 1 < last; ++it) {
      if (*it < level - 20 && *(it + 1) < level - 20) {
        gap = it;
        break;
      }
    }
    EXPECT_EQ(gap, last) << what << ": a break at " << (gap - heard.hundredths.begin()) * 10
                         << " ms after the click; " << Describe(heard);
    if (heard.headMovedMs >= 0) {
      EXPECT_NEAR(heard.headMovedMs, first, 350)
          << what << ": the play head and the sound started apart; " << Describe(heard);
    }
  }

  // The play was heard at `level` from its first tenth of a second on, to its end without a
  // break, and nothing of what the play head went through was lost or heard twice beyond the
  // tenths the sound starts and ends in.
  // `unrecordedStartMs`: how much of the start the recorder may miss although it was played.
  static void ExpectHeardFromTheStart(const Heard& heard, double level, const std::string& what,
                                      double unrecordedStartMs = 0) {
    const auto at = [&](double db) { return std::fabs(db - level) <= kHeardWithin; };
    const auto first = std::find_if(heard.tenths.begin(), heard.tenths.end(), at);
    const auto count = std::count_if(heard.tenths.begin(), heard.tenths.end(), at);
    EXPECT_GE(count * 100, heard.playedMs - 300 - unrecordedStartMs)
        << what << ": " << Describe(heard);
    // Heard longer than the play head went (beyond the edges and the play head's reports, four a
    // second): what was queued before the click played out, or a stretch was heard twice.
    EXPECT_LE(count * 100, heard.playedMs + 500)
        << what << ": more heard than played; " << Describe(heard);
    const auto last = std::find_if(heard.tenths.rbegin(), heard.tenths.rend(), at).base();
    if (first < last) {
      EXPECT_EQ(std::count_if(first, last, at), last - first)
          << what << ": a break in the play; " << Describe(heard);
    }
    const double loudest =
        heard.tenths.empty() ? -200 : *std::max_element(heard.tenths.begin(), heard.tenths.end());
    EXPECT_NEAR(loudest, level, 1.5) << what << ": " << Describe(heard);
  }
};

// The original sound is heard at 原声音量 from the first tenth of a second of each play, after a
// seek and after a muted range a user puts near the start, as the export gives it, even where the
// sound server remembers the last video stream it played as muted: the preview is there to judge
// the mix by.
TEST_F(DubbingPreviewSoundTest, TheOriginalSoundIsHeardAtItsSetLevelWherePlayStarts) {
  ASSERT_TRUE(Server().RememberMuted("video", MakeTone("remembered.wav", 30)));
  ChooseOriginalVolume(50);
  LoadVideo(MakeToneVideo("tone.mp4", 6, 1));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  Axis()->AddMufflingElement(L"消声片段", 500, 1000);
  // The export's level of the tone at 50: half its amplitude.
  const double expected = kToneDb + 20 * std::log10(0.5);

  // Heard from the start, silent through the range (the mute follows the play head's reports),
  // then heard again.
  const Heard through = PlayAndRecord(2500, "muted.raw", 6000);
  const auto at = [&](double db) { return std::fabs(db - expected) <= kHeardWithin; };
  const auto first = std::find_if(through.tenths.begin(), through.tenths.end(), at);
  const auto firstSilent = std::find_if_not(first, through.tenths.end(), at);
  const auto again = std::find_if(firstSilent, through.tenths.end(), at);
  EXPECT_GE((firstSilent - first) * 100, 500 - 200) << "before the range: " << Describe(through);
  const double mutedDb = firstSilent < again ? *std::min_element(firstSilent, again) : 0;
  EXPECT_LT(mutedDb, expected - 40) << "inside the range: " << Describe(through);
  // The mute follows the play head's reports, four a second: it may end that much late.
  const Heard after{std::vector<double>(again, through.tenths.end()),
                    through.playedMs - 1000 - 250};
  ExpectHeardFromTheStart(after, expected, "after the muted range");

  Axis()->SetPlayPos(3000, true);
  const Heard seek = PlayAndRecord(5000, "seek.raw", 6000);
  ExpectHeardFromTheStart(seek, expected, "after a seek");
  ExpectWholeFromTheClick(seek, expected, 500, "after a seek");
  std::printf("before the range: %s\nafter a seek: %s\n(the export: %.1f dB)\n",
              Describe(through).c_str(), Describe(seek).c_str(), expected);
}

// Ten plays in a row, the way a user goes over a video: to its end and again, with pauses, seeks
// and a play near the end; each heard at the set level whole from the click on, on a quiet
// machine and on a busy one, and with a sound server whose latency is low or half a second.
struct TenPlaysCase {
  const char* name;
  int channels;
  bool busy;
  // The level the server's one-channel recording of the tone gives: the stereo tone stands 3 dB
  // under the mono one there, in every play, before this preview's start was mended as after.
  double levelDb;
  // The recorder's latency on the sink's monitor, which the sink's follows.
  int recorderMs;
  // The first sound comes no later than this after the click (measured alone on a quiet machine:
  // within the first 10-20 ms at 20 ms, the first tenth at 500 ms; these bounds hold beside the
  // rest of the suite).
  int firstSoundMs;
  // How far the end heard may stand from the play's end: at the video's end, and at a pause,
  // whose place is the play head's, which follows libvlc's reports.
  int endWithinMs = 100;
  int pauseWithinMs = 350;
  // How much of a play from the very start may go unheard. libvlc's MP4 reader starts the sound
  // where the file's edit list says, after the encoder's priming, and its AAC decoder leaves out
  // the first block it decodes, taking it for that priming (21 ms; the same sound in Matroska
  // starts whole): a play from the very start is heard from its second block, also after an end
  // and after a seek to the start. After an end, a player made ready again that ran on a moment
  // before its pause landed was sought back to the start while paused, and libvlc, resuming it,
  // may leave out one block more on a busy machine (heard from 36-44 ms beside two busy threads a
  // core and beside the rest of the suite): a known limit of the play after an end, not a hole.
  int fromTheStartWithinMs = 25;
  int afterAnEndWithinMs = 50;
  // On from a pause, the sound goes on from where it fell silent, which the play head knows only
  // to within libvlc's reports: nothing of it left out or heard twice but what the sound server
  // had handed to the device when the pause corked the stream (the device's latency, which
  // follows the recorder's: 15-20 ms at 20 ms), which the server either drops or takes back and
  // plays again.
  int onFromPauseWithinMs = 30;
  // The sink's monitor records what the sink renders, its latency ahead of the device. With the
  // recorder at half a second or more that is rendered ahead in silence before the click, and a
  // new stream's start is rendered again over it, which the monitor cannot take back: up to the
  // recorder's latency of a start is missing from the recording, not from the play, and a block
  // rendered again mid-play (the sink rewinds for a write behind its render point) may show as a
  // few hundredths left out and heard twice (the largest step between two hundredths heard that
  // is not a fault).
  int unrecordedStartMs = 0;
  double stepWithinMs = 5;
};

class DubbingPreviewTenPlaysTest : public DubbingPreviewSoundTest,
                                   public ::testing::WithParamInterface<TenPlaysCase> {};

TEST_P(DubbingPreviewTenPlaysTest, EachPlayIsHeardFromItsStart) {
  constexpr int kLengthMs = 4000;
  LoadVideo(MakeToneVideo("tone.mp4", kLengthMs / 1000, GetParam().channels, true));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  struct Step {
    const char* what;
    int seekTo;  // -1: where the last play left it
    int until;
  };
  const Step steps[] = {
      {"the first play, to the end", -1, kToTheEnd},
      {"again to the end", -1, kToTheEnd},
      {"from the start to a pause", -1, 1500},
      {"on from the pause", -1, 2500},
      {"after a seek back", 500, 2000},
      {"after a seek into the last second, from the start to the end", 3300, kToTheEnd},
      {"from the start to a pause", -1, 1000},
      {"after a seek forward, to the end", 2500, kToTheEnd},
      {"to the end once more", -1, kToTheEnd},
      {"the tenth play", -1, 2000},
  };
  std::unique_ptr<testing_support::BusyCores> busy;
  if (GetParam().busy) busy = std::make_unique<testing_support::BusyCores>(2);  // twice over
  int number = 0;
  // Where the last play's sound stopped when it paused; -1 after an end or a seek.
  double pausedSoundMs = -1;
  bool afterAnEnd = false;
  for (const Step& step : steps) {
    ++number;
    if (step.seekTo >= 0) {
      Axis()->SetPlayPos(step.seekTo, true);
      pausedSoundMs = -1;
      afterAnEnd = false;
    }
    const std::string what = "play " + std::to_string(number) + " (" + step.what + ")";
    const Heard heard = PlayAndRecord(step.until, "play" + std::to_string(number) + ".raw",
                                      kLengthMs, GetParam().recorderMs);
    // What of the video was heard, by the tone's pitch: from the place, in order, once.
    const auto stretches = tone_clock::Stretches(heard.samples);
    const TenPlaysCase& c = GetParam();
    tone_clock::Play play{
        static_cast<double>(heard.fromMs), static_cast<double>(heard.toMs),
        static_cast<double>(c.firstSoundMs),
        static_cast<double>(step.until == kToTheEnd ? c.endWithinMs : c.pauseWithinMs)};
    play.stepWithinMs = c.stepWithinMs;
    if (heard.fromMs == 0)
      play.startWithinMs = afterAnEnd ? c.afterAnEndWithinMs : c.fromTheStartWithinMs;
    if (pausedSoundMs >= 0) {
      play.fromMs = pausedSoundMs;
      play.startWithinMs = c.onFromPauseWithinMs;
      play.earlyWithinMs = c.onFromPauseWithinMs;
    }
    pausedSoundMs = step.until != kToTheEnd && !stretches.empty() ? stretches.back().toMs : -1;
    afterAnEnd = step.until == kToTheEnd;
    if (c.unrecordedStartMs > 0) play.startWithinMs = c.unrecordedStartMs;
    ExpectHeardFromTheStart(heard, c.levelDb, what, c.unrecordedStartMs);
    ExpectWholeFromTheClick(heard, c.levelDb, c.firstSoundMs, what);
    const std::vector<std::string> faults = tone_clock::Faults(stretches, play);
    std::string told;
    for (const std::string& fault : faults) told += fault + "; ";
    EXPECT_TRUE(faults.empty()) << what << ": " << told << tone_clock::Describe(stretches);
    std::printf("%s: %s\n  heard: %s\n", what.c_str(), Describe(heard).c_str(),
                tone_clock::Describe(stretches).c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DubbingPreviewTenPlaysTest,
    ::testing::Values(TenPlaysCase{.name = "MonoQuiet",
                                   .channels = 1,
                                   .busy = false,
                                   .levelDb = kToneDb,
                                   .recorderMs = 20,
                                   .firstSoundMs = 500},
                      TenPlaysCase{.name = "StereoQuiet",
                                   .channels = 2,
                                   .busy = false,
                                   .levelDb = kToneDb - 3,
                                   .recorderMs = 20,
                                   .firstSoundMs = 500},
                      TenPlaysCase{.name = "MonoBusy",
                                   .channels = 1,
                                   .busy = true,
                                   .levelDb = kToneDb,
                                   .recorderMs = 20,
                                   .firstSoundMs = 500},
                      TenPlaysCase{.name = "StereoBusy",
                                   .channels = 2,
                                   .busy = true,
                                   .levelDb = kToneDb - 3,
                                   .recorderMs = 20,
                                   .firstSoundMs = 500},
                      TenPlaysCase{.name = "MonoHalfSecondServer",
                                   .channels = 1,
                                   .busy = false,
                                   .levelDb = kToneDb,
                                   .recorderMs = 500,
                                   .firstSoundMs = 1000,
                                   .onFromPauseWithinMs = 510,
                                   .unrecordedStartMs = 500,
                                   .stepWithinMs = 60},
                      // parec's default asks nothing of the monitor: the sink's latency goes up to
                      // two seconds, and the recorder hands over two seconds at a time, so the
                      // click's place in the recording is known only to within those two seconds
                      // (the bound is the server's latency, that block and a tenth). None of a
                      // start lost and no break are measured as closely as at the others.
                      TenPlaysCase{.name = "MonoDefaultRecorder",
                                   .channels = 1,
                                   .busy = false,
                                   .levelDb = kToneDb,
                                   .recorderMs = 0,
                                   .firstSoundMs = 4100,
                                   .onFromPauseWithinMs = 10,
                                   .unrecordedStartMs = 2000,
                                   .stepWithinMs = 60}),
    [](const auto& info) { return std::string(info.param.name); });

// A pause is silent at once, also in a file's last seconds, where libvlc has read the file to its
// end and its own sound output would play out everything it had queued first.
TEST_F(DubbingPreviewSoundTest, APauseNearTheEndIsSilentAtOnce) {
  LoadVideo(MakeToneVideo("tone.mp4", 4, 1));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  for (const int pauseAt : {2800, 3300}) {
    SCOPED_TRACE("paused at " + std::to_string(pauseAt) + " ms");
    Axis()->SetPlayPos(2000, true);
    PlayOption()->Selected(true, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= pauseAt; }, 60000));
    sound_server::SoundServer::Recording recording(
        Server().Path("pause" + std::to_string(pauseAt) + ".raw"));
    ASSERT_TRUE(recording.Started());
    const std::size_t paused = recording.Recorded();
    PlayOption()->Selected(false, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
    // A second of what the sink plays after the click.
    ASSERT_TRUE(duitest::RunUntil(
        [&] { return recording.Recorded() >= paused + sound_server::kRate; }, 60000));
    std::vector<int16_t> samples = recording.Stop();
    samples.erase(samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(std::min(paused, samples.size())));
    const std::vector<double> tenths = sound_server::WindowLevels(samples, 100);
    ASSERT_GE(tenths.size(), 10u);
    // The first two tenths may still carry the sound the server had when the click came.
    const double loudest = *std::max_element(tenths.begin() + 2, tenths.begin() + 10);
    EXPECT_LT(loudest, kToneDb - 40) << "heard after the pause: " << Describe({tenths, 0});
    std::printf("after a pause at %d ms: %s\n", pauseAt, Describe({tenths, 0}).c_str());
  }
}

// The player asked to play right after a pause, before libvlc has paused, plays and is heard as
// after any other pause (the page itself waits for the pause to land before it asks).
TEST_F(DubbingPreviewSoundTest, APlayAskedRightAfterAPauseIsHeard) {
  LoadVideo(MakeToneVideo("tone.mp4", 6, 1));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  PlayOption()->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 1000; }, 60000));
  sound_server::SoundServer::Recording recording(Server().Path("again.raw"));
  ASSERT_TRUE(recording.Started());
  const std::size_t click = recording.Recorded();
  VlcMediaPlayer* player = page->GetVideoPlayer();
  player->Pause();
  player->Play();
  const int from = Axis()->GetPlayPos();
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 1500; }, 60000))
      << "the player stayed paused";
  player->Pause();
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
  const int played = Axis()->GetPlayPos() - from;
  std::vector<int16_t> samples = recording.Stop();
  samples.erase(samples.begin(),
                samples.begin() + static_cast<std::ptrdiff_t>(std::min(click, samples.size())));
  const Heard heard{sound_server::WindowLevels(samples, 100), played};
  ExpectHeardFromTheStart(heard, kToneDb, "a play right after a pause");
  std::printf("a play right after a pause: %s\n", Describe(heard).c_str());
}

// A sound server that goes away during a play holds up neither the picture nor a click: the play
// goes on without sound, and pauses and plays after it too.
TEST_F(DubbingPreviewSoundTest, ASoundServerThatGoesAwayHoldsNothingUp) {
  LoadVideo(MakeToneVideo("tone.mp4", 6, 1));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  PlayOption()->Selected(true, true);
  ASSERT_TRUE(
      duitest::RunUntil([&] { return !sound_server::SoundServer::OnlyStream().empty(); }, 60000));
  Server().Kill();
  const int killedAt = Axis()->GetPlayPos();
  const auto killed = std::chrono::steady_clock::now();
  EXPECT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= killedAt + 800; }, 60000))
      << "the picture stood still when the server went";
  // At its pace: the video once ran to its end within a second of the server's going.
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - killed)
                        .count();
  EXPECT_GE(took, 600) << "800 ms of video played in " << took << " ms";
  for (const int seekTo : {-1, 500, 4800}) {
    SCOPED_TRACE("then from " + std::to_string(seekTo));
    PlayOption()->Selected(false, true);
    EXPECT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
    if (seekTo >= 0) Axis()->SetPlayPos(seekTo, true);
    const int from = Axis()->GetPlayPos();
    PlayOption()->Selected(true, true);
    // Played on, or to the end, where the preview opens again at its start.
    EXPECT_TRUE(duitest::RunUntil(
        [&] { return Axis()->GetPlayPos() >= from + 800 || Axis()->GetPlayPos() < from; }, 60000))
        << "the picture stood still";
  }
}

// A desktop's sound server restarts when its devices change: once it answers again, the next play
// is heard from its first half second, the video's sound and the music alike, without the video
// or the music being chosen again.
TEST_F(DubbingPreviewSoundTest, AfterTheSoundServerRestartsTheNextPlayIsHeardWithItsMusic) {
  ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR), dir.Wide()));
  LoadVideo(MakeToneVideo("tone.mp4", 8, 1));
  host.bgmId = MakeTone("music.wav", 8);
  host.bgmPath = platform::Utf8ToWideString(host.bgmId);
  Click(L"btn_sel_bgm");
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  // The video's tone is 440 Hz, the music's 880 Hz.
  const auto firstHeardMs = [](const std::vector<double>& hundredths) {
    for (std::size_t i = 0; i < hundredths.size(); ++i) {
      if (hundredths[i] > -45) return static_cast<int>(i) * 10;
    }
    return -1;
  };
  struct Play {
    int videoMs = -1;
    int musicMs = -1;
  };
  const auto playAndRecord = [&](const std::string& name) {
    sound_server::SoundServer::Recording recording(Server().Path(name));
    EXPECT_TRUE(recording.Started());
    const std::size_t click = recording.Recorded();
    const int from = Axis()->GetPlayPos();
    PlayOption()->Selected(true, true);
    EXPECT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 1500; }, 60000));
    PlayOption()->Selected(false, true);
    EXPECT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
    const std::size_t paused = recording.Recorded();
    EXPECT_TRUE(duitest::RunUntil(
        [&] { return recording.Recorded() >= paused + sound_server::kRate / 2; }, 30000));
    std::vector<int16_t> samples = recording.Stop();
    samples.erase(samples.begin(),
                  samples.begin() + static_cast<std::ptrdiff_t>(std::min(click, samples.size())));
    return Play{firstHeardMs(sound_server::ToneLevels(samples, 440, 20, 10)),
                firstHeardMs(sound_server::ToneLevels(samples, 880, 20, 10))};
  };
  const Play before = playAndRecord("before.raw");
  ASSERT_GE(before.videoMs, 0) << "the video not heard before the restart";
  ASSERT_GE(before.musicMs, 0) << "the music not heard before the restart";

  // Killed in the middle of a play, and started again while the picture plays on.
  const int from = Axis()->GetPlayPos();
  PlayOption()->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 500; }, 60000));
  Server().Kill();
  ASSERT_TRUE(Server().Start());
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 1500; }, 60000));
  PlayOption()->Selected(false, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
  Axis()->SetPlayPos(500, true);

  const Play after = playAndRecord("after.raw");
  EXPECT_GE(after.videoMs, 0) << "the video's sound not heard after the restart";
  EXPECT_LE(after.videoMs, 500) << "the video's sound";
  EXPECT_GE(after.musicMs, 0) << "the music not heard after the restart";
  EXPECT_LE(after.musicMs, 500) << "the music";
  std::printf(
      "first heard after the click: before the restart video %d ms, music %d ms; after "
      "it video %d ms, music %d ms\n",
      before.videoMs, before.musicMs, after.videoMs, after.musicMs);
}

// A pause that comes while the sound server is still making the play's stream holds: the stream
// is made paused (a cork asked of a stream still connecting is refused), and the play after the
// pause is heard.
TEST_F(DubbingPreviewSoundTest, APauseWhileTheStreamIsBeingMadeIsSilentAndThePlayAfterIsHeard) {
  const std::string video = MakeToneVideo("tone.mp4", 6, 1);
  LoadVideo(video);
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  // A player of its own, whose stream is made at its first play.
  ASSERT_TRUE(player->Open(platform::Utf8ToWideString(video), 0, 0, 0, 0));
  // The server holds the stream's making while the play and the pause are asked.
  Server().Freeze(true);
  player->Play();
  player->Pause();
  Server().Freeze(false);
  ASSERT_TRUE(duitest::RunUntil([&] { return player->LibvlcPaused(); }, 30000));
  sound_server::SoundServer::Recording recording(Server().Path("made.raw"));
  ASSERT_TRUE(recording.Started());
  const std::size_t from = recording.Recorded();
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return recording.Recorded() >= from + sound_server::kRate * 3 / 2; }, 60000));
  const std::size_t played = recording.Recorded();
  player->Play();
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return recording.Recorded() >= played + sound_server::kRate * 3 / 2; }, 60000));
  std::vector<int16_t> samples = recording.Stop();
  const auto levels = [&](std::size_t begin, std::size_t end) {
    return sound_server::WindowLevels(
        std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(begin),
                             samples.begin() + static_cast<std::ptrdiff_t>(end)),
        100);
  };
  ASSERT_GE(samples.size(), played + sound_server::kRate);
  const std::vector<double> whilePaused = levels(from, played);
  const std::vector<double> afterPlay = levels(played, played + sound_server::kRate);
  EXPECT_LT(*std::max_element(whilePaused.begin(), whilePaused.end()), kToneDb - 40)
      << "heard while paused: " << Describe({whilePaused, 0});
  EXPECT_NEAR(*std::max_element(afterPlay.begin(), afterPlay.end()), kToneDb, 1.5)
      << "the play after the pause: " << Describe({afterPlay, 0});
  std::printf("paused: %s\nplayed: %s\n", Describe({whilePaused, 0}).c_str(),
              Describe({afterPlay, 0}).c_str());
}

// A page that shows the preview's volume on its slider when a play starts reads the volume it
// set, in every play, not libvlc's own (through the sound server, libvlc's stays at 100).
TEST_F(DubbingPreviewSoundTest, ThePreviewsVolumeReadsAsSetInEveryPlay) {
  ChooseOriginalVolume(50);
  LoadVideo(MakeToneVideo("tone.mp4", 6, 1));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  VlcPreviewPlayer player(page->GetVideoPlayer());
  for (int play = 1; play <= 2; ++play) {
    const int from = Axis()->GetPlayPos();
    PlayOption()->Selected(true, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 500; }, 60000));
    EXPECT_EQ(player.GetVolume(), preview::VideoPlayerVolume(50)) << "play " << play;
    PlayOption()->Selected(false, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
  }
}

// A change the user makes in the desktop's mixer while the preview plays is the user's: the
// preview gives its level at the start of a play, not again whenever the mixer reports.
TEST_F(DubbingPreviewSoundTest, AMixerChangeDuringAPlayStays) {
  LoadVideo(MakeToneVideo("tone.mp4", 6, 1));
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  PlayOption()->Selected(true, true);
  std::string stream;
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        stream = sound_server::SoundServer::OnlyStream();
        return !stream.empty() && Axis()->GetPlayPos() >= 500;
      },
      60000));
  // Half in the mixer's terms: an eighth of the amplitude, 18 dB down.
  ASSERT_TRUE(sound_server::SoundServer::SetStreamVolume(stream, 50));
  sound_server::SoundServer::Recording recording(Server().Path("mixer.raw"));
  ASSERT_TRUE(recording.Started());
  const int changedAt = Axis()->GetPlayPos();
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= changedAt + 2500; }, 60000));
  const int volume = sound_server::SoundServer::StreamVolume(stream);
  const std::vector<double> tenths = sound_server::WindowLevels(recording.Stop(), 100);
  PlayOption()->Selected(false, true);
  EXPECT_EQ(volume, 50) << "the mixer's volume was set back";
  const double lowered = kToneDb + 60 * std::log10(0.5);
  // Never again at the preview's own level, and heard at the mixer's.
  const double loudest = tenths.empty() ? -200 : *std::max_element(tenths.begin(), tenths.end());
  EXPECT_NEAR(loudest, lowered, 1.5) << Describe({tenths, 2500});
  const auto atLowered = std::count_if(tenths.begin(), tenths.end(),
                                       [&](double db) { return std::fabs(db - lowered) <= 1.5; });
  EXPECT_GE(atLowered, 10) << Describe({tenths, 2500});
  std::printf("the mixer at %d%%: %s (expected %.1f dB)\n", volume,
              Describe({tenths, 2500}).c_str(), lowered);
}

// The system's output level, read from the sound server's default output: muted reads 0 whatever
// the level, a boosted one 100.
TEST(SystemVolumeOfASoundServer, IsTheDefaultOutputsLevelAndMute) {
  ASSERT_TRUE(Server().Started()) << "pulseaudio and pulseaudio-utils are needed";
  struct Case {
    const char* mute;
    const char* level;
    int expected;
  };
  const Case cases[] = {{"0", "50%", 50}, {"1", "50%", 0}, {"0", "150%", 100}, {"0", "100%", 100}};
  for (const Case& c : cases) {
    ASSERT_TRUE(sound_server::SoundServer::Run("pactl", {"set-sink-mute", "preview", c.mute}).ok);
    ASSERT_TRUE(
        sound_server::SoundServer::Run("pactl", {"set-sink-volume", "preview", c.level}).ok);
    EXPECT_EQ(ReadSystemVolume(), c.expected) << "muted " << c.mute << " at " << c.level;
  }
  // The window's call gives the last answer and asks anew on a thread of its own: a mute comes
  // to it a call or two later.
  ASSERT_TRUE(sound_server::SoundServer::Run("pactl", {"set-sink-mute", "preview", "1"}).ok);
  EXPECT_TRUE(duitest::RunUntil([] { return GetSystemVolume() == 0; }, 30000));
  ASSERT_TRUE(sound_server::SoundServer::Run("pactl", {"set-sink-mute", "preview", "0"}).ok);
}

// The music beside the picture: the video's sound in the left channel, the music in the right,
// each a tone whose pitch tells its place (ToneClock.h), so that when each is first heard after a
// click, and from where, are read apart. The music is heard with the video's sound, from the
// place the picture is at less the music's delay; before its player was made to start at once,
// a first play after the music was chosen heard it as late as the user had taken to click 播放
// (1.5 s after a 1.5-s wait) and from its start, and a play after a seek of less than two seconds
// heard it that far from the picture.
class DubbingPreviewMusicTest : public DubbingPreviewSoundTest {
 protected:
  // How far the music may be heard from where the picture's sound says, in when and in where:
  // measured within 45 ms quiet, within 90 ms beside 16 busy processes (load 20-31) but for one
  // start 106 ms late, against 50 ms to 1.6 s late and 70 ms to 1.6 s behind before.
  static constexpr double kWithPictureMs = 150;

  void SetUp() override {
    DubbingPreviewSoundTest::SetUp();
    ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR), dir.Wide()));
    LoadVideo(MakeToneVideo("left.mp4", 8, 2, true, 0));
    ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
    music = dir.Utf8("right.wav");
    ASSERT_TRUE(testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", tone_clock::FfmpegSource(12, 1), "-ac", "2", music}));
  }

  void ChooseMusic() {
    host.bgmId = music;
    host.bgmPath = platform::Utf8ToWideString(music);
    Click(L"btn_sel_bgm");
  }

  struct Heard {
    std::vector<tone_clock::Stretch> video;
    std::vector<tone_clock::Stretch> music;
    // Of the music, what was heard before the click.
    std::vector<tone_clock::Stretch> musicBefore;
    std::string told;
  };

  // Records from now on, runs `beforeClick`, clicks 播放 and plays until the play head passes
  // `until` (then pauses) or to the end (kToTheEnd).
  Heard PlayAndRecordBoth(
      const std::string& name, int until, const std::function<void()>& beforeClick = [] {}) {
    sound_server::SoundServer::Recording recording(Server().Path(name), 20, 2);
    EXPECT_TRUE(recording.Started());
    beforeClick();
    const std::size_t click = recording.Recorded() / 2 * 2;
    const int from = Axis()->GetPlayPos();
    PlayOption()->Selected(true, true);
    if (until == kToTheEnd) {
      int reached = from;
      EXPECT_TRUE(duitest::RunUntil(
          [&] {
            reached = std::max(reached, Axis()->GetPlayPos());
            return reached > from && Axis()->GetPlayPos() < reached && Paused();
          },
          90000))
          << "the preview did not end";
    } else {
      EXPECT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= until; }, 90000));
      PlayOption()->Selected(false, true);
      EXPECT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
    }
    const std::size_t paused = recording.Recorded();
    EXPECT_TRUE(duitest::RunUntil(
        [&] { return recording.Recorded() >= paused + sound_server::kRate; }, 30000));
    std::vector<int16_t> samples = recording.Stop();
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(std::min(click, samples.size()));
    const std::vector<int16_t> before(samples.begin(), at);
    samples.erase(samples.begin(), at);
    Heard heard{tone_clock::Stretches(sound_server::Channel(samples, 2, 0)),
                tone_clock::Stretches(sound_server::Channel(samples, 2, 1)),
                tone_clock::Stretches(sound_server::Channel(before, 2, 1)),
                {}};
    heard.told = "video: " + tone_clock::Describe(heard.video) +
                 "; music: " + tone_clock::Describe(heard.music);
    return heard;
  }

  // The music was first heard when the picture's sound reached the music's delay, and from where
  // the picture's sound then was, less the delay.
  static void ExpectMusicWithThePicture(const Heard& heard, int delayMs, const std::string& what) {
    ASSERT_FALSE(heard.video.empty()) << what << ": the video not heard; " << heard.told;
    ASSERT_FALSE(heard.music.empty()) << what << ": the music not heard; " << heard.told;
    const tone_clock::Stretch& v = heard.video.front();
    const tone_clock::Stretch& m = heard.music.front();
    const double due = v.startMs + std::max<double>(delayMs - v.fromMs, 0);
    const double pictureThen = v.fromMs + (m.startMs - v.startMs);
    const double offMs = m.fromMs - (pictureThen - delayMs);
    std::printf(
        "%s: the video first heard at %.0f ms after the click (from %.0f), the music at %.0f ms "
        "(from %.0f, the picture then at %.0f: off by %.0f ms)\n",
        what.c_str(), v.startMs, v.fromMs, m.startMs, m.fromMs, pictureThen, offMs);
    EXPECT_NEAR(m.startMs, due, kWithPictureMs)
        << what << ": the music first heard " << m.startMs - due
        << " ms after the picture's sound came to it; " << heard.told;
    EXPECT_NEAR(offMs, 0, kWithPictureMs)
        << what << ": the music " << offMs << " ms from the picture's place; " << heard.told;
  }

  std::string music;
};

// The first play right after the music is chosen, as a user goes: the video loaded, the music
// chosen, 播放 at once or a moment later, from the start or from a place, with a delay or none.
// Choosing it is silent.
struct MusicStartCase {
  const char* name;
  bool busy;
  // Where the play head stands when the music is chosen, the music's delay in seconds, and how
  // long the user takes between choosing it and clicking 播放.
  int placeMs;
  const wchar_t* delay;
  int waitMs;
};

void PrintTo(const MusicStartCase& c, std::ostream* os) { *os << c.name; }

class DubbingPreviewMusicStartTest : public DubbingPreviewMusicTest,
                                     public ::testing::WithParamInterface<MusicStartCase> {};

TEST_P(DubbingPreviewMusicStartTest, TheFirstPlayAfterChoosingTheMusicHearsItWithThePicture) {
  const MusicStartCase& param = GetParam();
  if (param.placeMs > 0) Axis()->SetPlayPos(param.placeMs, true);
  auto* delay = window.Find<CEditUI>(L"edit_bgm_delay");
  ASSERT_NE(delay, nullptr);
  delay->SetText(param.delay);
  std::unique_ptr<testing_support::BusyCores> busy;
  if (param.busy) busy = std::make_unique<testing_support::BusyCores>(2);  // twice over
  double choiceMs = 0;
  const Heard heard = PlayAndRecordBoth("first.raw", Axis()->GetPlayPos() + 3000, [&] {
    const auto choosing = std::chrono::steady_clock::now();
    ChooseMusic();
    const auto chosen = std::chrono::steady_clock::now();
    choiceMs = std::chrono::duration<double, std::milli>(chosen - choosing).count();
    const auto clickAt = chosen + std::chrono::milliseconds(param.waitMs);
    duitest::RunUntil([&] { return std::chrono::steady_clock::now() >= clickAt; }, 60000);
  });
  busy.reset();
  std::printf("choosing the music took %.0f ms; %s\n", choiceMs, heard.told.c_str());
  EXPECT_TRUE(heard.musicBefore.empty())
      << "the music heard on being chosen: " << tone_clock::Describe(heard.musicBefore);
  ExpectMusicWithThePicture(heard, std::stoi(param.delay) * 1000, "the first play");
}

INSTANTIATE_TEST_SUITE_P(Machines, DubbingPreviewMusicStartTest,
                         ::testing::Values(MusicStartCase{"AtOnceQuiet", false, 0, L"0", 0},
                                           MusicStartCase{"AtOnceBusy", true, 0, L"0", 0},
                                           MusicStartCase{"AWhileAfterQuiet", false, 0, L"0", 1500},
                                           MusicStartCase{"AWhileAfterBusy", true, 0, L"0", 1500},
                                           MusicStartCase{"FromAPlaceQuiet", false, 2500, L"0",
                                                          1500},
                                           MusicStartCase{"FromAPlaceBusy", true, 2500, L"0", 1500},
                                           MusicStartCase{"DelayedQuiet", false, 0, L"1", 0},
                                           MusicStartCase{"DelayedBusy", true, 0, L"1", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// After the first play the music keeps to the picture: on from a pause, after a seek while paused
// further than its player's drift allowance and within it, and from the start after an end.
TEST_F(DubbingPreviewMusicTest, TheMusicStartsWithThePictureAfterPausesSeeksAndTheEnd) {
  ChooseMusic();
  struct Step {
    const char* what;
    int seekTo;  // -1: where the last play left it
    int until;
  };
  const Step steps[] = {
      {"the first play", -1, 1500},         {"on from the pause", -1, 3000},
      {"after a seek forward", 5000, 6000}, {"after a seek back within two seconds", 5200, 6000},
      {"to the end", -1, kToTheEnd},        {"from the start after the end", -1, 1500},
  };
  for (const Step& step : steps) {
    if (step.seekTo >= 0) Axis()->SetPlayPos(step.seekTo, true);
    const Heard heard = PlayAndRecordBoth(std::string("step") + step.what + ".raw", step.until);
    ExpectMusicWithThePicture(heard, 0, step.what);
  }
}

// Spoken clips and the music as the preview plays them beside the picture: each clip heard from
// its first sample at its place on the picture's sound, to its own end, without a hole; the
// music without a hole, ending with the picture. The picture's rising tone is in the left
// channel, the clips' and the music's in the right, each rising from its own start.
struct ClipSoundCase {
  const char* name;
  bool busy;
  bool music;  // the music instead of the clips
  // How far from its place a clip may be first heard.
  double withinMs;
};

void PrintTo(const ClipSoundCase& c, std::ostream* os) { *os << c.name; }

class DubbingPreviewClipTest : public DubbingPreviewMusicTest,
                               public ::testing::WithParamInterface<ClipSoundCase> {
 protected:
  struct Clip {
    int begin;
    int lengthMs;
  };

  void AddClip(const Clip& clip, const std::string& name) {
    const std::string path = dir.Utf8(name);
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                      tone_clock::FfmpegSource(1 + clip.lengthMs / 1000, 1), "-t",
                                      std::to_string(clip.lengthMs / 1000.0), "-ac", "2", path}));
    const std::string json = R"({"formattext":"话","duration":)" + std::to_string(clip.lengthMs) +
                             R"(,"channels":2,"audiopath":")" + path + "\"}";
    Axis()->AddAudioElement(platform::Utf8ToWideString(path), json, L"话", clip.begin,
                            clip.begin + clip.lengthMs, 1, 2, "");
  }
};

TEST_P(DubbingPreviewClipTest, ClipsAndMusicAreHeardWholeWithThePicture) {
  const ClipSoundCase& param = GetParam();
  const Clip clips[] = {{1500, 3000}, {5500, 1500}};
  if (param.music) {
    ChooseMusic();
  } else {
    for (std::size_t i = 0; i < std::size(clips); ++i)
      AddClip(clips[i], "clip" + std::to_string(i) + ".wav");
  }
  window.pm.UpdateLayout();
  // The players are made ready off the window's thread: the first play waits for none.
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  std::unique_ptr<testing_support::BusyCores> busy;
  if (param.busy) busy = std::make_unique<testing_support::BusyCores>(2);
  const Heard heard = PlayAndRecordBoth("clips.raw", kToTheEnd);
  busy.reset();
  std::printf("%s: %s\n", param.name, heard.told.c_str());
  ASSERT_FALSE(heard.video.empty()) << heard.told;
  const tone_clock::Stretch& v = heard.video.front();
  const auto heardAtVideo = [&](double videoMs) { return v.startMs + (videoMs - v.fromMs); };
  if (param.music) {
    ASSERT_EQ(heard.music.size(), 1u) << "the music had holes; " << heard.told;
    const tone_clock::Stretch& m = heard.music.front();
    EXPECT_LE(m.skippedMs, 20) << heard.told;
    EXPECT_NEAR(m.endMs, heard.video.back().endMs, 50)
        << "the music did not end with the picture; " << heard.told;
    return;
  }
  ASSERT_EQ(heard.music.size(), std::size(clips))
      << "a clip missing or with a hole; " << heard.told;
  for (std::size_t i = 0; i < std::size(clips); ++i) {
    const tone_clock::Stretch& m = heard.music[i];
    SCOPED_TRACE("clip " + std::to_string(i));
    EXPECT_NEAR(m.startMs, heardAtVideo(clips[i].begin), param.withinMs) << heard.told;
    EXPECT_LE(m.fromMs, 20) << "its start lost; " << heard.told;
    EXPECT_GE(m.toMs, clips[i].lengthMs - 30) << "its end lost; " << heard.told;
    EXPECT_LE(m.skippedMs, 20) << heard.told;
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, DubbingPreviewClipTest,
                         ::testing::Values(ClipSoundCase{"ClipsQuiet", false, false, 20},
                                           ClipSoundCase{"ClipsBusy", true, false, 60},
                                           ClipSoundCase{"MusicQuiet", false, true, 0},
                                           ClipSoundCase{"MusicBusy", true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
