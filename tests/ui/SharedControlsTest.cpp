/*
 * Checks the shared custom controls in two ways. Plain tests call the arithmetic behind them
 * without a window: time against ratio, bar rectangles and the steps of a flight. The fixture
 * tests then open windows, send mouse input or let timers run, and compare positions,
 * notifications and drawn pixels with the expected numbers. Layout is updated after controls are
 * added, because positions and scroll bars are settled only then. The flying icon is a window of
 * its own and ends its own life.
 */
#include "ui/RkUIList.h"
#include "ui/UIMusicWav.h"
#include "ui/UnitProgress.h"
#include "ui/WndAnimate.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "duilib/UIListElement.h"
#include "duilib/UIRender.h"
#include "duilib/UIScrollBar.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/SharedWndFixture.h"

using namespace DuiLib;
using shared_wnd_test::SharedWndTest;

namespace {

constexpr int64_t kFull = CUnitProgress::kFull;

// Ratios are whole numbers from 0 to kFull, which is 100000000, so 50000000 of 3000 gives 1500.
// Conversion cuts off the fraction: 33333333 of 1000 is 333.33 and gives 333. Input outside the
// range is clamped to the nearer end.
TEST(UnitProgressRatios, TimesAndRatiosConvertWithTruncation) {
  EXPECT_EQ(CUnitProgress::RatioToTime(50000000, 3000), 1500);
  EXPECT_EQ(CUnitProgress::RatioToTime(0, 3000), 0);
  EXPECT_EQ(CUnitProgress::RatioToTime(-5, 3000), 0);
  EXPECT_EQ(CUnitProgress::RatioToTime(kFull, 3000), 3000);
  EXPECT_EQ(CUnitProgress::RatioToTime(kFull + 1, 3000), 3000);
  EXPECT_EQ(CUnitProgress::RatioToTime(33333333, 1000), 333);
  EXPECT_EQ(CUnitProgress::TimeToRatio(-1, 3000), 0);
  EXPECT_EQ(CUnitProgress::TimeToRatio(1000, 3000), 33333333);
  EXPECT_EQ(CUnitProgress::TimeToRatio(3000, 3000), kFull);
  EXPECT_EQ(CUnitProgress::TimeToRatio(90000000000LL, 3000), kFull);
  int64_t ratio = 7;
  // A track of zero or negative width has no ratio; the call returns false and leaves the output
  // as it was, here 7. For the last call, 137 of 274 pixels is half.
  EXPECT_FALSE(CUnitProgress::OffsetRatio(10, 0, ratio));
  EXPECT_FALSE(CUnitProgress::OffsetRatio(10, -3, ratio));
  EXPECT_EQ(ratio, 7);
  EXPECT_TRUE(CUnitProgress::OffsetRatio(137, 274, ratio));
  EXPECT_EQ(ratio, 50000000);
}

TEST(UnitProgressRatios, MarkersStayInTheirBounds) {
  CUnitProgress bar;
  bar.SetTotalTime(3000);
  bar.SetPlayTime(5000);
  EXPECT_EQ(bar._playRatio, kFull);
  EXPECT_TRUE(bar.SetEndRatio(false, 80000000, false));
  bar.SetPlayTime(5000);
  EXPECT_EQ(bar._playRatio, 80000000);
  EXPECT_TRUE(bar.SetStartRatio(false, 30000000, false));
  // 100 of 3000 would be ratio 3333333, which lies before the start marker, so the play marker is
  // held at 30000000.
  bar.SetPlayTime(100);
  EXPECT_EQ(bar._playRatio, 30000000);
  // The start must lie in range and before the visible end at 80000000, so meeting the end already
  // fails. Setting 30000000, where the start already stands, returns false too.
  struct Case {
    int64_t ratio;
    bool ok;
  } starts[] = {{kFull + 1, false}, {-1, false},       {80000000, false},
                {90000000, false},  {30000000, false}, {20000000, true}};
  for (const Case& c : starts) EXPECT_EQ(bar.SetStartRatio(false, c.ratio, false), c.ok) << c.ratio;
  EXPECT_FALSE(bar.SetEndRatio(false, 20000000, false));
  EXPECT_FALSE(bar.SetEndRatio(false, kFull + 1, false));
  // Hiding the end marker stops it from limiting the start, but its ratio stays 80000000 and still
  // limits the play marker.
  bar.HideEndLine();
  EXPECT_TRUE(bar.SetStartRatio(false, 80000000, false));
  EXPECT_TRUE(bar.SetStartRatio(false, 95000000, true));
  EXPECT_EQ(bar._playRatio, 80000000);  // clamped to the end marker the start passed
  // Setting a total time discards the marker positions, so it has to come before they are set.
  bar.SetTotalTime(1000);
  EXPECT_EQ(bar._startRatio, 0);
  EXPECT_EQ(bar._endRatio, kFull);
  EXPECT_EQ(bar._playRatio, 0);
}

TEST(MusicWavBars, BarsAreTwoToSixteenPixelsCentredInTheFixedHeight) {
  const RECT rc{10, 20, 110, 40};
  for (int value = 1; value <= 8; ++value) {
    // Bar 3 starts at 10 + 3 * (2 + 2) = 22. Each unit of value adds two pixels of height, so
    // value 1 is 2 high from y 29 and value 8 is 16 high from y 22.
    const RECT bar = UIMusicWav::BarRect(rc, 20, 3, value, 2, 2);
    EXPECT_EQ(bar.left, 22);
    EXPECT_EQ(bar.Width(), 2);
    EXPECT_EQ(bar.Height(), 2 * value);
    EXPECT_EQ(bar.top, 20 + (20 - 2 * value) / 2);
  }
}

TEST(FlyPath, ThirteenStepsShrinkingThreePixelsEach) {
  // 130 across and 260 up over thirteen steps make 10 and 20 a step, so the first lands on 110,
  // 380. The width loses 3 a step, from 48 to 45 and finally to 9.
  auto flight = CWndAnimate::MakeFlight(100, 400, 230, 140, 48, 48);
  int steps = 0;
  while (CWndAnimate::Step(flight)) {
    ++steps;
    ASSERT_LT(steps, 100);
    if (steps == 1) {
      EXPECT_EQ(flight.x, 110);
      EXPECT_EQ(flight.y, 380);
      EXPECT_EQ(flight.width, 45.0f);
    }
  }
  EXPECT_EQ(steps, 13);
  EXPECT_EQ(flight.x, 230);
  EXPECT_EQ(flight.y, 140);

  // Whatever the path, the icon flies all of it, in the same thirteen steps, and every step
  // moves it on towards the end.
  struct Case {
    const char* what;
    int dx, dy;
  } cases[] = {{"no horizontal distance", 0, 200},
               {"no vertical distance", -300, 0},
               {"both under 13 pixels", 5, -7},
               {"one under 13 pixels", 200, 5},
               {"not multiples of 13", 140, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fixed whole-pixel step would fail these paths: 5 / 13 is 0 and never arrives, and 140 / 13
    // is 10, which ends 10 pixels short after thirteen steps.
    auto f = CWndAnimate::MakeFlight(10, 20, 10 + c.dx, 20 + c.dy, 48, 48);
    std::vector<std::pair<int, int>> course;
    while (CWndAnimate::Step(f) && course.size() < 1000) course.emplace_back(f.x, f.y);
    ASSERT_EQ(course.size(), 13u);
    EXPECT_EQ(course.back(), std::make_pair(10 + c.dx, 20 + c.dy));
    for (std::size_t n = 1; n < course.size(); ++n) {
      // Standing still is allowed, as 5 pixels cannot fill thirteen steps; moving away from the
      // end is not.
      EXPECT_LE(std::abs(10 + c.dx - course[n].first), std::abs(10 + c.dx - course[n - 1].first));
      EXPECT_LE(std::abs(20 + c.dy - course[n].second), std::abs(20 + c.dy - course[n - 1].second));
    }
    EXPECT_EQ(f.width, 9.0f);
  }
}

// A window holding the controls under test, as the skins place them.
class ControlsTest : public SharedWndTest {
 protected:
  // The build callback lets the markup name custom controls such as UIMusicWav and RkList. A
  // failed open is recorded with EXPECT, because the ASSERT macros need a function returning void.
  std::unique_ptr<duitest::TestWindow> Open(const std::wstring& xml, int cx, int cy) {
    auto wnd = std::make_unique<duitest::TestWindow>(xml, CustomCtrlBuildCallback::Instance());
    EXPECT_TRUE(wnd->Open(cx, cy));
    return wnd;
  }
  static void Mouse(HWND hwnd, QEvent::Type type, int x, int y, Qt::MouseButtons) {
    if (type == QEvent::MouseButtonPress) {
      duitest::Press(hwnd, x, y);
    } else if (type == QEvent::MouseButtonRelease) {
      duitest::Release(hwnd, x, y);
    } else {
      duitest::MoveTo(hwnd, x, y);
    }
  }
};

TEST_F(ControlsTest, TimeBarLaysOutItsMarkersAndReportsDrags) {
  auto wnd = Open(
      L"<Window size=\"320,40\"><VerticalLayout name=\"host\" inset=\"10,10,10,10\"/></Window>",
      320, 40);
  auto* bar = new CUnitProgress();
  bar->SetFixedHeight(20);
  static_cast<CContainerUI*>(wnd->pm.FindControl(L"host"))->Add(bar);
  wnd->pm.UpdateLayout();
  bar->SetTotalTime(10000);
  CControlUI* play = wnd->pm.FindControl(L"ctrl_play_line");
  CControlUI* start = wnd->pm.FindControl(L"ctrl_start_line");
  CControlUI* end = wnd->pm.FindControl(L"ctrl_end_line");
  CControlUI* fill = wnd->pm.FindControl(L"ctrl_foreimage");
  ASSERT_TRUE(play && start && end && fill);
  // 300 pixels wide at x 10: the track is 300 - 6 - 6 - 14 = 274 pixels.
  EXPECT_EQ(bar->GetPos().Width(), 300);
  // Half the time is half the track, 137 pixels, counted from behind the first 6. The end marker
  // begins at 304, 6 short of the bar's right edge at 310.
  bar->SetPlayTime(5000);
  EXPECT_EQ(play->GetPos().left, 10 + 6 + 137);
  EXPECT_EQ(play->GetPos().top, 10);
  EXPECT_EQ(start->GetPos().left, 10);
  EXPECT_EQ(start->GetPos().top, 15);
  EXPECT_EQ(end->GetPos().left, 10 + 6 + 274 + 14);
  EXPECT_EQ(fill->GetPos().left, 16);
  EXPECT_EQ(fill->GetPos().right, play->GetPos().right - 7);

  // Drops notes from the setup, so that the first ones found belong to the drag.
  wnd->notes.clear();
  const RECT s = start->GetPos();
  const int y = (s.top + s.bottom) / 2;
  Mouse(wnd->GetHWND(), QEvent::MouseButtonPress, s.left + 2, y, Qt::LeftButton);
  // The pointer's own x counts, not the 2 pixels into the marker where it was grabbed: 54 of 274
  // gives 19708029.
  Mouse(wnd->GetHWND(), QEvent::MouseMove, 10 + 6 + 54, y, Qt::LeftButton);
  Mouse(wnd->GetHWND(), QEvent::MouseButtonRelease, 10 + 6 + 54, y, Qt::NoButton);
  std::vector<std::wstring> kinds;
  for (const auto& note : wnd->notes) {
    if (note.type.rfind(L"my_change_", 0) == 0) kinds.push_back(note.type);
  }
  // The play marker stood at half, behind the new start, so it is moved along and its note comes
  // first. How many notes a whole drag sends is left open.
  ASSERT_GE(kinds.size(), 2u);
  EXPECT_EQ(kinds[0], L"my_change_play_progress");
  EXPECT_EQ(kinds[1], L"my_change_start_progress");
  EXPECT_EQ(bar->_startRatio, 54 * kFull / 274);
  EXPECT_EQ(bar->_playRatio, bar->_startRatio);

  // A press on the track moves the play marker there.
  wnd->notes.clear();
  const RECT b = wnd->pm.FindControl(L"ctrl_bkimage")->GetPos();
  Mouse(wnd->GetHWND(), QEvent::MouseButtonPress, 10 + 6 + 200, b.top + 1, Qt::LeftButton);
  Mouse(wnd->GetHWND(), QEvent::MouseButtonRelease, 10 + 6 + 200, b.top + 1, Qt::NoButton);
  EXPECT_EQ(bar->_playRatio, 200 * kFull / 274);
}

TEST_F(ControlsTest, ANarrowTimeBarIgnoresTheMouse) {
  auto wnd = Open(L"<Window size=\"40,40\"><HorizontalLayout name=\"host\"/></Window>", 40, 40);
  auto* bar = new CUnitProgress();
  // 20 - 6 - 6 - 14 leaves a track of -6 pixels, so a press has no ratio to turn into and the play
  // marker stays at 0.
  bar->SetFixedWidth(20);
  bar->SetFixedHeight(20);
  static_cast<CContainerUI*>(wnd->pm.FindControl(L"host"))->Add(bar);
  wnd->pm.UpdateLayout();
  bar->SetTotalTime(1000);
  Mouse(wnd->GetHWND(), QEvent::MouseButtonPress, 8, 6, Qt::LeftButton);
  Mouse(wnd->GetHWND(), QEvent::MouseButtonRelease, 8, 6, Qt::NoButton);
  EXPECT_EQ(bar->_playRatio, 0);
}

TEST_F(ControlsTest, MusicWavAnimatesOnlyWhileWantedAndShown) {
  auto wnd = Open(
      L"<Window size=\"200,40\"><VerticalLayout><UIMusicWav name=\"wav\" height=\"20\" "
      L"wavcouunt=\"10\" wavwidth=\"3\" wavspace=\"1\" "
      L"updatetime=\"15\"/></VerticalLayout></Window>",
      200, 40);
  auto* wav = static_cast<UIMusicWav*>(wnd->pm.FindControl(L"wav"));
  ASSERT_NE(wav, nullptr);
  ASSERT_NE(wav->GetInterface(L"UIMusicWav"), nullptr);
  ASSERT_EQ(wav->GetHeights().size(), 10u);
  for (int h : wav->GetHeights()) {
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 8);
  }
  EXPECT_FALSE(wav->IsTimerActive());
  // The timer runs only while the control is both started and visible, so a new interval alone
  // must not start it, nor may showing the control after Stop.
  wav->SetAttribute(L"updatetime", L"20");
  EXPECT_FALSE(wav->IsTimerActive());

  wav->Start();
  EXPECT_TRUE(wav->IsTimerActive());
  std::vector<int> first = wav->GetHeights();
  EXPECT_TRUE(duitest::RunUntil([&] { return wav->GetHeights() != first; }));
  // A new interval must keep a running animation going, so the test waits for the heights to
  // change again besides asking for the timer flag.
  wav->SetAttribute(L"updatetime", L"25");
  EXPECT_EQ(wav->GetUpdateTime(), 25);
  EXPECT_TRUE(wav->IsTimerActive());
  first = wav->GetHeights();
  EXPECT_TRUE(duitest::RunUntil([&] { return wav->GetHeights() != first; }));

  wav->SetVisible(false);
  EXPECT_FALSE(wav->IsTimerActive());
  wav->SetVisible(true);
  EXPECT_TRUE(wav->IsTimerActive());
  wav->Stop();
  EXPECT_FALSE(wav->IsTimerActive());
  wav->SetVisible(false);
  wav->SetVisible(true);
  EXPECT_FALSE(wav->IsTimerActive());
}

TEST_F(ControlsTest, MusicWavBarsCopiedFromTheirPictureMatchBarsDrawnDirectly) {
  // Forty bars of eight possible heights: every height is drawn, most of them from a picture
  // made by an earlier bar.
  auto wnd = Open(
      L"<Window size=\"200,40\"><VerticalLayout><UIMusicWav name=\"wav\" height=\"20\" "
      L"wavcouunt=\"40\" wavwidth=\"2\" wavspace=\"3\"/></VerticalLayout></Window>",
      200, 40);
  auto* wav = static_cast<UIMusicWav*>(wnd->pm.FindControl(L"wav"));
  ASSERT_NE(wav, nullptr);
  // The animation is never started here, so both drawings see the same heights.
  const RECT rc = wav->GetPos();
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const auto canvas = [&] {
      // At ratio 2 the image has 400 by 80 pixels but is still 200 by 40 in painter units, so the
      // same rectangles apply.
      QImage image(QSize(200, 40) * ratio, QImage::Format_RGB32);
      image.setDevicePixelRatio(ratio);
      image.fill(QColor(0xF7, 0xF8, 0xFA));
      return image;
    };
    QImage copied = canvas();
    // The second pass paints over the first when every height in use has been drawn before; the
    // result must still equal a single direct drawing.
    for (int pass = 0; pass < 2; ++pass) {
      QPainter painter(&copied);
      wav->PaintBkImage(&painter);
    }
    QImage direct = canvas();
    {
      QPainter painter(&direct);
      for (int i = 0; i < static_cast<int>(wav->GetHeights().size()); ++i) {
        const RECT bar =
            UIMusicWav::BarRect(rc, wav->GetFixedHeight(), i, wav->GetHeights()[i], 2, 3);
        ASSERT_TRUE(CRenderEngine::DrawImageString(
            &painter, &wnd->pm, bar, bar, L"file='Public/music_wav.png' corner='1,1,1,1'"));
      }
    }
    // Without this, two blank images would count as a match.
    EXPECT_NE(direct, canvas()) << "the bars drew nothing";
    EXPECT_EQ(copied, direct);
  }
}

