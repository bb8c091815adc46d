/*
 * Drives the time axis through mouse, wheel and key events and checks stored times, control
 * positions, painted pixels and the order of the owner's callbacks. A test typically adds
 * elements, calls Layout so that their controls get places, then acts at a window x worked out
 * from a time. Take empties the callback log, so calling it between steps separates their effects.
 * Menus and questions are mostly scripted; a few tests open real menu windows and wait on the
 * event loop. Controls removed inside their own handlers are deleted later, which the deletion
 * counters follow.
 */
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

#include "dubbing/DubbingTimeAxisPrompts.h"
#include "dubbing/TimeAxisDefaultPrompts.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisTestSupport.h"
#include "dubbing/TimeAxisTrackUI.h"
#include "dubbing/TimeAxisUIFixture.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIList.h"
#include "duilib/UIScrollBar.h"
#include "duilib/UIWindowHost.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/ListMenu.h"

using namespace DuiLib;
using namespace axistest;

TEST_F(TimeAxisUITest, PressSelectsAndTheOldElementHearsFirst) {
  const std::string a = Clip(1000, 3000);
  const std::string b = Clip(5000, 7000);
  const std::string m = axis->AddMufflingElement(L"消声片段", 8000, 9000);
  Layout();
  EXPECT_TRUE(calls.Take().empty()) << "adding clips and muted ranges is not reported";

  Press(Wnd(), X(2000), kAudioY);
  EXPECT_EQ(calls.Take(), Log{"select 0 " + a + " 1"}) << "selected on the press, not the click";
  Release(Wnd(), X(2000), kAudioY);
  // Letting go reports "changed" even without movement; it is dropped here so that the next press
  // is judged alone.
  calls.Take();
  Press(Wnd(), X(6000), kAudioY);
  // The clip losing the selection reports before the one gaining it, so an owner never sees two
  // selected at once.
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + a + " 0", "select 0 " + b + " 1"}));
  Release(Wnd(), X(6000), kAudioY);
  calls.Take();
  Press(Wnd(), X(6000), kAudioY);
  EXPECT_EQ(calls.Take(), Log{"select 0 " + b + " 1"}) << "an already selected clip reports again";
  Release(Wnd(), X(6000), kAudioY);
  calls.Take();
  Press(Wnd(), X(8500), kMufflingY);
  // The selection is shared by the tracks: choosing a muted range deselects the clip, which is why
  // the audio id is empty below.
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + b + " 0", "select 1 " + m + " 1"}));
  Release(Wnd(), X(8500), kMufflingY);
  EXPECT_EQ(axis->GetSelectedMufflingId(), m);
  EXPECT_EQ(axis->GetSelectedAudioId(), "");
}

TEST_F(TimeAxisUITest, DraggingAClipMovesItsSubtitles) {
  const std::string a = Clip(1000, 3000);
  const std::string s = axis->AddSubtitleElement(L"第一句", a, 0, 1000);
  Layout();
  EXPECT_EQ(calls.Take(), Log{"added 2 " + s});
  Press(Wnd(), X(2000), kAudioY);
  // At level 11 a second is 90 px, so the two moves of 45 px together shift the clip by 1000 ms,
  // from 1000 to 2000.
  MoveTo(Wnd(), X(2000) + 45, kAudioY);
  MoveTo(Wnd(), X(2000) + 90, kAudioY);
  Release(Wnd(), X(2000) + 90, kAudioY);
  // One "changed" comes for the whole drag, not one for each move. The subtitles that went along
  // are reported together as kind 2 with an empty id.
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + a + " 1", "changed 0 " + a, "changed 2 "}));
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, 2000);
  EXPECT_EQ(axis->GetAudioElement(a)->_end, 4000);
  EXPECT_EQ(axis->GetSubtitleElement(s)->_begin, 2000);
  EXPECT_EQ(axis->GetSubtitleElement(s)->_end, 3000);
  // The times are already new, but the controls are only compared after a layout. Both left edges
  // are then at 7 + 180 = 187.
  Layout();
  EXPECT_EQ(Rect(kSubtitleElement, s).left, X(2000));
  EXPECT_EQ(Rect(kAudioElement, a).left, X(2000));
}

TEST_F(TimeAxisUITest, AClickWithoutMovementKeepsTheTimes) {
  const std::string a = Clip(1234, 5000);
  const std::string s = axis->AddSubtitleElement(L"句子", a, 0, 700);
  Layout();
  calls.Take();
  // 1234 ms is 111.06 px and is drawn at 111. Turning 111 px back into a time gives about 1233 ms,
  // so a click that stored the drawn place would shift the clip; the checks below demand exactly
  // 1234.
  EXPECT_EQ(Rect(kAudioElement, a).left, 7 + 111);
  Click(X(3000), kAudioY);
  // The click still reports the clip as changed, but no "changed 2 " follows since the subtitle
  // was not moved.
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + a + " 1", "changed 0 " + a}));
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, 1234);
  EXPECT_EQ(axis->GetAudioElement(a)->_end, 5000);
  EXPECT_EQ(axis->GetSubtitleElement(s)->_begin, 1234);
  // At level 1 a 100-ms clip is drawn 12 px wide; a click must not make it 8 minutes long.
  Load(600000, 1);
  const std::string tiny = Clip(0, 100);
  Layout();
  EXPECT_EQ(Rect(kAudioElement, tiny).right - Rect(kAudioElement, tiny).left, 12);
  // x 13 is the middle of the 12 px the clip is drawn with, well inside the control.
  Click(7 + 6, kAudioY);
  EXPECT_EQ(axis->GetAudioElement(tiny)->_end, 100);
}

