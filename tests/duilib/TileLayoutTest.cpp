/*
 * Checks how a tile layout places its children and scrolls them. The first test positions a bare
 * layout with no window and compares tile rectangles with a table of cases. The second builds the
 * layout from XML in a test window, then scrolls it, clicks a tile and empties it, each step
 * relying on the state left by the one before.
 */
#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UIScrollBar.h"
#include "duilib/UITileLayout.h"

using namespace DuiLib;

namespace {

TEST(TileLayout, TilesFillRowsByItemSizeOrByColumns) {
  struct Case {
    const char* what;
    const wchar_t* layout;
    int width;
    const wchar_t* tile;
    std::vector<RECT> expected;  // the first four tiles
  };
  // In the columns case, width 104 less the insets (2 + 2) and one gap of 4 leaves 96, so each
  // column is 48 wide and the second starts at 2 + 48 + 4 = 54.
  const Case cases[] = {
      {"item size decides the columns",
       L"itemsize=\"100,50\" childpadding=\"10\"",
       330,
       L"",
       {{0, 0, 100, 50}, {110, 0, 210, 50}, {220, 0, 320, 50}, {0, 60, 100, 110}}},
      {"too narrow for one item still shows one column of whole items",
       L"itemsize=\"100,50\"",
       60,
       L"",
       {{0, 0, 100, 50}, {0, 50, 100, 100}, {0, 100, 100, 150}, {0, 150, 100, 200}}},
      {"fixed tiles keep their size inside the cell, after their padding",
       L"itemsize=\"100,50\"",
       200,
       L"width=\"40\" height=\"20\" padding=\"5,6,0,0\"",
       {{5, 6, 45, 26}, {105, 6, 145, 26}, {5, 56, 45, 76}, {105, 56, 145, 76}}},
      {"columns share the width; rows take the tallest tile",
       L"columns=\"2\" childpadding=\"4\" inset=\"2,2,2,2\"",
       104,
       L"height=\"30\"",
       {{2, 2, 50, 32}, {54, 2, 102, 32}, {2, 36, 50, 66}, {54, 36, 102, 66}}},
  };
  for (const Case& c : cases) {
    CTileLayoutUI tile;
    tile.ApplyAttributeList(c.layout);
    std::vector<CControlUI*> tiles;
    for (int i = 0; i < 4; ++i) {
      auto* t = new CControlUI;
      t->ApplyAttributeList(c.tile);
      tile.Add(t);
      tiles.push_back(t);
    }
    auto* hidden = new CControlUI;
    hidden->SetVisible(false);
    // Inserted between the first two tiles but kept out of the vector, so the expected rectangles
    // still match the visible tiles by index.
    tile.AddAt(hidden, 1);  // a hidden tile takes no cell
    tile.SetPos({0, 0, c.width, 1000});
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tiles[i]->GetPos(), c.expected[i]) << c.what << " " << i;
  }
}

TEST(TileLayout, BuiltFromTheSkinScrollsAndRoutesClicksToItsTiles) {
  duitest::TestWindow w(
      L"<Window size=\"220,120\"><VerticalLayout>"
      L"<TileLayout name=\"tile_anchor\" itemsize=\"100,60\" vscrollbar=\"true\">"
      L"<Button name=\"t0\"/><Button name=\"t1\"/><Button name=\"t2\"/>"
      L"<Button name=\"t3\"/><Button name=\"t4\"/><Button name=\"t5\"/>"
      L"</TileLayout></VerticalLayout></Window>");
  ASSERT_TRUE(w.Open(220, 120));
  auto* tile = w.Find<CTileLayoutUI>(L"tile_anchor");
  ASSERT_TRUE(tile);
  EXPECT_EQ(std::wstring(tile->GetClass()), L"TileLayoutUI");
  ASSERT_TRUE(tile->GetVerticalScrollBar()->IsVisible());
  // Two 100-wide tiles fit across 220, so six tiles make three rows: 180 of content in a 120-high
  // view leaves 60 to scroll.
  EXPECT_EQ(tile->GetScrollRange().cy, 3 * 60 - 120);

  tile->EndDown();
  auto* last = w.Find<CButtonUI>(L"t5");
  // Unscrolled, the last row ends at 180; scrolling by 60 brings it to 120, where the click can
  // reach it.
  EXPECT_EQ(last->GetPos().bottom, 120);
  duitest::ClickControl(w.GetHWND(), last);
  // Stops the test here if no note arrived, since back() on an empty container is undefined.
  ASSERT_FALSE(w.notes.empty());
  EXPECT_EQ(w.notes.back().type, L"click");
  EXPECT_EQ(w.notes.back().sender, L"t5");

  tile->HomeUp();
  EXPECT_EQ(w.Find<CButtonUI>(L"t0")->GetPos().top, 0);
  tile->RemoveAll();
  w.pm.UpdateLayout();
  EXPECT_EQ(tile->GetCount(), 0);
  EXPECT_FALSE(tile->GetVerticalScrollBar()->IsVisible());
  w.Close(0);
}

}  // namespace
