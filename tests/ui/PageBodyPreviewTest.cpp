#include <gtest/gtest.h>

#include "PageTestSupport.h"
#include "duilib/UILabel.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "support/ScriptedPreviewPlayer.h"
#include "ui/UnitProgress.h"

using namespace page_test;

namespace {

using ScriptedPlayer = testing_support::ScriptedPreviewPlayer;

constexpr int kPlaying = ScriptedPlayer::kPlaying;
constexpr int kPaused = ScriptedPlayer::kPaused;
constexpr int kEnd = ScriptedPlayer::kEnd;
constexpr int kTime = ScriptedPlayer::kTime;

class PagePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
    auto owned = std::make_unique<ScriptedPlayer>();
    player = owned.get();
    w.page->SetPreviewPlayer(std::move(owned));
    _files.Write("a.mp3", "a");
    _files.Write("b.mp3", "b");
    w.page->OnDropFiles({_files.Wide("a.mp3"), _files.Wide("b.mp3")});
    first = w.page->GetFirstFileRecord();
    second = w.page->GetFileRecords().back();
  }
  std::wstring Text(const wchar_t* name) {
    return w.window.Find<DuiLib::CLabelUI>(name)->GetText().GetData();
  }
  bool OptionSelected() {
    return w.window.Find<DuiLib::COptionUI>(L"opt_play_video")->IsSelected();
  }
  void Event(int id) { CPageBody::PlayerEventProc(id, w.page); }

  ScopedPageSkins _skins;
  testing_support::TempFolder _files;
  JobRecorder _jobs;
  PageWindow w;
  ScriptedPlayer* player = nullptr;
  ToolFileInfoPtr first;
  ToolFileInfoPtr second;
};

TEST_F(PagePreview, AnOpenedPreviewStandsPausedOnItsStart) {
  first->duration = 60000;
  w.page->startMs = 2000;
  w.page->OpenPreview(first);
  // The player shows its first picture, silent, without a play and a pause of the page's.
  EXPECT_EQ(player->Take(),
            (std::vector<std::string>{"open " + _files.Utf8("a.mp3") + " at 2000", "cue"}));
  EXPECT_EQ(player->end, 60000);
  EXPECT_FALSE(OptionSelected());
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:00");
  EXPECT_EQ(Text(L"lbl_duration_time"), L"01:00");
  // The player's reports move the play option and the volume slider, and ask nothing of it.
  Event(kPlaying);
  EXPECT_TRUE(OptionSelected());
  EXPECT_EQ(w.window.Find<DuiLib::CSliderUI>(L"slider_vol")->GetValue(), 80);
  Event(kPaused);
  EXPECT_FALSE(OptionSelected());
  Event(kPaused);
  EXPECT_FALSE(OptionSelected());
  EXPECT_TRUE(player->Take().empty());
  CPageBody::PlayerEventProc(kPlaying, nullptr);
  CPageBody::PlayerEventProc(0x999, w.page);
}

TEST_F(PagePreview, PlayingRestartsWithinTheLastSecondAndANarrowedRangeEndsEarly) {
  first->duration = 60000;
  w.page->OpenPreview(first);
  player->Take();

  player->time = 59500;
  w.page->PlayPreview(true);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"seek 0", "play"}));
  w.page->PlayPreview(true);
  EXPECT_TRUE(player->Take().empty());
  w.page->PlayPreview(false);
  EXPECT_EQ(player->Take(), std::vector<std::string>{"pause"});
  player->time = 58000;
  w.page->PlayPreview(true);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"play"}));

  player->time = 30000;
  Event(kTime);
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:30");
  EXPECT_EQ(w.window.Find<DuiLib::CSliderUI>(L"slider_progress")->GetValue(), 50);
  EXPECT_TRUE(player->Take().empty());

  // A narrowed range: the player is told its new end, and ends the play there as at its own.
  w.page->startMs = 10000;
  w.page->endMs = 40000;
  player->time = 40000;
  Event(kTime);
  EXPECT_EQ(player->end, 40000);
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:40");
  player->playing = false;
  player->time = 10000;
  Event(kEnd);
  EXPECT_TRUE(player->Take().empty());
  EXPECT_FALSE(OptionSelected());
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:10");
}