TEST_F(TimeAxisUITest, ADragThatLeavesTheControlStopsAtTheTrackEnds) {
  const std::string a = Clip(1000, 3000);
  Layout();
  Press(Wnd(), X(2000), kAudioY);
  // The pointer is far outside the window, yet the drag goes on. The begin stops at 0 and the
  // length of 2000 ms is kept, so the clip is moved and not cut short.
  MoveTo(Wnd(), -5000, -300);
  Release(Wnd(), -5000, -300);
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, 0);
  EXPECT_EQ(axis->GetAudioElement(a)->_end, 2000);
  Layout();
  Press(Wnd(), X(1000), kAudioY);
  MoveTo(Wnd(), 60000, kAudioY);
  MoveTo(Wnd(), 80000, 900);
  Release(Wnd(), 80000, 900);
  // The end stops at the duration of 180000, so the begin is 180000 - 2000 = 178000.
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, 178000);
  EXPECT_EQ(axis->GetAudioElement(a)->_end, 180000);
  EXPECT_EQ(calls.log.back(), "changed 0 " + a);
}

TEST_F(TimeAxisUITest, MutedRangesResizeByTheirEdgesAndTurnOver) {
  const std::string m = axis->AddMufflingElement(L"消声片段", 1000, 6000);
  Layout();
  const RECT rc = Rect(kMufflingElement, m);
  // Two pixels inside the left edge counts as taking hold of the edge, so the range is resized
  // instead of moved. It is drawn from 97 to 547, 450 px for 5 seconds.
  Press(Wnd(), rc.left + 2, kMufflingY);
  // 500 px would carry the left edge to 597, past the right edge at 547, so the width stops at its
  // minimum.
  MoveTo(Wnd(), rc.left + 2 + 500, kMufflingY);
  EXPECT_EQ(Rect(kMufflingElement, m).right - Rect(kMufflingElement, m).left, 10)
      << "no narrower than 10 px";
  MoveTo(Wnd(), rc.left + 2 + 520, kMufflingY);
  const RECT now = Rect(kMufflingElement, m);
  Release(Wnd(), rc.left + 2 + 520, kMufflingY);
  // The left edge stays at 547 - 10 = 537 while the right edge goes on to 547 + 20 = 567. The
  // range has turned over and is now 30 px wide.
  EXPECT_EQ(now.left, rc.right - 10);
  EXPECT_EQ(now.right, rc.right + 20) << "pushing further moved the right edge";
  // The track starts at window x 7, so that margin comes off before pixels become time; 1000 is
  // the number of milliseconds in 90 px at this level.
  EXPECT_EQ(axis->GetMufflingElement(m)->_begin, timeaxis::PixelToTime(now.left - 7, 1000));
  EXPECT_EQ(axis->GetMufflingElement(m)->_end, timeaxis::PixelToTime(now.right - 7, 1000));
  EXPECT_EQ(calls.log.back(), "changed 1 " + m);
}

TEST_F(TimeAxisUITest, DeleteAsksAndRemovesTheSelectedElement) {
  const std::string a = Clip(1000, 3000);
  const std::string s = axis->AddSubtitleElement(L"字幕", "", 5000, 6000);
  Layout();
  Click(X(2000), kAudioY);
  // One scripted Cancel answers the first Delete. The Backspace after it finds the script empty
  // and gets OK, so the same question is asked twice but only the second removes the clip.
  prompts.answers = {1};
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_TRUE(axis->GetAudioElement(a)) << "Cancel keeps it";
  Key(Wnd(), Qt::Key_Backspace);
  EXPECT_FALSE(axis->GetAudioElement(a));
  EXPECT_EQ(prompts.asked,
            (std::vector<std::wstring>{L"提示|确定要删除选中的音频吗？删除后将无法恢复",
                                       L"提示|确定要删除选中的音频吗？删除后将无法恢复"}));
  EXPECT_EQ(calls.log.back(), "removed 0 " + a);

  // On the axis itself the selected subtitle is the one asked about.
  Click(X(5500), kSubtitleY);
  // An empty spot of a track is the axis: it seeks, and the play head has the keys.
  Click(X(9000), kAudioY);
  // Forgets the two questions about the clip so that only the one about the subtitle is compared.
  prompts.asked.clear();
  prompts.answers = {1};
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_EQ(prompts.asked,
            std::vector<std::wstring>{L"提示|确定要删除选中的字幕吗？删除后将无法恢复"});
  // The scripted Cancel was used up by this question, so the subtitle stays.
  EXPECT_TRUE(axis->GetSubtitleElement(s));
}

TEST_F(TimeAxisUITest, DeleteOnTheAxisWithNothingSelectedAsksNothing) {
  Clip(1000, 3000);
  Layout();
  Click(X(9000), kAudioY);
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_TRUE(prompts.asked.empty());
  // The click on the empty part of the track is a seek: x 817 is 810 px into the track, or 9000
  // ms. Delete adds nothing to the log.
  EXPECT_EQ(calls.Take(), Log{"pos 9000"});
}

TEST_F(TimeAxisUITest, DeleteDuringADragEndsTheDrag) {
  const std::string a = Clip(1000, 3000);
  Layout();
  const auto deleted = WatchDeletion(kAudioElement, a);
  Press(Wnd(), X(2000), kAudioY);
  MoveTo(Wnd(), X(2000) + 30, kAudioY);
  // No answer is scripted, so the question gets OK while the mouse button is still down.
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_FALSE(axis->GetAudioElement(a));
  MoveTo(Wnd(), X(2000) + 60, kAudioY);
  // The rest of the drag has no element to act on. A "changed" after the "removed" in the log
  // would mean the drag had outlived its clip.
  Release(Wnd(), X(2000) + 60, kAudioY);
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + a + " 1", "removed 0 " + a}));
  // The control is deleted once the event loop runs. Waiting for the count and then demanding
  // exactly 1 catches both a control that is never deleted and one deleted twice.
  EXPECT_TRUE(duitest::RunUntil([&] { return *deleted > 0; }));
  EXPECT_EQ(*deleted, 1);
  Layout();
}

