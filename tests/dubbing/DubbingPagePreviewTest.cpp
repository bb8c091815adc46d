// The dubbing page's preview and its time axis in step: the play head at the video's end, and the
// subtitle overlay after the subtitles under it change.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <functional>
#include <memory>
#include <string>

#include "DubbingPageFixture.h"
#include "TimeAxisTestSupport.h"
#include "dubbing/PreviewPlanner.h"
#include "duilib/UIEvents.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "support/ScriptedPreviewPlayer.h"
#include "ui/VlcMediaPlayer.h"

using namespace dubbing_page;

namespace {

// Played to its end, the video goes back to its start, and the play head with it: a clip added
// next lands where the time label says, not in the video's last pixels.
TEST_F(DubbingPageTest, ThePlayHeadGoesBackToTheStartWhenTheVideoEnds) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  auto* timeLabel = window.Find<CControlUI>(L"lbl_play_time");
  auto* progress = window.Find<CSliderUI>(L"slider_progress");
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(timeLabel && progress && play);
  // The preview opens playing and pauses itself on its first picture; its play button then
  // offers to play.
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        return player->_player && !play->IsSelected() &&
               libvlc_media_player_get_state(player->_player) == libvlc_Paused;
      },
      30000));

  Axis()->AddSubtitleElement(L"开头", "", 0, 1500);
  // The user clicks the ruler near the end and plays.
  Axis()->SetPlayPos(2000, true);
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 2400; }, 30000))
      << "the play head follows the playing video";
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        return std::wstring(timeLabel->GetText()) == L"00:00" &&
               !libvlc_media_player_is_playing(player->_player);
      },
      30000))
      << "the video ends and goes back to its start";
  EXPECT_EQ(progress->GetValue(), 0);
  EXPECT_EQ(Axis()->GetPlayPos(), 0) << "the play head stayed at the end";
  EXPECT_EQ(Axis()->GetPlayHeadHandle()->GetFixedXY().cx, 0);
  ASSERT_EQ(player->ClipOverlay().Elements().size(), 1u) << "the subtitle at the start";
  EXPECT_EQ(player->ClipOverlay().Elements().front()->text, L"开头");

  // A speech clip from the pop-up starts where the label says.
  const std::string speech = MakeTone("speech.wav", 1.0);
  host.popUp = [&](std::string& json) {
    json = R"({"formattext":"你好","duration":1000,"channels":1,"audiopath":")" + speech + "\"}";
  };
  Click(L"btn_add_text");
  AudioElementMap clips;
  Axis()->GetAudioElements(clips);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips.begin()->second->_begin, 0);
  EXPECT_EQ(clips.begin()->second->_end, 1000);
}

// A place chosen on the time axis while the preview still opens, before the player first says it
// plays, is where the video stops: the player, the play head and the time label agree on it,
// although the player reports where it plays until its pause lands.
TEST_F(DubbingPageTest, APlaceChosenWhileThePreviewOpensIsWhereTheVideoStops) {
  using Player = testing_support::ScriptedPreviewPlayer;
  auto owned = std::make_unique<Player>();
  Player* player = owned.get();
  page->SetPreviewPlayer(std::move(owned));
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  ASSERT_TRUE(player->playing) << "the preview opens playing";
  Axis()->SetPlayPos(2000, true);
  player->time = 40;
  for (const int event : {Player::kPlaying, Player::kTime, Player::kPaused})
    CPageBody::PlayerEventProc(event, page);
  EXPECT_FALSE(player->playing);
  EXPECT_EQ(player->time, 2000);
  EXPECT_EQ(Axis()->GetPlayPos(), 2000);
  EXPECT_EQ(std::wstring(window.Find<CControlUI>(L"lbl_play_time")->GetText()), L"00:02");
}

// What the overlay shows is what the subtitles say at the play head, at once after the user
// changes them, not at the next seek or play.
TEST_F(DubbingPageTest, TheOverlayFollowsEditsDeletionsAndClearingAtOnce) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  // The overlay's captions, which the player paints over the picture.
  const auto shown = [&] {
    std::wstring texts;
    for (const auto& element : player->ClipOverlay().Elements()) texts += element->text + L"|";
    return texts;
  };
  Axis()->AddSubtitleElement(L"第一句", "", 0, 1500);
  Axis()->AddSubtitleElement(L"第二句", "", 1000, 2500);
  Axis()->AddSubtitleElement(L"第三句", "", 2600, 2900);
  Axis()->SetPlayPos(1200, true);
  EXPECT_EQ(shown(), L"第一句\n第二句|");

  auto* list = window.Find<CContainerUI>(L"list_subtitle");
  ASSERT_EQ(list->GetCount(), 3);
  const auto row = [&](int i, const wchar_t* name) {
    return window.pm.FindSubControlByName(list->GetItemAt(i), name);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    const wchar_t* after;
  } steps[] = {
      {"typed in the list",
       [&] {
         row(1, L"edit_subtitle")->SetText(L"第二句改");
         window.pm.SendNotify(row(1, L"edit_subtitle"), L"textchanged");
       },
       L"第一句\n第二句改|"},
      {"a line elsewhere typed",
       [&] {
         row(2, L"edit_subtitle")->SetText(L"第三句改");
         window.pm.SendNotify(row(2, L"edit_subtitle"), L"textchanged");
       },
       L"第一句\n第二句改|"},
      {"deleted from its row", [&] { window.pm.SendNotify(row(0, L"btn_delete"), L"click"); },
       L"第二句改|"},
      {"cleared",
       [&] {
         host.answers = {0};
         Click(L"btn_clear_subtitle");
       },
       L""},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(shown(), step.after) << step.what;
  }
  EXPECT_EQ(list->GetCount(), 0);
}

