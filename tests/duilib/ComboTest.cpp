#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "InkScan.h"
#include "TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIRenderShared.h"

using namespace DuiLib;

namespace {

const wchar_t* kComboXml =
    LR"(<Window size="400,300">
  <VerticalLayout inset="20,20,20,20">
    <Button name="btn_before" text="前" height="24" width="60"/>
    <Combo name="combo_src_lan" height="32" width="200">
      <ListLabelElement text="中文" height="26"/>
      <ListLabelElement text="English" height="26"/>
      <ListLabelElement text="日本語" height="26"/>
    </Combo>
    <Button name="btn_after" text="后" height="24" width="60"/>
    <Control/>
  </VerticalLayout>
</Window>)";

class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.Open(400, 300));
    combo = w.Find<CComboUI>(L"combo_src_lan");
    ASSERT_TRUE(combo);
  }
  void TearDown() override { w.DestroyWindow(); }

  int Count(const wchar_t* type) const {
    int n = 0;
    for (const auto& note : w.notes) n += note.type == type ? 1 : 0;
    return n;
  }
  // Opens the drop-down with a click on the combo and returns its window.
  HWND Drop() {
    duitest::ClickControl(w.GetHWND(), combo);
    return combo->GetDropWindow();
  }
  static void Key(HWND hwnd, int key) { duitest::KeyClick(hwnd, static_cast<Qt::Key>(key)); }

  duitest::TestWindow w{kComboXml};
  CComboUI* combo = nullptr;
};

TEST_F(ComboTest, SelectionInCodeShowsTheTextWithoutAnEventWhenAsked) {
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetText(), L"");
  EXPECT_TRUE(combo->SelectItemV2(1, false, false));
  EXPECT_EQ(combo->GetText(), L"English");
  EXPECT_EQ(Count(L"itemselect"), 0);
  EXPECT_TRUE(combo->SelectItem(2));
  ASSERT_EQ(Count(L"itemselect"), 1);
  EXPECT_EQ(w.notes.back().wParam, 2u);
  EXPECT_EQ(w.notes.back().lParam, 1);
  EXPECT_FALSE(combo->SelectItem(7));
  EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(ComboTest, ClickingARowOfTheDropDownSelectsItAndClosesIt) {
  combo->SelectItem(0, false, false);
  HWND drop = Drop();
  ASSERT_TRUE(drop);
  EXPECT_TRUE(drop->isVisible());
  EXPECT_EQ(Count(L"dropdown"), 1);
  // The rows are drawn by the drop-down, below the combo and as wide as it.
  EXPECT_EQ(drop->width(), combo->GetWidth());
  EXPECT_GE(drop->geometry().top(),
            w.GetHWND()->mapToGlobal(QPoint(0, combo->GetPos().bottom)).y());
  CControlUI* row = combo->CContainerUI::GetItemAt(2);
  EXPECT_EQ(row->GetManager()->GetPaintWindow(), drop);
  duitest::ClickControl(drop, row);
  ASSERT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(combo->GetText(), L"日本語");
  ASSERT_EQ(Count(L"itemselect"), 1);
  for (const auto& n : w.notes) {
    if (n.type == L"itemselect") {
      EXPECT_EQ(n.sender, L"combo_src_lan");
      EXPECT_EQ(n.wParam, 2u);
      EXPECT_EQ(n.lParam, 0);
    }
  }
  // The rows are the combo's again, so they paint and die with it; the row clicked is not
  // left marked focused beside the combo, which has the keys.
  EXPECT_EQ(row->GetManager(), &w.pm);
  EXPECT_EQ(row->GetParent(), combo);
  EXPECT_EQ(duitest::FocusedNames(w.pm.GetRoot()), std::vector<std::wstring>{L"combo_src_lan"});
}

TEST_F(ComboTest, EscapeAndOutsideClicksCloseWithoutChoosing) {
  combo->SelectItem(1, false, false);
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
  };
  const Case cases[] = {
      {"escape", [](HWND d) { Key(d, Qt::Key_Escape); }},
      {"outside click", [](HWND d) { duitest::Click(d, -10, d->height() + 20); }},
  };
  for (const Case& c : cases) {
    HWND drop = Drop();
    ASSERT_TRUE(drop) << c.what;
    c.act(drop);
    EXPECT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); })) << c.what;
    EXPECT_EQ(combo->GetCurSel(), 1) << c.what;
  }
  EXPECT_EQ(Count(L"itemselect"), 0);
}

// The arrows walk the rows of the open list without choosing: the combo shows the value it
// opened with, and no page hears of the rows passed over; Return chooses the row reached.
TEST_F(ComboTest, ArrowKeysInTheDropDownWalkAndReturnChooses) {
  combo->SelectItem(0, false, false);
  HWND drop = Drop();
  ASSERT_TRUE(drop);
  Key(drop, Qt::Key_Down);
  Key(drop, Qt::Key_Down);
  Key(drop, Qt::Key_Down);  // stays on the last row
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_EQ(combo->GetText(), L"中文");
  EXPECT_EQ(Count(L"itemselect"), 0);
  Key(drop, Qt::Key_Return);
  EXPECT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(combo->GetCurSel(), 2);
  ASSERT_EQ(Count(L"itemselect"), 1);
  EXPECT_EQ(w.notes.back().wParam, 2u);
  EXPECT_EQ(w.notes.back().lParam, 0);
}