TEST_F(TimeAxisUITest, AxisMenuListsTheTracksThatHoldElements) {
  RightPress(Wnd(), 500, 20);
  EXPECT_TRUE(prompts.menus.empty()) << "an empty axis has no menu";
  axis->AddSubtitleElement(L"字幕", "", 5000, 6000);
  axis->AddSubtitleElement(L"字幕2", "", 7000, 8000);
  Layout();
  calls.Take();
  RightPress(Wnd(), 500, 20);
  ASSERT_EQ(prompts.menus.size(), 1u);
  const auto& menu = prompts.menus[0];
  EXPECT_EQ(menu.owner, axis);
  // 33 px for each item: two items make 66 here, and the three items of a clip's menu make 99.
  EXPECT_EQ(menu.height, 66);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[0].text, L"全部清空");
  EXPECT_EQ(menu.items[0].id, 0);
  EXPECT_EQ(menu.items[1].text, L"清空字幕");
  // The id names the track and not the row: this second item has id 3 because the audio and
  // muffling tracks are empty and have no item.
  EXPECT_EQ(menu.items[1].id, 3);
  prompts.answers = {2};
  // Plays the part of the menu window, which hands the chosen id to its owner in this
  // notification.
  win.pm.SendNotify(axis, L"clickmenuitem", 3);
  EXPECT_EQ(axis->GetTrack(kSubtitleElement)->GetCount(), 2) << "Esc keeps them";
  // The script is empty by now, so this second try is answered with OK.
  win.pm.SendNotify(axis, L"clickmenuitem", 3);
  EXPECT_EQ(calls.Take(), Log{"cleared 2 "});
  EXPECT_EQ(prompts.asked.back(), L"提示|确定要清空全部字幕吗？清空后将无法恢复");

  const std::string a = Clip(1000, 3000);
  axis->AddMufflingElement(L"消声片段", 0, 500);
  Layout();
  RightPress(Wnd(), 500, 20);
  ASSERT_EQ(prompts.menus.size(), 2u);
  // The subtitles were cleared above, so the menu holds the item for everything plus one each for
  // audio and muffling.
  EXPECT_EQ(prompts.menus[1].items.size(), 3u);
  win.pm.SendNotify(axis, L"clickmenuitem", 0);
  // Clearing everything reports the three kinds in order, the empty subtitle track included.
  EXPECT_EQ(calls.Take(), (Log{"cleared 0 ", "cleared 1 ", "cleared 2 "}));
  EXPECT_FALSE(axis->GetAudioElement(a));
}

TEST_F(TimeAxisUITest, AnElementsMenuCanRemoveTheElementItBelongsTo) {
  const std::string a = Clip(1000, 3000);
  const std::string s = axis->AddSubtitleElement(L"字幕", a, 0, 500);
  Layout();
  calls.Take();
  RightPress(Wnd(), X(2000), kAudioY);
  ASSERT_EQ(prompts.menus.size(), 1u);
  const auto menu = prompts.menus[0];
  EXPECT_EQ(menu.owner, axis->FindElementControl(kAudioElement, a));
  EXPECT_EQ(menu.height, 99);
  ASSERT_EQ(menu.items.size(), 3u);
  EXPECT_EQ(menu.items[0].text, L"编辑");
  EXPECT_EQ(menu.items[1].text, L"删除音频");
  EXPECT_EQ(menu.items[2].text, L"清空音频");
  // The right press also selects the clip, so the menu acts on the element under the pointer.
  EXPECT_EQ(calls.Take(), Log{"select 0 " + a + " 1"});

  // In an element's menu the ids count from 0 by row, unlike those of the axis menu: 0 is edit
  // here and needs no confirmation.
  win.pm.SendNotify(menu.owner, L"clickmenuitem", 0);
  EXPECT_EQ(calls.Take(), (Log{"edit 0 " + a, "select 0 " + a + " 1"}));
  EXPECT_TRUE(prompts.asked.empty());

  const auto deleted = WatchDeletion(kAudioElement, a);
  win.pm.SendNotify(menu.owner, L"clickmenuitem", 1);
  // The linked subtitle goes with its clip. The select report comes last, from a control that is
  // already out of the axis, so the control has to outlive its own notification.
  EXPECT_EQ(calls.Take(), (Log{"removed 0 " + a, "removed 2 " + s, "select 0 " + a + " 1"}))
      << "the removed element reports the state it had";
  EXPECT_EQ(prompts.asked.back(), L"提示|确定要删除选中的音频吗？删除后将无法恢复");
  EXPECT_EQ(*deleted, 0) << "deleted while its own notification ran";
  EXPECT_TRUE(duitest::RunUntil([&] { return *deleted > 0; }));
  EXPECT_EQ(*deleted, 1);
  // Lays the track out once the control is gone, which would fail if the track still held a
  // pointer to it.
  Layout();
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetCount(), 0);
}

TEST_F(TimeAxisUITest, OtherElementMenus) {
  const std::string m = axis->AddMufflingElement(L"消声片段", 1000, 3000);
  const std::string s = axis->AddSubtitleElement(L"字幕", "", 5000, 6000);
  Layout();
  RightPress(Wnd(), X(2000), kMufflingY);
  RightPress(Wnd(), X(5500), kSubtitleY);
  ASSERT_EQ(prompts.menus.size(), 2u);
  // Two rows of 33 px: a muted range has no edit item, so deleting is row 0.
  EXPECT_EQ(prompts.menus[0].height, 66);
  EXPECT_EQ(prompts.menus[0].items[0].text, L"删除消声");
  EXPECT_EQ(prompts.menus[1].items[1].text, L"清空字幕");
  win.pm.SendNotify(prompts.menus[0].owner, L"clickmenuitem", 0);
  // Row 1 of the subtitle's menu clears the whole track, which here holds just this one subtitle.
  win.pm.SendNotify(prompts.menus[1].owner, L"clickmenuitem", 1);
  EXPECT_FALSE(axis->GetMufflingElement(m));
  EXPECT_FALSE(axis->GetSubtitleElement(s));
  // The wording for clearing subtitles differs from the one the axis menu uses, so the two texts
  // are not interchangeable.
  EXPECT_EQ(prompts.asked,
            (std::vector<std::wstring>{L"提示|确定要删除消声吗？删除后将无法恢复",
                                       L"提示|确定要清空所有字幕吗？清空后将无法恢复"}));
}