TEST_F(ControlsTest, RkListFindsRowsByUserDataAndMirrorsItsScrollBar) {
  auto wnd = Open(
      L"<Window size=\"300,200\"><HorizontalLayout><RkList name=\"list_file\" "
      L"vscrollbar=\"true\"/><Control name=\"ctl_scroll_space\" width=\"1\"/></HorizontalLayout>"
      L"</Window>",
      300, 200);
  auto* list = dynamic_cast<CRkUIList*>(wnd->pm.FindControl(L"list_file"));
  ASSERT_NE(list, nullptr);
  CControlUI* space = wnd->pm.FindControl(L"ctl_scroll_space");
  list->SetScrollSpace(space);
  for (int i = 0; i < 3; ++i) {
    auto* row = new CListLabelElementUI();
    row->SetFixedHeight(30);
    row->SetUserData(std::to_wstring(100 + i).c_str());
    list->Add(row);
  }
  wnd->pm.UpdateLayout();
  EXPECT_EQ(list->FindItemByUserData(L"101"), list->GetItemAt(1));
  // Part of a value is no match: "10" begins all three values and still finds nothing.
  EXPECT_EQ(list->FindItemByUserData(L"10"), nullptr);
  EXPECT_EQ(list->FindItemByUserData(L""), nullptr);
  EXPECT_EQ(list->GetVisibleItemCount(), 3);
  list->GetItemAt(0)->SetVisible(false);
  EXPECT_EQ(list->GetVisibleItemCount(), 2);
  // Three rows of 30 need at most 90 of the 200 pixels, so no scroll bar is needed and the space
  // control is hidden.
  EXPECT_FALSE(space->IsVisibleFlag());

  // With twenty more, 22 visible rows need 660 pixels, so the scroll bar shows and the space
  // control takes on its visibility and width.
  for (int i = 0; i < 20; ++i) {
    auto* row = new CListLabelElementUI();
    row->SetFixedHeight(30);
    list->Add(row);
  }
  wnd->pm.UpdateLayout();
  ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
  EXPECT_TRUE(list->GetVerticalScrollBar()->IsVisibleFlag());
  EXPECT_TRUE(space->IsVisibleFlag());
  EXPECT_EQ(space->GetFixedWidth(), list->GetVerticalScrollBar()->GetFixedWidth());
  list->RemoveAll();
  wnd->pm.UpdateLayout();
  EXPECT_FALSE(space->IsVisibleFlag());
}

