#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UIMenu.h"

using namespace DuiLib;

namespace {

const wchar_t* kOwnerXml =
    LR"(<Window size="300,200">
  <VerticalLayout><Button name="btn_setting" text="设置" width="80" height="30"/></VerticalLayout>
</Window>)";

const wchar_t* kMenuXml =
    LR"(<Window size="120,100">
  <List name="menulist" inset="4,4,4,4">
    <MenuElement name="menu_copy" text="复制" height="30" tag="7"/>
    <MenuElement name="menu_paste" text="粘贴" height="30"/>
    <MenuElement name="menu_delete" text="删除" height="30" userdata="3"/>
  </List>
</Window>)";

bool NoPopupLeft() {
  for (QWidget* tl : QApplication::topLevelWidgets()) {
    if (tl->isVisible() && tl->windowType() == Qt::Popup) return false;
  }
  return true;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.Open(300, 200));
    owner = w.pm.FindControl(L"btn_setting");
    // The owner keeps what the menu tells it while the row is still alive.
    owner->OnNotify += [this](void* p) {
      const auto* msg = static_cast<TNotifyUI*>(p);
      if (msg->sType == L"clickmenuitem") {
        chosenName = reinterpret_cast<CControlUI*>(msg->lParam)->GetName();
      }
      return true;
    };
  }
  void TearDown() override {
    duitest::RunUntil(NoPopupLeft);
    w.DestroyWindow();
  }
  CMenuWnd* Open() {
    const QPoint at = w.GetHWND()->mapToGlobal(QPoint(20, 40));
    return CMenuWnd::ShowMenu(owner, kMenuXml, {at.x(), at.y()});
  }
  int Choices() const {
    int n = 0;
    for (const auto& note : w.notes) n += note.type == L"clickmenuitem" ? 1 : 0;
    return n;
  }

  duitest::TestWindow w{kOwnerXml};
  CControlUI* owner = nullptr;
  std::wstring chosenName;
};

TEST_F(MenuTest, ChoosingARowClosesTheMenuAndTellsTheOwner) {
  CMenuWnd* menu = Open();
  ASSERT_TRUE(menu);
  HWND hwnd = menu->GetHWND();
  EXPECT_EQ(hwnd->size(), QSize(120, 100));
  CControlUI* row = menu->GetPaintManager().FindControl(L"menu_delete");
  ASSERT_TRUE(row);
  menu->GetPaintManager().UpdateLayout();
  duitest::ClickControl(hwnd, row);
  ASSERT_TRUE(duitest::RunUntil([&] { return Choices() == 1; }));
  const auto& note = w.notes.back();
  EXPECT_EQ(note.sender, L"btn_setting");
  EXPECT_EQ(note.wParam, 2u);
  EXPECT_EQ(chosenName, L"menu_delete");
  EXPECT_TRUE(duitest::RunUntil(NoPopupLeft));
}

TEST_F(MenuTest, EscapeOutsideClickAndDeactivationCloseWithoutAChoice) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
  };
  const Case cases[] = {
      {"escape", [](HWND h) { duitest::KeyClick(h, Qt::Key_Escape); }},
      {"outside click", [](HWND h) { duitest::Click(h, h->width() + 30, 5); }},
      {"deactivation",
       [](HWND h) {
         QEvent off(QEvent::WindowDeactivate);
         QApplication::sendEvent(h, &off);
       }},
  };
  for (const Case& c : cases) {
    CMenuWnd* menu = Open();
    ASSERT_TRUE(menu) << c.what;
    HWND h = menu->GetHWND();
    // Other keys leave it open.
    duitest::KeyClick(h, Qt::Key_A);
    EXPECT_TRUE(h->isVisible()) << c.what;
    c.act(h);
    EXPECT_TRUE(duitest::RunUntil(NoPopupLeft)) << c.what;
  }
  EXPECT_EQ(Choices(), 0);
}

TEST_F(MenuTest, AnOwnerDestroyedWhileTheMenuIsOpenIsNotTold) {
  CMenuWnd* menu = Open();
  ASSERT_TRUE(menu);
  CControlUI* row = menu->GetPaintManager().FindControl(L"menu_copy");
  menu->GetPaintManager().UpdateLayout();
  w.pm.AttachDialog(new CControlUI);  // the page holding the owner is rebuilt
  duitest::ClickControl(menu->GetHWND(), row);
  EXPECT_TRUE(duitest::RunUntil(NoPopupLeft));
  EXPECT_EQ(Choices(), 0);
}