TEST_F(TimeAxisUITest, AnOwnerRemovingTheElementFromItsSelectHandlerIsSafe) {
  const std::string a = Clip(1000, 3000);
  const std::string b = Clip(4000, 5000);
  Layout();
  const auto deletedA = WatchDeletion(kAudioElement, a);
  const auto deletedB = WatchDeletion(kAudioElement, b);
  calls.onSelect = [&](int kind, const std::string& id, bool selected) {
    // Runs inside the press, while the clip's own control is still handling the event.
    if (kind == kAudioElement && selected) axis->RemoveAudioElement(id);
  };
  Press(Wnd(), X(2000), kAudioY);
  MoveTo(Wnd(), X(2000) + 50, kAudioY);
  Release(Wnd(), X(2000) + 50, kAudioY);
  Click(X(4500), kAudioY);
  // The move and release after the press leave no trace: the drag ended when its element was
  // removed, and no "changed" is reported for either clip.
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + a + " 1", "removed 0 " + a, "select 0 " + b + " 1",
                               "removed 0 " + b}));
  EXPECT_TRUE(duitest::RunUntil([&] { return *deletedA > 0 && *deletedB > 0; }));
  EXPECT_EQ(*deletedA + *deletedB, 2);
  Layout();
}

TEST_F(TimeAxisUITest, CtrlWheelZoomsWithinTheLevels) {
  const std::string a = Clip(1000, 3000);
  Layout();
  Wheel(Wnd(), 300, 20, true, Qt::NoModifier);
  EXPECT_EQ(axis->GetZoom(), 11);
  Wheel(Wnd(), 300, 20, true, Qt::ControlModifier);
  // Wheel up lowers the level, and a lower level shows fewer pixels for a second. Without Ctrl the
  // level stayed at 11.
  EXPECT_EQ(axis->GetZoom(), 10);
  Wheel(Wnd(), X(2000), kAudioY, false, Qt::ControlModifier);  // over an element too
  EXPECT_EQ(axis->GetZoom(), 11);
  EXPECT_EQ(calls.Take(), (Log{"zoom 10", "zoom 11"}));
  // Back at level 11 the clip's offset in the track is 1000 ms * 90 / 1000 = 90 px.
  EXPECT_EQ(axis->FindElementControl(kAudioElement, a)->GetFixedXY().cx, 90);

  axis->SetZoom(1, false);
  Layout();
  Wheel(Wnd(), 300, 20, true, Qt::ControlModifier);
  EXPECT_EQ(axis->GetZoom(), 1);
  axis->SetZoom(14, false);
  Layout();
  Wheel(Wnd(), 300, 20, false, Qt::ControlModifier);
  EXPECT_EQ(axis->GetZoom(), 14);
  // Levels outside 1 to 14 are ignored and not clamped: asking for 0 leaves 14 in place instead of
  // going to 1.
  axis->SetZoom(0, true);
  axis->SetZoom(15, true);
  EXPECT_EQ(axis->GetZoom(), 14);
  EXPECT_TRUE(calls.Take().empty());
}

TEST_F(TimeAxisUITest, ZoomAtBothEndsOfAThreeHourVideo) {
  const std::string a = Clip(3600000, 3700000);
  Load(10800000, 14);
  // Level 14 has 100 ms to a tick, so three hours are 108000 ticks of 90 px. The extra 12 are the
  // margin of 7 px before the track and 5 px after it.
  EXPECT_EQ(axis->GetFixedWidth(), 108000 * 90 + 12);
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetFixedWidth(), 9720000);
  // 3600000 ms is 36000 ticks of 100 ms, which makes 3240000 px from the start of the track.
  EXPECT_EQ(axis->FindElementControl(kAudioElement, a)->GetFixedXY().cx, 3240000);
  // Painting is part of the check, as an axis of 9720012 px must still give a picture.
  EXPECT_FALSE(win.GetHWND()->grab().isNull());
  axis->SetZoom(1, false);
  Layout();
  EXPECT_EQ(axis->GetFixedWidth(), 1000) << "coarser than the view: the parent's width";
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetFixedWidth(), 1000 - 12)
      << "the whole video across the view";
  EXPECT_FALSE(win.GetHWND()->grab().isNull());
}

TEST_F(TimeAxisUITest, TheLowestZoomShowsTheWholeVideoAcrossTheAxis) {
  const int view = 1000 - 12;  // the tracks' 7-px margin and the 5 px after the end
  Load(20000);
  const std::string last = Clip(19000, 20000);
  for (int level = 1; level <= 14; ++level) {
    axis->SetZoom(level, false);
    Layout();
    const int track = axis->GetTrack(kAudioElement)->GetFixedWidth();
    EXPECT_GE(track, view) << "level " << level << ": the video never takes less than the view";
    // The level's own scale counts only when the video fills the view with it. At level 11, 20
    // seconds take 1800 px, more than 988, so it stays at 1000 ms a tick; coarser levels that fall
    // short are stretched.
    if (20000 * 90 / timeaxis::GetMsPerTick(level) >= view) {
      EXPECT_EQ(axis->GetMsPerTick(), timeaxis::GetMsPerTick(level)) << "the level's own scale";
    }
  }
  axis->SetZoom(1, false);
  Layout();
  EXPECT_EQ(axis->GetFixedWidth(), 1000) << "nothing to scroll";
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetFixedWidth(), view);
  const RECT end = Rect(kAudioElement, last);
  EXPECT_NEAR(end.right, 7 + view, 1) << "the last second ends at the view's end";
  // 988 / 20 is 49 px for the second, with 2 px allowed for rounding.
  EXPECT_NEAR(end.right - end.left, view / 20, 2) << "one second is a twentieth of the view";
  // The ruler reads the video's seconds up to its end, not hours.
  std::vector<std::wstring> labels;
  int lastTick = 0;
  for (const timeaxis::RulerTick& t :
       timeaxis::RulerTicks(axis->GetFixedWidth(), axis->GetMsPerTick(), INT_MIN, INT_MAX)) {
    if (t.labelled) labels.push_back(t.label);
    lastTick = t.x;
  }
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(labels.front(), L"0s");
  EXPECT_EQ(labels.back(), L"18s");
  // The video ends at x 995, so the last tick has to be at 975 or later; ticks that stopped at the
  // last label would fail.
  EXPECT_GE(lastTick, 7 + view - 20) << "the ticks run on to the video's end";
  EXPECT_LE(lastTick, 1000);
  // Seeking by the ruler follows the stretched scale.
  Click(7 + view / 2, 20);
  EXPECT_NEAR(axis->GetPlayPos(), 10000, 30);
  Layout();
  // The handle is 15 px wide and centred on the position, so its left edge is 7 px before it. That
  // cancels the 7 px margin and leaves view / 2.
  EXPECT_NEAR(axis->GetPlayHeadHandle()->GetPos().left, view / 2, 1);
  // The first sample is taken at x 935 in the muffling track, which is empty, so the plain track
  // colour shows there; the audio track has a clip near its end.
  const QImage shot = win.GetHWND()->grab().toImage();
  EXPECT_EQ(shot.pixel(7 + view - 60, kMufflingY), QColor(0xE5, 0xF2, 0xFF).rgb())
      << "the track runs to the view's end";
  // 18 of 20 seconds along 988 px is 889, which puts the tick at x 896.
  EXPECT_EQ(shot.pixel(7 + view * 18 / 20, 22), QColor(0xA2, 0xA2, 0xA3).rgb())
      << "the major tick of 18 s";

  // A narrower view fits the video again.
  win.GetHWND()->resize(600, 200);
  // The new size may reach the window only through the event loop, so the layout waits for it.
  ASSERT_TRUE(duitest::RunUntil([&] { return win.GetHWND()->width() == 600; }));
  Layout();
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetFixedWidth(), 600 - 12);
  EXPECT_EQ(axis->GetFixedWidth(), 600);
}

