/*
 * Opens the program's popup menus and checks where they stand, how they close and whom they tell
 * about a choice. Fixed menus, such as the tray menu, report a message id and the item's index to
 * a sink that MenuTest installs. A list menu is filled by its caller and notifies its owner
 * control with the id given to the item. The tests create menus with new and then find them among
 * the visible top-level windows, since closing and notifying may finish only after the event loop
 * has run.
 */
#include "ui/ListMenu.h"
#include "ui/MenuMainConfig.h"
#include "ui/MenuTrayWnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <string>
#include <utility>
#include <vector>

#include "duilib/UIButton.h"
#include "duilib/UIList.h"
#include "duilib/UIWindowHost.h"
#include "ui/SharedWndFixture.h"

using namespace DuiLib;
using shared_wnd_test::SharedWndTest;

namespace {

TEST(MenuPlacement, StaysInTheWorkAreaWhateverTheEdge) {
  const RECT work{0, 0, 1280, 760};
  // Past the right or bottom edge the menu turns to the other side of the point and is not pushed
  // back to the edge: 1250 + 96 exceeds 1280, so x becomes 1250 - 96 = 1154, where pushing would
  // give 1184. In the corner both directions turn, to 1183 and 660. A point above the area is
  // moved down to its top.
  struct Case {
    const char* what;
    POINT pt;
    POINT at;
  } cases[] = {
      {"room everywhere", {100, 100}, {100, 100}}, {"at the right edge", {1250, 100}, {1154, 100}},
      {"at the bottom", {100, 740}, {100, 641}},   {"in the corner", {1279, 759}, {1183, 660}},
      {"a panel at the top", {10, -5}, {10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT at = CMenuWnd::Place(c.pt, {96, 99}, work);
    EXPECT_EQ(at.x, c.at.x);
    EXPECT_EQ(at.y, c.at.y);
  }
  // A left panel: nothing moves left for it, the menu only keeps out of it.
  const POINT left = CMenuWnd::Place({20, 100}, {96, 99}, RECT{64, 0, 1280, 800});
  EXPECT_EQ(left.x, 64);
}

class MenuTest : public SharedWndTest {
 protected:
  void SetUp() override {
    SharedWndTest::SetUp();
    // The sink holds a pointer to this fixture, so TearDown must remove it before the fixture
    // ends.
    CMenuWnd::SetReportSink([this](uint32_t id, uintptr_t index) {
      reports.push_back({id, index});
    });
  }
  void TearDown() override {
    CMenuWnd::SetReportSink(nullptr);
    SharedWndTest::TearDown();
  }
  // Finds the menu that is open now, or gives null. A menu that has begun to close counts as gone
  // even while its window is still visible, so a following test step cannot pick up the old one.
  static CMenuWnd* OpenMenu() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible()) continue;
      auto* wnd = dynamic_cast<CMenuWnd*>(CWindowWnd::FromHWND(w));
      if (wnd && !wnd->IsClosing()) return wnd;
    }
    return nullptr;
  }
  static bool MenuGone() {
    return duitest::RunUntil([] { return OpenMenu() == nullptr; });
  }
  std::vector<std::pair<uint32_t, uintptr_t>> reports;
};

// A click must give exactly one report, with the menu's own message id and the zero-based index of
// the item. The report is there as soon as the click returns, while the closing is waited for.
TEST_F(MenuTest, FixedMenusReportTheClickedIndexAndClose) {
  struct Case {
    const char* what;
    std::function<void()> open;
    uint32_t msgId;
    int index;
  } cases[] = {
      {"settings", [this] { new CMenuMainConfig(main->GetHWND(), 300, 200); }, 0x1501, 0},
      {"settings, about", [this] { new CMenuMainConfig(main->GetHWND(), 300, 200); }, 0x1501, 3},
      {"tray, exit", [this] { new CMenuTrayWnd(main->GetHWND(), 300, 200); }, 0x1502, 3},
      {"tray, about", [this] { new CMenuTrayWnd(main->GetHWND(), 300, 200); }, 0x1502, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports.clear();
    c.open();
    CMenuWnd* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetTitle(), L"菜单");
    EXPECT_EQ(menu->GetWindowRect().Width(), 92);
    EXPECT_EQ(menu->GetWindowRect().Height(), 120);
    // The layout is brought up to date first, because the click is aimed at the item's position.
    menu->GetPaintManager().UpdateLayout();
    auto* list = static_cast<CListUI*>(menu->GetPaintManager().FindControl(L"menulist"));
    duitest::ClickControl(menu->GetHWND(), list->GetItemAt(c.index));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, c.msgId);
    EXPECT_EQ(reports[0].second, static_cast<uintptr_t>(c.index));
    EXPECT_TRUE(MenuGone());
  }
}