TEST_F(ControlsTest, FlyingIconClosesItselfAtTheEnd) {
  auto* fly = new CWndAnimate();
  fly->SetImage(L"WndAnimate/fly_icon.png");
  fly->SetFlyPath(300, 500, 430, 240);
  ASSERT_TRUE(fly->Start());
  // The handle is kept because the icon goes away with its window; the wait below asks about the
  // handle and does not touch fly.
  HWND hwnd = fly->GetHWND();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(fly->GetWindowRect().Width(), 48);
  EXPECT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd); }));
}

// Closing every window, as the program does on its way out, takes down a flight still under
// way: its timer does not fire once the loop has ended.
TEST_F(ControlsTest, AFlyingIconStillUpIsFreedWhenAllWindowsClose) {
  auto* fly = new CWndAnimate();
  fly->SetImage(L"WndAnimate/fly_icon.png");
  fly->SetFlyPath(300, 500, 430, 240);
  ASSERT_TRUE(fly->Start());
  // The id is taken while the object lives; looking it up afterwards shows that the window is gone
  // without using the old pointer.
  const std::uint64_t id = fly->GetWindowId();
  // No event loop runs between Start and this call, so the flight cannot have ended by itself.
  UIMgr::Instance().CloseAllWnd();
  EXPECT_EQ(BaseWnd::FromWindowId(id), nullptr);
}

}  // namespace