// The page's range before the first file's length is known ends where it starts: the player is
// told so, and ends every play at once.
TEST_F(PagePreview, BeforeTheFirstFilesLengthIsKnownThePlayersEndIsItsStart) {
  w.page->OpenPreview(first);
  EXPECT_EQ(player->end, -1);
  player->Take();
  w.page->PlayPreview(true);
  EXPECT_EQ(player->end, -1);
  player->time = 300;
  Event(kTime);
  EXPECT_EQ(player->end, -1);
  first->duration = 8000;
  Event(kTime);
  EXPECT_EQ(player->end, 8000);
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:00");
}

TEST_F(PagePreview, TheEndOfTheMediaReopensTheFirstFile) {
  first->duration = 1000;
  second->duration = 5000;
  w.page->OpenPreview(second);
  player->Take();
  Event(kEnd);
  EXPECT_EQ(player->Take(),
            (std::vector<std::string>{"open " + _files.Utf8("a.mp3") + " at 0", "cue"}));
  EXPECT_FALSE(OptionSelected());
}

// Opened with its end, the player ends the play there itself, after its last picture and sound,
// and stands paused at its start: the page neither pauses it early (the running time reaches the
// end before the player) nor opens it again, and nothing plays until the user asks.
TEST_F(PagePreview, ThePlayerEndsThePlayAtTheEndItWasOpenedWith) {
  first->duration = 60000;
  w.page->startMs = 2000;
  w.page->OpenPreview(first);
  player->Take();
  w.page->PlayPreview(true);
  EXPECT_EQ(player->Take(), std::vector<std::string>{"play"});
  EXPECT_EQ(player->end, 60000);
  player->time = 60000;
  Event(kTime);
  EXPECT_TRUE(player->Take().empty());
  EXPECT_EQ(Text(L"lbl_play_time"), L"01:00");
  player->playing = false;
  player->time = 2000;
  Event(kEnd);
  EXPECT_TRUE(player->Take().empty());
  EXPECT_FALSE(OptionSelected());
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:02");
  EXPECT_EQ(w.window.Find<DuiLib::CSliderUI>(L"slider_progress")->GetValue(), 3);
  // A late report of the player's time changes nothing the user sees.
  Event(kTime);
  EXPECT_TRUE(player->Take().empty());
  EXPECT_FALSE(player->playing);
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:02");
  // The next play is the user's, from the start.
  w.page->PlayPreview(true);
  EXPECT_EQ(player->Take(), std::vector<std::string>{"play"});
}

TEST_F(PagePreview, SlidersSeekAndSetTheVolumeOnlyOnAChange) {
  first->duration = 60000;
  w.page->OpenPreview(first);
  player->Take();
  auto* vol = w.window.Find<DuiLib::CSliderUI>(L"slider_vol");
  vol->SetValue(100);
  w.Notify(vol, L"valuechanged");
  EXPECT_TRUE(player->Take().empty());
  vol->SetValue(40);
  w.Notify(vol, L"valuechanged");
  EXPECT_EQ(player->Take(), std::vector<std::string>{"volume 40"});
  EXPECT_EQ(std::wstring(vol->GetToolTip()), L"40");

  auto* progress = w.window.Find<DuiLib::CSliderUI>(L"slider_progress");
  progress->SetValue(25);
  w.Notify(progress, L"valuechanged");
  EXPECT_EQ(player->Take(), std::vector<std::string>{"seek 15000"});
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:15");
  w.Notify(progress, L"valuechanged");
  EXPECT_TRUE(player->Take().empty());

  // A still picture is never positioned.
  player->kind = PreviewKind::kStillPicture;
  progress->SetValue(75);
  w.Notify(progress, L"valuechanged");
  EXPECT_TRUE(player->Take().empty());
}