TEST_F(TimeAxisUITest, SeekingByTheRulerAndThePlayHead) {
  axis->SetPlayPos(5000, false);
  Layout();
  // x 3 lies before the track's start at 7 and counts as time 0, not as a miss.
  Click(3, 20);
  EXPECT_EQ(axis->GetPlayPos(), 0);
  Click(X(10000), 20);
  EXPECT_EQ(axis->GetPlayPos(), 10000);
  EXPECT_EQ(calls.Take(), (Log{"pos 0", "pos 10000"}));
  // The click gave the play head the keys, framed at once: nothing else shows where they went.
  // A key steps on from where it put it.
  EXPECT_EQ(win.pm.GetFocus(), axis->GetPlayHeadHandle());
  EXPECT_TRUE(win.pm.Navigator().IsCueShown()) << "no frame until a key is pressed";
  // A key step is 100 ms here, a tenth of the 1000 ms tick, so 10000 becomes 10100.
  duitest::KeyClick(Wnd(), Qt::Key_Right);
  EXPECT_EQ(axis->GetPlayPos(), 10100);
  EXPECT_TRUE(win.pm.Navigator().IsCueShown());
  EXPECT_EQ(calls.Take(), Log{"pos 10100"});
  // Every click after it keeps the frame, on the ruler or on a track's empty spot.
  const struct {
    int ms;
    int y;
  } clicks[] = {{2000, 20}, {6000, 20}, {8000, kAudioY}};
  for (const auto& click : clicks) {
    SCOPED_TRACE(click.ms);
    Click(X(click.ms), click.y);
    EXPECT_EQ(axis->GetPlayPos(), click.ms);
    EXPECT_EQ(win.pm.GetFocus(), axis->GetPlayHeadHandle());
    EXPECT_TRUE(win.pm.Navigator().IsCueShown()) << "the click took the frame away";
  }
  EXPECT_EQ(calls.Take(), (Log{"pos 2000", "pos 6000", "pos 8000"}));
  // Set without a report first, so that the second call repeats the current position and has
  // nothing to tell.
  axis->SetPlayPos(10000, false);
  axis->SetPlayPos(10000, true);
  EXPECT_TRUE(calls.Take().empty()) << "the same position is no change";

  // Five seconds stretched across the view.
  Load(5000);
  // 5 seconds would take only 450 px at level 11, so they are stretched over 988 px and a tick
  // comes to about 455 ms. The expected positions below are worked out from this value instead of
  // a fixed number.
  const int perTick = axis->GetMsPerTick();
  EXPECT_EQ(axis->GetFixedWidth(), 1000);
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetFixedWidth(), 988);
  // The track ends at 995, so this click is ignored and the position stays 0. A drag past the end
  // is treated differently, as the later checks show: it stops at the duration.
  Click(998, 20);
  EXPECT_EQ(axis->GetPlayPos(), 0) << "beyond the video's end";
  const RECT head = axis->GetPlayHeadHandle()->GetPos();
  EXPECT_EQ(head.left, 0);
  EXPECT_EQ(head.right - head.left, 15);
  EXPECT_EQ(axis->GetPlayHeadLine()->GetPos().bottom, 120);
  // 7 px from the left edge is the middle of the 15 px handle, so the drag starts without an
  // offset between the pointer and the position.
  Press(Wnd(), head.left + 7, 8);
  EXPECT_TRUE(axis->IsDraggingPlayHead());
  MoveTo(Wnd(), 300, 8);
  EXPECT_EQ(axis->GetPlayPos(), (300 - 7) * perTick / 90);
  MoveTo(Wnd(), 5000, 8);
  EXPECT_EQ(axis->GetPlayPos(), 5000) << "a drag past the end stops at the duration";
  Release(Wnd(), 5000, 8);
  EXPECT_FALSE(axis->IsDraggingPlayHead());
  Layout();
  // The 7 px margin and the half width of the handle cancel out again, so the left edge is the
  // bare distance along the track.
  EXPECT_EQ(axis->GetPlayHeadHandle()->GetPos().left, 5000 * 90 / perTick);
}