// The keys that end a walk of the open list, opened from the keys on 英文: Escape leaves the
// value it opened with, Return and Tab choose the row reached, and Tab then goes on from the
// combo (shift+Tab back) as with the list closed. F6 leaves the list open.
TEST_F(ComboTest, TheKeysThatEndAWalkChooseOrRestore) {
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int value;              // the combo's row afterwards
    const wchar_t* keysOn;  // the control with the keys once the list has closed
  } cases[] = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier, 1, L"combo_src_lan"},
      {"Return", Qt::Key_Return, Qt::NoModifier, 2, L"combo_src_lan"},
      {"Tab", Qt::Key_Tab, Qt::NoModifier, 2, L"btn_after"},
      {"shift+Tab", Qt::Key_Tab, Qt::ShiftModifier, 2, L"btn_before"},
      {"shift+Tab as X sends it", Qt::Key_Backtab, Qt::ShiftModifier, 2, L"btn_before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    combo->SelectItem(1, false, false);
    w.notes.clear();
    w.pm.Navigator().HandKeysTo(combo, true);
    Key(w.GetHWND(), Qt::Key_Space);
    HWND drop = combo->GetDropWindow();
    ASSERT_TRUE(drop);
    Key(drop, Qt::Key_Down);
    Key(drop, Qt::Key_F6);
    EXPECT_TRUE(combo->IsDropped()) << "F6 leaves the list open";
    EXPECT_EQ(combo->GetText(), L"English") << "the walk is no choice";
    duitest::KeyClick(drop, c.key, c.mods);
    ASSERT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
    EXPECT_EQ(combo->GetCurSel(), c.value);
    EXPECT_EQ(Count(L"itemselect"), c.value == 1 ? 0 : 1);
    ASSERT_TRUE(w.pm.GetFocus());
    EXPECT_EQ(w.pm.GetFocus()->GetName(), c.keysOn);
    EXPECT_EQ(duitest::FocusedNames(w.pm.GetRoot()), std::vector<std::wstring>{c.keysOn})
        << "no row of the closed list stays marked focused";
    EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  }
}

// Whether the drop-down's window shows the focus frame around the row, above it.
bool FramedInDrop(HWND drop, CControlUI* row) {
  return duitest::FramedAt(drop->grab().toImage(), render::ToQRect(row->GetPos()), Qt::TopEdge);
}

// The row the keys are on in an open drop-down is marked as a menu marks its row, with the
// focus frame: opened from the keys it stands on the chosen row, and the arrows take it along;
// opened by the pointer it comes with the first arrow.
TEST_F(ComboTest, TheRowUnderTheKeysIsFramed) {
  QApplication::setActiveWindow(w.GetHWND());
  const auto row = [&](int i) { return combo->CContainerUI::GetItemAt(i); };
  for (const bool byKeys : {true, false}) {
    SCOPED_TRACE(byKeys ? "opened from the keys" : "opened by a click");
    combo->SelectItem(1, false, false);
    HWND drop = nullptr;
    if (byKeys) {
      w.pm.SetFocus(combo);
      Key(w.GetHWND(), Qt::Key_Space);
      drop = combo->GetDropWindow();
    } else {
      drop = Drop();
    }
    ASSERT_TRUE(drop);
    EXPECT_EQ(FramedInDrop(drop, row(1)), byKeys);
    EXPECT_FALSE(FramedInDrop(drop, row(0)));
    Key(drop, Qt::Key_Up);
    EXPECT_TRUE(FramedInDrop(drop, row(0)));
    EXPECT_FALSE(FramedInDrop(drop, row(1)));
    Key(drop, Qt::Key_Down);
    Key(drop, Qt::Key_Down);
    EXPECT_TRUE(FramedInDrop(drop, row(2)));
    EXPECT_FALSE(FramedInDrop(drop, row(1)));
    Key(drop, Qt::Key_Escape);
    ASSERT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
  }
}

TEST_F(ComboTest, ChangingOrDestroyingTheComboWhileOpenIsSafe) {
  ASSERT_TRUE(Drop());
  combo->RemoveAt(0);
  EXPECT_FALSE(combo->IsDropped());
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_EQ(combo->CContainerUI::GetItemAt(0)->GetManager(), &w.pm);
  ASSERT_TRUE(Drop());
  // The page holding the combo is rebuilt while the list is open.
  w.pm.AttachDialog(new CControlUI);
  EXPECT_TRUE(duitest::RunUntil([] {
    for (QWidget* tl : QApplication::topLevelWidgets()) {
      if (tl->isVisible() && tl->windowType() == Qt::Popup) return false;
    }
    return true;
  }));
}

}  // namespace