TEST_F(MenuTest, HoverColoursTheItemTextAndEscOrFocusLossCloseWithoutReport) {
  new CMenuMainConfig(main->GetHWND(), 300, 200);
  CMenuWnd* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  menu->GetPaintManager().UpdateLayout();
  auto* list = static_cast<CListUI*>(menu->GetPaintManager().FindControl(L"menulist"));
  CControlUI* item = list->GetItemAt(0);
  auto* label =
      static_cast<CLabelUI*>(menu->GetPaintManager().FindSubControlByName(item, L"lb_itemname"));
  // The item's text as painted: theme blue pixels under the mouse, none otherwise.
  const auto blueText = [&]() {
    // The label's layout rectangle is used directly as pixel positions in this picture.
    const QImage image = menu->GetHWND()->grab().toImage();
    const RECT rc = label->GetPos();
    int blue = 0;
    for (int y = rc.top; y < rc.bottom; ++y) {
      for (int x = rc.left; x < rc.right; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Blue has to be strong while red and green stay low: white fails on red, black and grey
        // fail on blue.
        if (c.blue() > 200 && c.red() < 120 && c.green() < 170) ++blue;
      }
    }
    return blue;
  };
  EXPECT_EQ(blueText(), 0);
  // The events go straight to the item, so the place of the real mouse does not matter.
  TEventUI enter;
  enter.Type = UIEVENT_MOUSEENTER;
  enter.pSender = item;
  item->Event(enter);
  // A handful of pixels is enough, since the smoothed edges of letters mix their colour with the
  // background and the exact number depends on the font.
  EXPECT_GT(blueText(), 5);
  TEventUI leave = enter;
  leave.Type = UIEVENT_MOUSELEAVE;
  item->Event(leave);
  EXPECT_EQ(blueText(), 0);

  PressKey(*menu, Qt::Key_A);
  EXPECT_FALSE(menu->IsClosing());
  PressKey(*menu, Qt::Key_Escape);
  EXPECT_TRUE(MenuGone());

  new CMenuTrayWnd(main->GetHWND(), 300, 200);
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // The message alone must close the menu; no other window has to take the focus.
  menu->SendMessage(WM_KILLFOCUS, 0, 0);
  EXPECT_TRUE(MenuGone());
  // Covers both menus above, as nothing has cleared the list since the test began.
  EXPECT_TRUE(reports.empty());
}

// The control a list menu reports to: a button in the main window that records its
// notifications.
class ListMenuTest : public MenuTest, public INotifyUI {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    owner = main->GetPaintManager().FindControl(L"owner_ctl");
    // The button is added only if the main window does not have one already, so a second one of
    // the same name never appears.
    if (!owner) {
      owner = new CButtonUI();
      owner->SetName(L"owner_ctl");
      static_cast<CContainerUI*>(main->GetPaintManager().GetRoot())->Add(owner);
    }
    main->GetPaintManager().AddNotifier(this);
  }
  void TearDown() override {
    // The window must stop notifying this object before the base class takes the fixture down.
    main->GetPaintManager().RemoveNotifier(this);
    MenuTest::TearDown();
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == L"clickmenuitem") notes.push_back({msg.wParam, msg.lParam});
  }
  // The items are given after the menu opens, or before when itemsFirst.
  CListMenu* Open(POINT& pt, bool itemsFirst = false) {
    // Each item takes 33 pixels, hence 99 for three. ShowAt takes the point by reference and
    // leaves in it the place where the menu really stands.
    auto* menu = new CListMenu(owner);
    if (!itemsFirst) menu->ShowAt(33 * 3, pt, main->GetHWND());
    menu->AddItem(L"复制", 11);
    menu->AddItem(L"删除", 12);
    menu->AddItem(L"插入停顿", 13);
    if (itemsFirst) menu->ShowAt(33 * 3, pt, main->GetHWND());
    menu->GetPaintManager().UpdateLayout();
    return menu;
  }
  CControlUI* owner = nullptr;
  std::vector<std::pair<WPARAM, LPARAM>> notes;
};