TEST_F(TimeAxisUITest, TheFocusedPlayHeadStepsAlongTheRulerByKeys) {
  // At most six presses of Tab, so a play head that cannot be reached fails the test instead of
  // looping for ever.
  for (int i = 0; i < 6 && win.pm.GetFocus() != axis->GetPlayHeadHandle(); ++i) {
    duitest::KeyClick(Wnd(), Qt::Key_Tab);
  }
  ASSERT_EQ(win.pm.GetFocus(), axis->GetPlayHeadHandle()) << "Tab reaches the play head";
  struct Step {
    Qt::Key key;
    int pos;
  } steps[] = {
      {Qt::Key_Right, 100}, {Qt::Key_Right, 200},  {Qt::Key_Left, 100},     {Qt::Key_Home, 0},
      {Qt::Key_Left, 0},    {Qt::Key_End, 180000}, {Qt::Key_Right, 180000}, {Qt::Key_Left, 179900},
  };
  for (const Step& s : steps) {
    // Left at 0 and Right at the end keep the position. These two steps report nothing, so the
    // eight keys give six lines in the log.
    duitest::KeyClick(Wnd(), s.key);
    EXPECT_EQ(axis->GetPlayPos(), s.pos) << s.key;
  }
  // The owner hears of every move, as of a drag, and of nothing else.
  EXPECT_EQ(calls.Take(),
            (Log{"pos 100", "pos 200", "pos 100", "pos 0", "pos 180000", "pos 179900"}));
  // From where the player left it, the first step lands on a tick; the head follows. Focused
  // by a click, it shows the focus frame once the keys move it.
  axis->SetPlayPos(1234, false);
  Layout();
  const RECT handle = axis->GetPlayHeadHandle()->GetPos();
  Click((handle.left + handle.right) / 2, 8);
  // Taking hold of the handle itself shows no frame at first, unlike a click on the ruler.
  EXPECT_FALSE(win.pm.Navigator().IsCueShown());
  duitest::KeyClick(Wnd(), Qt::Key_Right);
  EXPECT_TRUE(win.pm.Navigator().IsCueShown());
  // From 1234 the step goes to the next multiple of 100 and not to 1334.
  EXPECT_EQ(axis->GetPlayPos(), 1300);
  Layout();
  EXPECT_EQ(axis->GetPlayHeadHandle()->GetPos().left, X(1300) - 7);
}

TEST_F(TimeAxisUITest, TwoThousandElementsAtEveryZoomLevel) {
  std::vector<std::string> ids;
  // A clip starts each 90 ms and lasts 2000 ms, so they overlap heavily. The last one would end at
  // 181910, past the 180000 of the video, which puts the track's right limit to the test as well.
  for (int i = 0; i < 2000; ++i) ids.push_back(Clip(i * 90, i * 90 + 2000));
  for (int level = 1; level <= 14; ++level) {
    axis->SetZoom(level, false);
    Layout();
    const long trackLeft = axis->GetTrack(kAudioElement)->GetPos().left;
    const long trackRight = trackLeft + axis->GetTrack(kAudioElement)->GetFixedWidth();
    for (const std::string& id : ids) {
      const RECT rc = Rect(kAudioElement, id);
      ASSERT_GE(rc.left, trackLeft) << level;
      ASSERT_LE(rc.right, trackRight) << level;
      // A clip is at least 12 px wide unless the track itself is narrower than that.
      ASSERT_GE(rc.right - rc.left, std::min<long>(12, trackRight - trackLeft)) << level;
    }
    ASSERT_FALSE(win.GetHWND()->grab().isNull());
  }
  axis->SetZoom(11, false);
  Layout();
  // 280 ms lies within the first four clips, which start at 0, 90, 180 and 270 ms. Whichever of
  // them is on top, exactly one must go.
  Click(X(90 * 3 + 10), kAudioY);
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_EQ(axis->GetTrack(kAudioElement)->GetCount(), 1999);
}

TEST_F(TimeAxisUITest, AZeroLengthVideoIsInert) {
  Load(0);
  EXPECT_EQ(axis->GetZoom(), 11) << "the earlier video's zoom stays";
  // Without a duration the zoom request is refused, so the level remains 11.
  axis->SetZoom(12, true);
  EXPECT_EQ(axis->GetZoom(), 11);
  EXPECT_FALSE(axis->GetPlayHeadHandle()->IsVisible());
  const std::string a = Clip(0, 1000);
  const std::string m = axis->AddMufflingElement(L"消声片段", 0, 5000);
  Layout();
  Click(300, 20);
  EXPECT_EQ(axis->GetPlayPos(), 0);
  // Drags both kinds by 39 px. Where they end up is left open; only a begin below zero would be an
  // error.
  for (auto [kind, id, y] : {std::tuple{0, a, kAudioY}, std::tuple{1, m, kMufflingY}}) {
    const RECT rc = Rect(kind, id);
    Press(Wnd(), rc.left + 1, y);
    MoveTo(Wnd(), rc.left + 40, y);
    Release(Wnd(), rc.left + 40, y);
  }
  EXPECT_GE(axis->GetAudioElement(a)->_begin, 0);
  EXPECT_GE(axis->GetMufflingElement(m)->_begin, 0);
  // The keys move nothing either, and Delete still removes the element that has them.
  const int begin = axis->GetAudioElement(a)->_begin;
  // Focus is given directly, so the key checks do not depend on the clip having been hit by a
  // click.
  axis->FindElementControl(kAudioElement, a)->SetFocus();
  Key(Wnd(), Qt::Key_Right);
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, begin);
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_FALSE(axis->GetAudioElement(a));
  EXPECT_FALSE(win.GetHWND()->grab().isNull());
}

TEST_F(TimeAxisUITest, ElementsDroppedPastTheEndOrOntoOthersStayInTheTrack) {
  const std::string past = Clip(200000, 205000);
  const std::string over = Clip(200000, 205000);
  const std::string under = Clip(179000, 181000);
  Layout();
  // 180 seconds at 90 px make 16200 px, after the 7 px margin.
  const long trackRight = 7 + 16200;
  for (const std::string& id : {past, over}) {
    EXPECT_EQ(Rect(kAudioElement, id).right, trackRight);
    // Both clips begin after the video's end, so they are drawn at their smallest width against
    // the track's end, one over the other.
    EXPECT_EQ(Rect(kAudioElement, id).left, trackRight - 12);
  }
  EXPECT_EQ(Rect(kAudioElement, under).right, trackRight);
  // Overlapping is allowed; the pressed one of two is drawn, and hit, on top.
  const std::string a = Clip(1000, 3000);
  const std::string b = Clip(2000, 4000);
  Layout();
  auto* track = static_cast<CTimeAxisTrackUI*>(axis->GetTrack(kAudioElement));
  Click(X(1500), kAudioY);
  // The pressed clip becomes the raised one, which puts it above b although b was added later.
  EXPECT_EQ(track->Raised(), axis->FindElementControl(kAudioElement, a));
  calls.Take();
  // 2500 ms lies in both clips, a from 1000 to 3000 and b from 2000 to 4000, so the hit shows
  // which one is on top.
  Press(Wnd(), X(2500), kAudioY);
  EXPECT_EQ(calls.Take(), Log{"select 0 " + a + " 1"});
  Release(Wnd(), X(2500), kAudioY);
  EXPECT_EQ(axis->GetAudioElement(b)->_begin, 2000);
}

