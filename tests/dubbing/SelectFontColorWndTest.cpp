/*
 * Opens the colour picker over a small owner window and checks what it reports back and how it
 * closes. The picker answers through a my_select notification to the owner, whose wParam is the
 * colour; the owner records its notifications, and the tests read them from there. Each way of
 * closing, by a tile, by losing focus or by a click outside, must report exactly one colour.
 * Events have to be processed after the picker is acted on and before the record is read.
 */
#include "dubbing/SelectFontColorWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "duilib/TestWindow.h"
#include "duilib/UIOption.h"
#include "duilib/UITileLayout.h"

using namespace DuiLib;

namespace {

class SelectFontColorWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skin path is set before any window opens, as the picker loads its layout from there.
    CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    ASSERT_TRUE(owner.Open(300, 200));
    button = owner.Find<CControlUI>(L"btn_sel_font_color");
  }
  // Keeps repeats and their order, so comparing with a list of one element also proves that
  // nothing was reported twice.
  std::vector<WPARAM> Selections() const {
    std::vector<WPARAM> out;
    for (const auto& n : owner.notes)
      if (n.type == L"my_select") out.push_back(n.wParam);
    return out;
  }
  CTileLayoutUI* Tiles(CSelectFontColorWnd* wnd) {
    return dynamic_cast<CTileLayoutUI*>(wnd->GetPaintManager().FindControl(L"tile_color_list"));
  }

  duitest::TestWindow owner{
      LR"(<Window size="300,200"><VerticalLayout>
    <Button name="btn_sel_font_color" height="30"/>
    <Button name="btn_other" height="30"/></VerticalLayout></Window>)"};
  CControlUI* button = nullptr;
};

TEST_F(SelectFontColorWndTest, TableAndSize) {
  EXPECT_EQ(CSelectFontColorWnd::Colours().size(), 25u);
  EXPECT_EQ(CSelectFontColorWnd::Colours()[1], 0xFFFF0000u);
  EXPECT_EQ(CSelectFontColorWnd::RowsFor(25), 5);
  // Six colours still get five rows, as many as twenty-five do.
  EXPECT_EQ(CSelectFontColorWnd::RowsFor(6), 5);
  EXPECT_EQ(CSelectFontColorWnd::RowsFor(80), 10);
  CSelectFontColorWnd* wnd = CSelectFontColorWnd::Show(owner.GetHWND(), button, 10, 10, 0xFFFF0000);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetHWND()->width(), 165);
  EXPECT_EQ(wnd->GetHWND()->height(), 145);
  CTileLayoutUI* tiles = Tiles(wnd);
  ASSERT_NE(tiles, nullptr);
  ASSERT_EQ(tiles->GetCount(), 25);
  // The picker was opened with 0xFFFF0000, which is entry 1 of the table, so that tile and not the
  // first starts selected.
  EXPECT_TRUE(static_cast<COptionUI*>(tiles->GetItemAt(1))->IsSelected());
  EXPECT_FALSE(static_cast<COptionUI*>(tiles->GetItemAt(0))->IsSelected());
  // A tile reports its colour once and closes the picker.
  static_cast<COptionUI*>(tiles->GetItemAt(3))->Selected(true, true);
  QApplication::processEvents();
  EXPECT_EQ(Selections(), (std::vector<WPARAM>{0xFF0000FF}));
}

TEST_F(SelectFontColorWndTest, UnknownColourAndFocusLossReportTheOldColourOnce) {
  CSelectFontColorWnd* wnd = CSelectFontColorWnd::Show(owner.GetHWND(), button, 10, 10, 0xFF123456);
  ASSERT_NE(wnd, nullptr);
  CTileLayoutUI* tiles = Tiles(wnd);
  // A colour outside the table selects no tile, yet it is still the one reported when the picker
  // closes without a choice.
  for (int i = 0; i < tiles->GetCount(); ++i)
    EXPECT_FALSE(static_cast<COptionUI*>(tiles->GetItemAt(i))->IsSelected());
  wnd->HandleMessage(WM_KILLFOCUS, 0, 0);
  // The second message comes before any events are processed, while the window is still closing,
  // and must not report again.
  wnd->HandleMessage(WM_KILLFOCUS, 0, 0);
  QApplication::processEvents();
  EXPECT_EQ(Selections(), (std::vector<WPARAM>{0xFF123456}));
}

// A click outside, on another button of the page: the picker closes with the colour unchanged
// and the button gets the click, as under an open menu.
TEST_F(SelectFontColorWndTest, AClickOutsideClosesWithTheOldColourAndReachesItsTarget) {
  owner.GetHWND()->move(200, 200);
  QApplication::processEvents();
  CSelectFontColorWnd* wnd = CSelectFontColorWnd::Show(owner.GetHWND(), button, 20, 20, 0xFFFF0000);
  ASSERT_NE(wnd, nullptr);
  // The picker's widget may be destroyed while events run; the QPointer then turns null, which the
  // wait for its closing relies on.
  QPointer<QWidget> popup = wnd->GetHWND();
  // The button's rectangle is only valid once the layout has been done.
  owner.pm.UpdateLayout();
  CControlUI* other = owner.Find<CControlUI>(L"btn_other");
  const RECT& rc = other->GetPos();
  const QPoint inOwner((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  const QPoint global = owner.GetHWND()->mapToGlobal(inOwner);
  // A point under the picker would make this a click inside it, and the test would prove nothing.
  ASSERT_FALSE(popup->geometry().contains(global));
  // An open popup receives the mouse presses made outside it too, so the press goes to the picker,
  // in its own coordinates.
  duitest::Press(popup, popup->mapFromGlobal(global).x(), popup->mapFromGlobal(global).y());
  // The pointer is let go over the page, which the press was handed to.
  ASSERT_TRUE(duitest::RunUntil([&] {
    return std::any_of(owner.notes.begin(), owner.notes.end(), [](const auto& n) {
      return n.type == L"setfocus" && n.sender == L"btn_other";
    });
  }));
  // Sent only after the button has taken the focus, which shows that the press arrived: a click
  // needs press and release on the same control.
  duitest::Release(owner.GetHWND(), inOwner.x(), inOwner.y());
  EXPECT_TRUE(duitest::RunUntil([&] { return !popup || !popup->isVisible(); }));
  EXPECT_EQ(Selections(), (std::vector<WPARAM>{0xFFFF0000}));
  EXPECT_TRUE(std::any_of(owner.notes.begin(), owner.notes.end(), [](const auto& n) {
    return n.type == L"click" && n.sender == L"btn_other";
  }));
}

}  // namespace