TEST_F(ListMenuTest, TheChosenIdReachesTheOwnerOnlyWhenAnItemIsChosen) {
  POINT pt{300, 200};
  CListMenu* menu = Open(pt);
  EXPECT_EQ(menu->GetWindowRect().Width(), 96);
  EXPECT_EQ(menu->GetWindowRect().Height(), 99);
  // The corners its skin gives.
  EXPECT_EQ(UIWindowHost::From(menu->GetHWND())->RoundCorner(), QSize(8, 8));
  auto* list = static_cast<CListUI*>(menu->GetPaintManager().FindControl(L"menulist"));
  ASSERT_EQ(list->GetCount(), 3);
  // All items use the same control names, so the button is looked up within one item and not in
  // the whole menu.
  CControlUI* second =
      menu->GetPaintManager().FindSubControlByName(list->GetItemAt(1), L"btn_menu");
  EXPECT_EQ(second->GetText(), L"删除");
  duitest::ClickControl(menu->GetHWND(), second);
  EXPECT_TRUE(MenuGone());
  // The notice may come after the menu has gone, so it is waited for separately.
  EXPECT_TRUE(duitest::RunUntil([this] { return !notes.empty(); }));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].first, 12u);
  EXPECT_EQ(notes[0].second, 0);

  notes.clear();
  menu = Open(pt);
  PressKey(*menu, Qt::Key_Escape);
  EXPECT_TRUE(MenuGone());
  // The condition never holds, so the event loop runs for the whole time given and a notice that
  // came late would be caught.
  duitest::RunUntil([] { return false; }, 20);
  EXPECT_TRUE(notes.empty());
}

TEST_F(ListMenuTest, ItemsGivenBeforeTheMenuOpensAreShownInTheirOrder) {
  POINT pt{300, 200};
  CListMenu* menu = Open(pt, true);
  auto* list = static_cast<CListUI*>(menu->GetPaintManager().FindControl(L"menulist"));
  ASSERT_EQ(list->GetCount(), 3) << "an empty menu holds the input until Esc";
  std::vector<std::wstring> texts;
  for (int i = 0; i < list->GetCount(); ++i)
    texts.push_back(
        menu->GetPaintManager().FindSubControlByName(list->GetItemAt(i), L"btn_menu")->GetText());
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"复制", L"删除", L"插入停顿"}));
  duitest::ClickControl(menu->GetHWND(), menu->GetPaintManager().FindSubControlByName(
                                             list->GetItemAt(2), L"btn_menu"));
  EXPECT_TRUE(MenuGone());
  EXPECT_TRUE(duitest::RunUntil([this] { return !notes.empty(); }));
  ASSERT_EQ(notes.size(), 1u);
  // The third text brings the third id, so texts and ids stay paired when the items come before
  // the window.
  EXPECT_EQ(notes[0].first, 13u);
}

TEST_F(ListMenuTest, AMenuOpenedAtTheScreenEdgeStaysOnScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (POINT corner : {POINT{area.right() - 5, area.bottom() - 5}, POINT{area.right(), 100},
                       POINT{100, area.bottom()}}) {
    // ShowAt changes the point, so it gets a copy. With a menu 96 by 99 no corner in this list
    // leaves room to the right and below, and the checks below compare the window with the
    // corrected point.
    POINT pt = corner;
    CListMenu* menu = Open(pt);
    const RECT rc = menu->GetWindowRect();
    EXPECT_EQ(rc.left, pt.x);
    EXPECT_EQ(rc.top, pt.y);
    EXPECT_TRUE(area.contains(QRect(rc.left, rc.top, rc.Width(), rc.Height())))
        << rc.left << "," << rc.top;
    PressKey(*menu, Qt::Key_Escape);
    EXPECT_TRUE(MenuGone());
  }
}

TEST_F(ListMenuTest, AnOwnerGoneWhileTheMenuIsOpenIsNotTold) {
  POINT pt{300, 200};
  CListMenu* menu = Open(pt);
  auto* list = static_cast<CListUI*>(menu->GetPaintManager().FindControl(L"menulist"));
  CControlUI* first = menu->GetPaintManager().FindSubControlByName(list->GetItemAt(0), L"btn_menu");
  // The owner leaves the main window while the menu still refers to it. The click afterwards must
  // close the menu as usual without reaching the control that was removed.
  static_cast<CContainerUI*>(main->GetPaintManager().GetRoot())->Remove(owner);
  owner = nullptr;
  duitest::ClickControl(menu->GetHWND(), first);
  EXPECT_TRUE(MenuGone());
  duitest::RunUntil([] { return false; }, 20);
  EXPECT_TRUE(notes.empty());
}

TEST_F(ListMenuTest, AMenuWhoseSkinFailsTakesNoItemsAndReportsNothing) {
  // After CreateMenu has failed the pointer is not used again; the test only looks for an open
  // menu and for notices.
  auto* menu = new CListMenu(owner);
  EXPECT_FALSE(menu->CreateMenu(main->GetHWND(), nullptr, nullptr, L"menu\\Missing.xml", 10, 10));
  duitest::RunUntil([] { return false; }, 20);
  EXPECT_EQ(OpenMenu(), nullptr);
  EXPECT_TRUE(notes.empty());
}

}  // namespace