TEST_F(TimeAxisUITest, SkinsBuildTheAxisByItsClassName) {
  // Makes the class name known before the builder meets the TimeAxisUI tag in the skin text.
  CTimeAxisUI::RegisterSkinClass();
  CDialogBuilder builder;
  CPaintManagerUI pm;
  CControlUI* root = builder.Create(
      LR"(<Window><VerticalLayout><TimeAxisUI name="axis"/></VerticalLayout></Window>)", nullptr,
      CustomCtrlBuildCallback::Instance(), &pm);
  ASSERT_TRUE(root);
  pm.AttachDialog(root);
  CControlUI* found = pm.FindControl(L"axis");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->GetInterface(L"TimeAxis"));
  // The skin gives no height, so 120 comes from the axis itself.
  EXPECT_EQ(found->GetFixedHeight(), 120);
}

TEST_F(TimeAxisUITest, PaintsTheRulerAndTheElements) {
  const std::string a = Clip(1000, 4000);
  Layout();
  Click(X(2000), kAudioY);
  const QImage shot = win.GetHWND()->grab().toImage();
  EXPECT_EQ(shot.pixel(50, 30), QColor(0xA2, 0xA2, 0xA3).rgb()) << "the base line";
  // 97 + 180 = 277 is also the x of 3000 ms, a whole second and so a major tick.
  EXPECT_EQ(shot.pixel(X(1000) + 90 * 2, 22), QColor(0xA2, 0xA2, 0xA3).rgb()) << "a major tick";
  // x 52 is before the clip's start at 97, so the bare track shows; x 322 below is inside the
  // clip, which ends at 367.
  EXPECT_EQ(shot.pixel(X(500), 52), QColor(0xE5, 0xF2, 0xFF).rgb()) << "the track";
  EXPECT_NE(shot.pixel(X(3500), 45), QColor(0xE5, 0xF2, 0xFF).rgb()) << "the selected clip";
}

namespace {

// Scripted questions, the real menu window.
class RealMenuPrompts : public ScriptedPrompts {
 public:
  void ShowMenu(CControlUI* owner, const std::vector<MenuItem>& items, int height, POINT pt,
                bool byKeys) override {
    // Only the menu is real; questions still go to the script inherited from ScriptedPrompts and
    // get OK when it is empty.
    CTimeAxisDefaultPrompts::Instance().ShowMenu(owner, items, height, pt, byKeys);
  }
};

}  // namespace

TEST_F(TimeAxisUITest, TheMenuWindowBringsTheChosenItemsIdBack) {
  RealMenuPrompts real;
  axis->SetPrompts(&real);
  axis->AddSubtitleElement(L"字幕", "", 5000, 6000);
  Layout();
  calls.Take();
  RightPress(Wnd(), 500, 20);
  ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() != nullptr; }));
  QWidget* popup = OpenPopup();
  EXPECT_EQ(popup->size(), QSize(96, 66));
  // The popup has a paint manager of its own, so its controls are looked up there and not through
  // the fixture's window.
  CPaintManagerUI* pm = UIWindowHost::From(popup)->PaintManager();
  pm->UpdateLayout();
  auto* list = static_cast<CListUI*>(pm->FindControl(L"menulist"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), 2);
  CControlUI* second = pm->FindSubControlByName(list->GetItemAt(1), L"btn_menu");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->GetText(), L"清空字幕");
  duitest::ClickControl(popup, second);
  // The choice may arrive after the click has returned, so the event loop runs until the owner has
  // been told.
  ASSERT_TRUE(duitest::RunUntil([&] { return !calls.log.empty(); }));
  EXPECT_EQ(calls.Take(), Log{"cleared 2 "});
  EXPECT_EQ(real.asked, std::vector<std::wstring>{L"提示|确定要清空全部字幕吗？清空后将无法恢复"});
  EXPECT_TRUE(duitest::RunUntil([] { return OpenPopup() == nullptr; }));
  // The axis is handed back the fixture's prompts before the local ones go out of scope.
  axis->SetPrompts(&prompts);
}

// The dubbing page's own menus: the program's list menu, opened by a right click on a clip.
TEST_F(TimeAxisUITest, ThePagesClipMenuShowsItsItemsAndBringsTheChoiceBack) {
  // These prompts have no script, so the test picks the edit item, which asks no question.
  axis->SetPrompts(&CDubbingTimeAxisPrompts::Instance());
  const std::string a = Clip(1000, 3000);
  Layout();
  calls.Take();
  RightPress(Wnd(), X(2000), kAudioY);
  ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() != nullptr; }));
  QWidget* popup = OpenPopup();
  EXPECT_EQ(popup->size(), QSize(96, 99));
  auto* menu = dynamic_cast<CListMenu*>(CWindowWnd::FromHWND(popup));
  ASSERT_TRUE(menu);
  CPaintManagerUI& pm = menu->GetPaintManager();
  pm.UpdateLayout();
  auto* list = static_cast<CListUI*>(pm.FindControl(L"menulist"));
  ASSERT_TRUE(list);
  std::vector<std::wstring> texts;
  for (int i = 0; i < list->GetCount(); ++i)
    texts.push_back(pm.FindSubControlByName(list->GetItemAt(i), L"btn_menu")->GetText().GetData());
  ASSERT_EQ(texts, (std::vector<std::wstring>{L"编辑", L"删除音频", L"清空音频"}))
      << "an empty menu holds the input until Esc";
  // Clears the select report of the right press as well, so that a log with something in it below
  // means the choice has arrived.
  EXPECT_EQ(calls.Take(), Log{"select 0 " + a + " 1"});

  duitest::ClickControl(popup, pm.FindSubControlByName(list->GetItemAt(0), L"btn_menu"));
  ASSERT_TRUE(duitest::RunUntil([&] { return !calls.log.empty(); }));
  EXPECT_EQ(calls.log.front(), "edit 0 " + a);
  EXPECT_TRUE(duitest::RunUntil([] { return OpenPopup() == nullptr; }));
  EXPECT_TRUE(axis->GetAudioElement(a));
  axis->SetPrompts(&prompts);
}

