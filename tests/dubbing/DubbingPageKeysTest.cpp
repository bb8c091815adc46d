// The dubbing page by keys alone: the play bar, the subtitle rows, the drop lists.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DubbingPageFixture.h"
#include "duilib/DropListKeys.h"
#include "duilib/TestWindow.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "platform/Unicode.h"
#include "support/ScriptedPreviewPlayer.h"

using namespace DuiLib;
using namespace dubbing_page;

namespace {

std::wstring FocusedName(CPaintManagerUI& pm) {
  return pm.GetFocus() ? std::wstring(pm.GetFocus()->GetName().GetData()) : L"(none)";
}

}  // namespace

// Tab goes from 播放 through the seek slider and 音量 to 更换视频; the arrows, PageUp, PageDown,
// Home and End move a slider, and the page follows as it does after a drag. (End on the seek
// slider is left out: at the video's end the preview starts again from the beginning.)
TEST_F(DubbingPageTest, ThePlayBarsSlidersAreTabStopsWorkedByTheKeys) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  window.pm.UpdateLayout();
  auto* progress = window.Find<CSliderUI>(L"slider_progress");
  auto* volume = window.Find<CSliderUI>(L"slider_vol");
  ASSERT_TRUE(progress && volume);
  window.Find<CControlUI>(L"opt_play_video")->SetFocus();
  for (const wchar_t* next : {L"slider_progress", L"slider_vol", L"btn_select_file_1"}) {
    duitest::KeyClick(window.GetHWND(), Qt::Key_Tab);
    EXPECT_EQ(FocusedName(window.pm), next);
  }
  duitest::KeyClick(window.GetHWND(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(FocusedName(window.pm), L"slider_vol");
  EXPECT_TRUE(window.pm.Navigator().IsCueShown());

  const int duration = Axis()->GetDuration();
  ASSERT_GT(duration, 0);
  progress->SetFocus();
  const struct {
    Qt::Key key;
    int value;
  } seeks[] = {{Qt::Key_Right, 1}, {Qt::Key_PageUp, 11}, {Qt::Key_Left, 10}, {Qt::Key_PageDown, 0},
               {Qt::Key_Left, 0},  {Qt::Key_PageUp, 10}, {Qt::Key_Home, 0},  {Qt::Key_Up, 1}};
  for (const auto& s : seeks) {
    duitest::KeyClick(window.GetHWND(), s.key);
    EXPECT_EQ(progress->GetValue(), s.value) << s.key;
    EXPECT_EQ(Axis()->GetPlayPos(), duration * s.value / 100) << "the play head follows " << s.key;
  }
  volume->SetFocus();
  duitest::KeyClick(window.GetHWND(), Qt::Key_Left);
  EXPECT_EQ(volume->GetValue(), 99);
  EXPECT_EQ(std::wstring(window.Find<CEditUI>(L"edit_video_vol")->GetText().GetData()), L"99")
      << "the volume panel shows the new value";
  duitest::KeyClick(window.GetHWND(), Qt::Key_End);
  EXPECT_EQ(volume->GetValue(), 100);
  EXPECT_EQ(FocusedName(window.pm), L"slider_vol") << "the keys stay on the slider";
}

// Space on the play head, or on a clip or muted range the keys reached, plays the preview from
// where the head stands and pauses it again, as 播放/暂停 does: the button shows it, and the keys
// stay where they were. Space on 播放 itself still works the same.
TEST_F(DubbingPageTest, SpaceOnThePlayHeadOrAnElementPlaysAndPausesThePreview) {
  using Player = testing_support::ScriptedPreviewPlayer;
  auto owned = std::make_unique<Player>();
  Player* player = owned.get();
  page->SetPreviewPlayer(std::move(owned));
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  // The preview opens playing and pauses itself on its first picture.
  for (const int event : {Player::kPlaying, Player::kTime, Player::kPaused})
    CPageBody::PlayerEventProc(event, page);
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(play);
  ASSERT_FALSE(play->IsSelected());
  ASSERT_FALSE(player->playing);

  const std::string tone = MakeTone("clip.wav", 1.0);
  const std::string clip = Axis()->AddAudioElement(
      platform::Utf8ToWideString(tone),
      R"({"formattext":"话","duration":1000,"channels":1,"audiopath":")" + tone + "\"}", L"话", 200,
      1200, 1, 1, "");
  const std::string muted = Axis()->AddMufflingElement(L"消声片段", 1500, 2500);
  window.pm.UpdateLayout();
  // Active before the keys go anywhere: a window that activates on its first key gives its first
  // text field the focus.
  window.GetHWND()->activateWindow();
  ASSERT_TRUE(duitest::RunUntil([&] { return window.GetHWND()->isActiveWindow(); }));
  const struct {
    const char* what;
    CControlUI* control;
  } cases[] = {
      {"the play head", Axis()->GetPlayHeadHandle()},
      {"a clip", Axis()->FindElementControl(kAudioElement, clip)},
      {"a muted range", Axis()->FindElementControl(kMufflingElement, muted)},
      {"the play button", play},
  };
  int place = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.control);
    place += 300;
    Axis()->SetPlayPos(place, true);
    c.control->SetFocus();
    player->Take();
    duitest::KeyClick(window.GetHWND(), Qt::Key_Space);
    EXPECT_TRUE(play->IsSelected()) << "the button shows the play";
    EXPECT_TRUE(player->playing);
    EXPECT_EQ(player->time, place) << "played from where the head stands";
    EXPECT_EQ(Axis()->GetPlayPos(), place);
    duitest::KeyClick(window.GetHWND(), Qt::Key_Space);
    EXPECT_FALSE(play->IsSelected());
    EXPECT_FALSE(player->playing);
    EXPECT_EQ(player->Take(), (std::vector<std::string>{"play", "pause"}));
    EXPECT_EQ(window.pm.GetFocus(), c.control) << "the keys went to " << FocusedName(window.pm);
  }
  EXPECT_EQ(Axis()->GetSelectedAudioId(), "") << "space chose no clip";
  EXPECT_EQ(Axis()->GetSelectedMufflingId(), "");
}

