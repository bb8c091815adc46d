// A play whose sound is slow to start (a busy machine keeps the sound server's stream from being
// made for a while): the play head and the time label stand at the place until the sound output
// has placed the play's first block, and run from there. A program of its own, so that the
// delay given to the sound output's start reaches no other test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "PreviewSoundFixture.h"
#include "duilib/UILabel.h"
#include "duilib/UIOption.h"
#include "media/VlcInstanceHolder.h"
#include "media/VlcSoundOutput.h"
#include "support/VlcMediaPlayerTestAccess.h"
#include "ui/VlcMediaPlayer.h"

namespace {

using namespace dubbing_page;

class PreviewSoundStartTest : public preview_sound::PreviewSoundTest {
 protected:
  void TearDown() override { VlcSoundOutput::DelayStartsForTest(0); }

  std::string MakeShortToneVideo(const std::string& name) {
    const std::string video = dir.Utf8(name);
    EXPECT_TRUE(testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", "color=c=0x606060:duration=3:size=320x240:rate=25", "-f",
         "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "mpeg4", "-c:a",
         "aac", "-shortest", video}));
    return video;
  }
  std::wstring TimeLabel() {
    return window.Find<DuiLib::CLabelUI>(L"lbl_play_time")->GetText().GetData();
  }
};

// Each play that makes the player anew (the first, and the one after an end) and each play from a
// place sought while paused starts its sound over: none of them moves the play head before it.
TEST_F(PreviewSoundStartTest, ThePlayHeadStandsUntilThePlaysFirstSoundIsPlaced) {
  LoadVideo(MakeShortToneVideo("tone.mp4"));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return player->HasMedia() && !PlayOption()->IsSelected() && !player->IsPlaying(); },
      60000));
  // The stream of every output made from here on is reached for only after this long.
  VlcSoundOutput::DelayStartsForTest(1500);
  struct Play {
    const char* what;
    int seekTo;  // -1: where the preview stands
  };
  for (const Play& play : {Play{"after a seek while paused", 1000}, Play{"from the start", 0}}) {
    SCOPED_TRACE(play.what);
    Axis()->SetPlayPos(play.seekTo, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() == play.seekTo; }, 10000));
    // The player is made anew for the start: a play to the end first.
    if (play.seekTo == 0) {
      PlayOption()->Selected(true, true);
      ASSERT_TRUE(duitest::RunUntil([&] { return !PlayOption()->IsSelected(); }, 60000));
      Axis()->SetPlayPos(0, true);
    }
    const std::wstring label = TimeLabel();
    PlayOption()->Selected(true, true);
    int movedEarly = -1;
    const bool placed = duitest::RunUntil(
        [&] {
          const bool pending = VlcMediaPlayerTestAccess::SoundPending(*player);
          if (pending && movedEarly < 0 && Axis()->GetPlayPos() != play.seekTo)
            movedEarly = Axis()->GetPlayPos();
          if (pending && TimeLabel() != label) movedEarly = Axis()->GetPlayPos();
          return !pending && Axis()->GetPlayPos() > play.seekTo;
        },
        60000);
    EXPECT_TRUE(placed) << "the play head never moved: " << PreviewState();
    EXPECT_EQ(movedEarly, -1) << "the play head moved before the sound started: " << PreviewState();
    PlayOption()->Selected(false, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return !player->IsPlaying(); }, 30000));
  }
}

}  // namespace