// From the keyboard: the menu key, or shift+F10, on the focused clip opens its menu under the
// clip with the first item focused; Down moves, Return chooses, Escape closes with no choice.
TEST_F(TimeAxisUITest, TheClipMenuOpensAndChoosesFromTheKeyboard) {
  axis->SetPrompts(&CDubbingTimeAxisPrompts::Instance());
  const std::string a = Clip(1000, 3000);
  Layout();
  COptionUI* clip = axis->FindElementControl(kAudioElement, a);
  ASSERT_TRUE(clip);
  struct Case {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
  };
  for (const Case& c : {Case{"menu key", Qt::Key_Menu, Qt::NoModifier},
                        Case{"shift+F10", Qt::Key_F10, Qt::ShiftModifier}}) {
    // Repeated in each round, since the previous round moved through a menu window with its own
    // focus.
    clip->SetFocus();
    calls.Take();
    duitest::KeyClick(Wnd(), c.key, c.mods);
    ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() != nullptr; })) << c.what;
    QWidget* popup = OpenPopup();
    // The menu is expected with its top left corner at the clip's bottom left corner, in screen
    // coordinates.
    const QPoint under = Wnd()->mapToGlobal(QPoint(clip->GetPos().left, clip->GetPos().bottom));
    EXPECT_EQ(popup->pos(), under) << c.what;
    auto* menu = dynamic_cast<CListMenu*>(CWindowWnd::FromHWND(popup));
    ASSERT_TRUE(menu) << c.what;
    CPaintManagerUI& pm = menu->GetPaintManager();
    ASSERT_TRUE(pm.GetFocus()) << c.what;
    EXPECT_EQ(pm.GetFocus()->GetText(), L"编辑") << c.what;
    duitest::KeyClick(popup, Qt::Key_Down);
    EXPECT_EQ(pm.GetFocus()->GetText(), L"删除音频") << c.what;
    duitest::KeyClick(popup, Qt::Key_Escape);
    ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() == nullptr; })) << c.what;
    EXPECT_TRUE(axis->GetAudioElement(a)) << c.what;
    // Closing with Escape may still report the selection, but a line of another sort would mean an
    // item had been chosen.
    for (const std::string& call : calls.Take()) {
      EXPECT_EQ(call.rfind("select", 0), 0u) << c.what << ": " << call;
    }
  }
  // Return on the first item edits the clip, as a click on 编辑 does.
  clip->SetFocus();
  duitest::KeyClick(Wnd(), Qt::Key_Menu);
  ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() != nullptr; }));
  // Emptied only after the menu is open, so the first line below is due to Return and not to
  // opening the menu.
  calls.Take();
  duitest::KeyClick(OpenPopup(), Qt::Key_Return);
  ASSERT_TRUE(duitest::RunUntil([&] { return !calls.log.empty(); }));
  EXPECT_EQ(calls.log.front(), "edit 0 " + a);
  EXPECT_TRUE(duitest::RunUntil([] { return OpenPopup() == nullptr; }));
  axis->SetPrompts(&prompts);
}

TEST_F(TimeAxisUITest, TheHostScrollsSidewaysWithItsBar) {
  CHorizontalLayoutUI* host = win.Find<CHorizontalLayoutUI>(L"hor_timeaxis");
  host->SetAttribute(L"hscrollbar", L"true");
  Layout();
  const std::string late = Clip(60000, 62000);
  calls.Take();
  Layout();
  ASSERT_NE(host->GetHorizontalScrollBar(), nullptr);
  EXPECT_TRUE(host->GetHorizontalScrollBar()->IsVisible());
  // The axis is 16200 + 12 = 16212 px wide in a view of 1000 px, which leaves 15212 px to scroll.
  EXPECT_EQ(host->GetScrollRange().cx, axis->GetFixedWidth() - 1000);

  // As a user drags the bar's thumb to the right.
  const RECT thumb = host->GetHorizontalScrollBar()->GetThumbRect();
  const int thumbY = (thumb.top + thumb.bottom) / 2;
  Press(Wnd(), thumb.left + 2, thumbY);
  MoveTo(Wnd(), thumb.left + 202, thumbY);
  Release(Wnd(), thumb.left + 202, thumbY);
  Layout();
  EXPECT_GT(host->GetScrollPos().cx, 0) << "the thumb drags the axis sideways";

  host->SetScrollPos({5000, 0});
  Layout();
  EXPECT_EQ(host->GetScrollPos().cx, 5000);
  // The clip is at 5407 on the unscrolled axis, so after scrolling by 5000 its control is at
  // window x 407.
  EXPECT_EQ(Rect(kAudioElement, late).left, X(60000) - 5000) << "drawn where the user sees it";
  // Hits the middle of the clip at window x 497. If the scroll offset were left out or counted
  // twice, the click would miss the clip or shift its times.
  Click(X(61000) - 5000, kAudioY);
  EXPECT_EQ(calls.Take(), (Log{"select 0 " + late + " 1", "changed 0 " + late}));
  EXPECT_EQ(axis->GetAudioElement(late)->_begin, 60000)
      << "a click on a scrolled axis moves nothing";
  // Window x 227 plus the 5000 px scrolled is 5227, which is 58000 ms.
  Click(X(58000) - 5000, 20);
  EXPECT_EQ(axis->GetPlayPos(), 58000) << "the ruler reads the scrolled time";

  // 120000 ms is at 10807 on the axis, while the view shows 5000 to 6000, so the line is visible
  // only if the host scrolls after it.
  axis->SetPlayPos(120000, false);
  Layout();
  const long x = axis->GetPlayHeadLine()->GetPos().left;
  EXPECT_GE(x, 0) << "a play position out of view scrolls the axis to it";
  EXPECT_LT(x, 1000);
}
