#include "dubbing/SelectFontColorWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "duilib/TestWindow.h"
#include "duilib/UIOption.h"
#include "duilib/UITileLayout.h"

using namespace DuiLib;

namespace {

class SelectFontColorWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    ASSERT_TRUE(owner.Open(300, 200));
    button = owner.Find<CControlUI>(L"btn_sel_font_color");
  }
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
    <Button name="btn_sel_font_color" height="30"/></VerticalLayout></Window>)"};
  CControlUI* button = nullptr;
};

TEST_F(SelectFontColorWndTest, TableAndSize) {
  EXPECT_EQ(CSelectFontColorWnd::Colours().size(), 25u);
  EXPECT_EQ(CSelectFontColorWnd::Colours()[1], 0xFFFF0000u);
  EXPECT_EQ(CSelectFontColorWnd::RowsFor(25), 5);
  EXPECT_EQ(CSelectFontColorWnd::RowsFor(6), 5);
  EXPECT_EQ(CSelectFontColorWnd::RowsFor(80), 10);
  CSelectFontColorWnd* wnd = CSelectFontColorWnd::Show(owner.GetHWND(), button, 10, 10, 0xFFFF0000);
  ASSERT_NE(wnd, nullptr);
  EXPECT_EQ(wnd->GetHWND()->width(), 165);
  EXPECT_EQ(wnd->GetHWND()->height(), 145);
  CTileLayoutUI* tiles = Tiles(wnd);
  ASSERT_NE(tiles, nullptr);
  ASSERT_EQ(tiles->GetCount(), 25);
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
  for (int i = 0; i < tiles->GetCount(); ++i)
    EXPECT_FALSE(static_cast<COptionUI*>(tiles->GetItemAt(i))->IsSelected());
  wnd->HandleMessage(WM_KILLFOCUS, 0, 0);
  wnd->HandleMessage(WM_KILLFOCUS, 0, 0);
  QApplication::processEvents();
  EXPECT_EQ(Selections(), (std::vector<WPARAM>{0xFF123456}));
}

}  // namespace