// Every way the user changes a clip's subtitles reaches the overlay at once: the removed line
// leaves the picture, a new one shows, without waiting for the next seek.
TEST_F(DubbingPageTest, EveryChangeToTheSubtitlesReachesTheOverlay) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  axistest::ScriptedPrompts prompts;
  page->SetTimeAxisPrompts(&prompts);
  const std::string speech = MakeTone("speech.wav", 1.5);
  const auto shown = [&] {
    std::wstring texts;
    for (const auto& element : player->ClipOverlay().Elements()) texts += element->text + L"|";
    return texts;
  };
  const std::string clipJson =
      R"({"formattext":"旧话","duration":1500,"channels":1,"audiopath":")" + speech + "\"}";
  // The spoken clip at 0 s with its recognised line, or without any; the play head at 0.5 s.
  const auto clipWithLine = [&](bool line) {
    const std::string id =
        Axis()->AddAudioElement(Utf8ToWide(speech), clipJson, L"旧话", 0, 1500, 1, 1, "");
    if (line) Axis()->AddSubtitleElement(L"旧句", id, 0, 1500);
    window.pm.UpdateLayout();
    Axis()->SetPlayPos(500, true);
    return id;
  };
  const auto menu = [&](int kind, const std::string& id, int item) {
    COptionUI* ctrl = Axis()->FindElementControl(kind, id);
    ASSERT_NE(ctrl, nullptr);
    window.pm.SendNotify(ctrl, L"clickmenuitem", item);
  };
  const auto firstSubtitle = [&] {
    SubtitleElementMap subtitles;
    Axis()->GetSubtitleElements(subtitles);
    return subtitles.empty() ? std::string() : subtitles.begin()->first;
  };
  const struct {
    const char* what;
    bool line;  // the clip has its line before the change
    std::function<void(const std::string& clip)> change;
    const wchar_t* after;
  } paths[] = {
      {"the clip edited to other words (编辑, 开始使用)", true,
       [&](const std::string& clip) {
         host.popUp = [&](std::string& json) {
           json = R"({"formattext":"新话","duration":1500,"channels":1,"audiopath":")" + speech +
                  "\"}";
         };
         menu(kAudioElement, clip, 0);
       },
       L""},
      {"the clip deleted (删除音频)", true,
       [&](const std::string& clip) { menu(kAudioElement, clip, 1); }, L""},
      {"the clips cleared (清空音频)", true,
       [&](const std::string& clip) { menu(kAudioElement, clip, 2); }, L""},
      {"the line deleted (删除字幕)", true,
       [&](const std::string&) { menu(kSubtitleElement, firstSubtitle(), 0); }, L""},
      {"the clip's speech recognised", false,
       [&](const std::string&) {
         recognised[speech] = R"([{"text":"认出的句子","begin_time":0,"end_time":1200}])";
         Click(L"btn_reg_audio_subtitle");
         ASSERT_EQ(Deliver(), 1);
       },
       L"认出的句子|"},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.what);
    const std::string clip = clipWithLine(path.line);
    ASSERT_EQ(shown(), path.line ? L"旧句|" : L"");
    path.change(clip);
    EXPECT_EQ(shown(), path.after);
    // The next case starts on an empty axis.
    Axis()->ClearSubtitleElements();
    Axis()->ClearAudioElements();
    recognised.clear();
  }
}

}  // namespace

namespace {

// The video's own sound plays at 原声音量 as the export will give it, whenever the player opens:
// after loading, when it plays, when it opens again at the end, at the end of a muted range
// there, and when it plays on; the player's own volume slider shows the same setting.
TEST_F(DubbingPageTest, TheVideosSoundPlaysAtTheChosenVolumeWheneverThePlayerOpens) {
  auto* chosen = window.Find<CSliderUI>(L"slider_video_vol");
  auto* shown = window.Find<CSliderUI>(L"slider_vol");
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(chosen && shown && play);
  chosen->SetValue(50);
  window.pm.SendNotify(chosen, DUI_MSGTYPE_VALUECHANGED);
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  const auto expectChosenLevel = [&](const char* when) {
    SCOPED_TRACE(when);
    // The level the planner gives 50, which PreviewLevelTest measures against the export.
    EXPECT_EQ(player->AppliedVolume(), preview::VideoPlayerVolume(50));
    EXPECT_EQ(shown->GetValue(), 50);
    EXPECT_EQ(chosen->GetValue(), 50);
  };
  const auto paused = [&] {
    return player->_player && !play->IsSelected() &&
           libvlc_media_player_get_state(player->_player) == libvlc_Paused;
  };
  // The preview opens playing and pauses itself on its first picture.
  ASSERT_TRUE(duitest::RunUntil(paused, 30000));
  expectChosenLevel("after loading");

  // Played to its end, it opens again at its start.
  Axis()->SetPlayPos(2200, true);
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 2300; }, 30000));
  expectChosenLevel("playing");
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() == 0 && paused(); }, 30000));
  expectChosenLevel("opened again at the end");

  // A muted range up to the end: silent inside it, the chosen level after the player opens
  // again, and when it plays on.
  Axis()->AddMufflingElement(L"消声片段", 2000, 3000);
  Axis()->SetPlayPos(2200, true);
  EXPECT_EQ(player->AppliedVolume(), 0) << "inside the muted range";
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 2300; }, 30000));
  EXPECT_EQ(player->AppliedVolume(), 0) << "playing inside the muted range";
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() == 0 && paused(); }, 30000));
  expectChosenLevel("opened again after a muted end");
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 300; }, 30000));
  expectChosenLevel("playing on");
}

}  // namespace