// 删除 pressed on a subtitle row: the keys stay with the list, on the row that follows, else the
// one before, else its add button (添加配音), never on 导出视频 after the list.
TEST_F(DubbingPageTest, ASubtitleRowDeletedByKeysLeavesTheKeysWithTheList) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const struct Case {
    const char* what;
    int rows;
    int deleted;
    const wchar_t* expected;
    int expectedRow;  // the row of the list the keys are on; -1: not in the list
  } cases[] = {
      {"the only row", 1, 0, L"btn_add_text", -1},
      {"the last row", 2, 1, L"edit_subtitle", 0},
      {"the first row", 2, 0, L"edit_subtitle", 0},
  };
  auto* list = window.Find<CContainerUI>(L"list_subtitle");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.rows; ++i) {
      Axis()->AddSubtitleElement(L"第" + std::to_wstring(i + 1) + L"句", "", 100 + 1000 * i,
                                 800 + 1000 * i);
    }
    window.Find<COptionUI>(L"opt_subtitle_list")->Selected(true, true);
    window.pm.UpdateLayout();
    ASSERT_EQ(list->GetCount(), c.rows);
    window.pm.FindSubControlByName(list->GetItemAt(c.deleted), L"btn_delete")->SetFocus();
    ASSERT_EQ(FocusedName(window.pm), L"btn_delete");
    duitest::KeyClick(window.GetHWND(), Qt::Key_Return);
    ASSERT_EQ(list->GetCount(), c.rows - 1);
    testing_support::LoopUntil([&] { return window.pm.GetFocus() != nullptr; }, 2000, 5);
    EXPECT_EQ(FocusedName(window.pm), c.expected);
    const int row = c.expectedRow < 0 || !window.pm.GetFocus()
                        ? -1
                        : list->GetItemIndex(window.pm.GetFocus()->GetParent());
    EXPECT_EQ(row, c.expectedRow);
    Axis()->ClearSubtitleElements();
  }
}

// The export settings and the subtitle font: a look down the list is no choice (no font is
// fetched for a row passed over), Escape keeps what the list opened with, Tab chooses and moves
// on.
TEST_F(DubbingPageTest, EscapeInADropListKeepsItsValueTabChoosesAndMovesOn) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  window.GetHWND()->activateWindow();
  for (const wchar_t* name :
       {L"combo_video_size", L"combo_video_format", L"combo_video_bitrate", L"combo_font_name"}) {
    SCOPED_TRACE(platform::WideToUtf8String(name));
    duitest::ExpectDropListKeys(window.pm, window.Find<CComboUI>(name));
  }
}

// A font chosen in 字幕样式's list with the pointer: the row clicked goes back to the combo
// unmarked, and the window has one focused control, the combo.
TEST_F(DubbingPageTest, AFontChosenByAClickLeavesOneFocusedControl) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  auto* combo = window.Find<CComboUI>(L"combo_font_name");
  ASSERT_TRUE(combo);
  duitest::BringUpTabsOf(combo);
  window.pm.UpdateLayout();
  ASSERT_TRUE(combo->IsVisible());
  duitest::ClickControl(window.GetHWND(), combo);
  HWND drop = combo->GetDropWindow();
  ASSERT_TRUE(drop);
  const int row = combo->GetCurSel() == 0 ? 1 : 0;
  duitest::ClickControl(drop, combo->CContainerUI::GetItemAt(row));
  ASSERT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(combo->GetCurSel(), row);
  EXPECT_EQ(duitest::FocusedNames(window.pm.GetRoot()),
            std::vector<std::wstring>{L"combo_font_name"});
}