// A place the user chooses while the preview opens, or after the end of a narrowed range, is
// where it stands: the time label and the slider say so, and the player is sought there.
TEST_F(PagePreview, APlaceChosenWhileOpeningOrAfterTheEndIsWhereItStands) {
  first->duration = 60000;
  auto* progress = w.window.Find<DuiLib::CSliderUI>(L"slider_progress");
  const auto choose = [&](int value) {
    progress->SetValue(value);
    w.Notify(progress, L"valuechanged");
  };
  w.page->OpenPreview(first);
  player->Take();
  choose(25);
  Event(kTime);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"seek 15000"}));
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:15");
  EXPECT_EQ(progress->GetValue(), 25);
  EXPECT_FALSE(OptionSelected());

  w.page->endMs = 45000;
  w.page->PlayPreview(true);
  player->time = 45000;
  Event(kTime);
  EXPECT_EQ(player->end, 45000);
  player->playing = false;
  player->time = 0;
  Event(kEnd);
  choose(50);
  EXPECT_EQ(player->Take(), (std::vector<std::string>{"play", "seek 30000"}));
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:30");
  EXPECT_EQ(progress->GetValue(), 50);
  EXPECT_FALSE(OptionSelected());
}

TEST_F(PagePreview, TheOptionPlaysAndPauses) {
  first->duration = 60000;
  w.page->OpenPreview(first);
  player->Take();
  auto* option = w.window.Find<DuiLib::COptionUI>(L"opt_play_video");
  option->Selected(true, false);
  w.Notify(option, L"selectchanged");
  EXPECT_EQ(player->Take(), std::vector<std::string>{"play"});
  option->Selected(false, false);
  w.Notify(option, L"selectchanged");
  EXPECT_EQ(player->Take(), std::vector<std::string>{"pause"});
  w.Notify(option, L"click");
  EXPECT_TRUE(player->Take().empty());
  w.page->ClosePreview();
  EXPECT_EQ(player->Take(), std::vector<std::string>{"close"});
}

TEST_F(PagePreview, TheTimeBarFollowsTheMediaInformationAndItsPlayMarkerSeeks) {
  CUnitProgress* bar = w.page->_unitProgress;
  ASSERT_NE(bar, nullptr);
  Json::Value info;
  info["file"] = _files.Utf8("a.mp3");
  info["duration"] = 8000;
  auto msg = std::make_shared<FFMpegFuncMsg>();
  msg->funcType = FFMPEG_FUNC_GET_MEDIA_INFO;
  msg->isSuccess = true;
  msg->isResult = true;
  msg->result = info;
  w.page->OnTaskResult(msg);
  EXPECT_EQ(bar->_total, 8000);
  EXPECT_EQ(bar->_endRatio, CUnitProgress::kFull);
  EXPECT_EQ(bar->_playRatio, 0);
  EXPECT_EQ(Text(L"lbl_duration_time"), L"00:08");

  w.page->OpenPreview(first);
  player->Take();
  player->time = 4000;
  Event(kTime);
  EXPECT_EQ(bar->_playRatio, CUnitProgress::kFull / 2);
  bar->SetPlayRatio(CUnitProgress::kFull / 4, false);
  w.Notify(bar, L"my_change_play_progress");
  EXPECT_EQ(player->Take(), std::vector<std::string>{"seek 2000"});
  EXPECT_EQ(Text(L"lbl_play_time"), L"00:02");
  w.Notify(bar, L"my_change_start_progress");
  w.Notify(bar, L"my_change_end_progress");
  EXPECT_TRUE(player->Take().empty());
}

TEST_F(PagePreview, TimeLabelsDropTheHoursAndFallBackToThePlayersLength) {
  w.page->UpdatePlayTime(3725000, 3725000);
  EXPECT_EQ(Text(L"lbl_play_time"), L"02:05");
  EXPECT_EQ(Text(L"lbl_duration_time"), L"02:05");
  player->length = 90000;
  w.page->UpdatePlayTime(0, -1);
  EXPECT_EQ(Text(L"lbl_duration_time"), L"01:30");
  w.page->ClearFileRecords();
  w.page->UpdatePlayTime(0, -1);
  EXPECT_EQ(Text(L"lbl_duration_time"), L"00:00");
}

}  // namespace