// A menu from the keyboard: opened by keys it starts on its first row; the arrows, Home and End
// walk the rows the pointer could choose (not a divider), from either end when the pointer
// opened it; Return and space choose the row the keys are on.
TEST_F(MenuTest, TheKeysWalkTheRowsAndChooseOne) {
  const wchar_t* withDivider =
      LR"(<Window size="120,120">
  <List name="menulist" inset="4,4,4,4">
    <MenuElement name="menu_copy" text="复制" height="30"/>
    <MenuElement name="menu_line" height="9" mouse="false"/>
    <MenuElement name="menu_paste" text="粘贴" height="30"/>
    <MenuElement name="menu_delete" text="删除" height="30"/>
  </List>
</Window>)";
  struct Case {
    const char* what;
    bool byKeys;
    std::vector<Qt::Key> keys;
    const wchar_t* focused;  // after the keys, before the choice
    Qt::Key choose;
  };
  const Case cases[] = {
      {"opened by keys, Return at once", true, {}, L"menu_copy", Qt::Key_Return},
      {"Down steps over the divider", true, {Qt::Key_Down}, L"menu_paste", Qt::Key_Space},
      {"Down stops at the last row",
       true,
       {Qt::Key_End, Qt::Key_Down},
       L"menu_delete",
       Qt::Key_Return},
      {"Home after End", true, {Qt::Key_End, Qt::Key_Home}, L"menu_copy", Qt::Key_Return},
      {"Up from the last", true, {Qt::Key_End, Qt::Key_Up}, L"menu_paste", Qt::Key_Return},
      {"opened by the pointer, Down starts at the top",
       false,
       {Qt::Key_Down},
       L"menu_copy",
       Qt::Key_Return},
      {"opened by the pointer, Up starts at the bottom",
       false,
       {Qt::Key_Up},
       L"menu_delete",
       Qt::Key_Return},
  };
  for (const Case& c : cases) {
    chosenName.clear();
    const int before = Choices();
    const QPoint at = w.GetHWND()->mapToGlobal(QPoint(20, 40));
    CMenuWnd* menu = CMenuWnd::ShowMenu(owner, withDivider, {at.x(), at.y()}, c.byKeys);
    ASSERT_TRUE(menu) << c.what;
    HWND h = menu->GetHWND();
    CPaintManagerUI& pm = menu->GetPaintManager();
    if (!c.byKeys) {
      EXPECT_EQ(pm.GetFocus(), nullptr) << c.what;
    }
    for (Qt::Key key : c.keys) duitest::KeyClick(h, key);
    ASSERT_TRUE(pm.GetFocus()) << c.what;
    EXPECT_EQ(pm.GetFocus()->GetName(), c.focused) << c.what;
    EXPECT_TRUE(pm.IsFocusCueShown()) << c.what;
    duitest::KeyClick(h, c.choose);
    ASSERT_TRUE(duitest::RunUntil([&] { return Choices() == before + 1; })) << c.what;
    EXPECT_EQ(chosenName, c.focused) << c.what;
    EXPECT_TRUE(duitest::RunUntil(NoPopupLeft)) << c.what;
  }
}

TEST(MenuPlacement, StaysInsideTheWorkArea) {
  const RECT work{0, 0, 1000, 700};
  const SIZE size{100, 120};
  struct Case {
    POINT pt;
    POINT at;
  };
  const Case cases[] = {
      {{10, 10}, {10, 10}},      // room both ways
      {{950, 10}, {850, 10}},    // right edge: opens to the left
      {{10, 650}, {10, 530}},    // bottom edge: opens upwards
      {{950, 650}, {850, 530}},  // corner
      {{50, 40}, {50, 40}},      // a top panel changes nothing near the top
  };
  for (const Case& c : cases) {
    const POINT at = CMenuWnd::PlaceMenu(c.pt, size, work);
    EXPECT_EQ(at.x, c.at.x) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(at.y, c.at.y) << c.pt.x << "," << c.pt.y;
  }
  // A work area smaller than the menu keeps it at the top-left rather than off-screen.
  const POINT at = CMenuWnd::PlaceMenu({20, 20}, {300, 300}, RECT{0, 0, 200, 200});
  EXPECT_EQ(at.x, 0);
  EXPECT_EQ(at.y, 0);
}

}  // namespace
