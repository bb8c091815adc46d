// Where the keys go when the control holding them goes, where a click on a group's item puts
// them, and F6 between the regions of a window.
#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITreeView.h"

using namespace DuiLib;
using duitest::TestWindow;

namespace {

std::wstring FocusName(TestWindow& w) {
  CControlUI* focus = w.pm.GetFocus();
  return focus ? std::wstring(focus->GetName()) : L"(none)";
}

// Waits for the hand-over queued on the loop; "(none)" when nothing took the keys.
std::wstring FocusAfterChange(TestWindow& w) {
  testing_support::LoopUntil([&] { return w.pm.GetFocus() != nullptr; }, 2000, 5);
  return FocusName(w);
}

void Activate(TestWindow& w) {
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
}

// A page as the conversion pages build theirs: a list of rows with their own buttons, the
// list swapped for an empty page with its add button once the last row goes, a floating hint
// with its ✕ just above a button, a login button that a user button replaces.
const wchar_t* kPageXml =
    LR"(<Window size="500,420"><VerticalLayout name="page">
  <HorizontalLayout height="30">
    <Button name="login" text="login" width="80"/>
    <Button name="user" text="user" width="80" visible="false"/>
    <Button name="feedback" text="feedback" width="80"/>
  </HorizontalLayout>
  <TabLayout name="workspace" height="200">
    <VerticalLayout><Button name="add_first" height="30" text="add"/></VerticalLayout>
    <VerticalLayout>
      <Button name="add_more" height="30" text="add more"/>
      <List name="list" height="160"/>
    </VerticalLayout>
  </TabLayout>
  <Control height="60"/>
  <Button name="listen" height="30" text="listen"/>
  <Button name="start" height="30" text="start"/>
  <HorizontalLayout name="hint" float="true" pos="10,270,200,296" visible="false">
    <Label text="try it" width="100"/>
    <Button name="hint_close" text="x" width="22"/>
  </HorizontalLayout>
</VerticalLayout></Window>)";

CControlUI* AddRow(TestWindow& w, CListUI* list, int n) {
  CDialogBuilder builder;
  const std::wstring name = std::to_wstring(n);
  const std::wstring xml =
      L"<ListContainerElement height=\"30\"><Label text=\"row\"/>"
      L"<Button name=\"play_" +
      name + L"\" width=\"40\"/><Button name=\"delete_" + name +
      L"\" width=\"40\"/></ListContainerElement>";
  CControlUI* row = builder.Create(xml.c_str(), nullptr, nullptr, &w.pm);
  list->Add(row);
  return row;
}

// The page opened with rows 1 to 3 listed; the list.
CListUI* OpenPageWithRows(TestWindow& w) {
  EXPECT_TRUE(w.Open(500, 420));
  Activate(w);
  auto* list = w.Find<CListUI>(L"list");
  for (int n = 1; n <= 3; ++n) AddRow(w, list, n);
  w.Find<CTabLayoutUI>(L"workspace")->SelectItem(1);
  w.pm.UpdateLayout();
  return list;
}

// Each case starts with rows 1 to 3 listed and the keys, framed, on one control; the action
// takes that control (or its box) away.
TEST(FocusHandOver, TheKeysGoToTheNearestControlThatCanTakeThem) {
  const struct Case {
    const char* what;
    const wchar_t* focused;
    std::function<void(TestWindow&, CListUI*)> action;
    const wchar_t* expected;
  } cases[] = {
      {"a middle row deleted: the next row", L"delete_2",
       [](TestWindow&, CListUI* list) { list->RemoveAt(1); }, L"play_3"},
      {"the first row deleted: the next row", L"play_1",
       [](TestWindow&, CListUI* list) { list->RemoveAt(0); }, L"play_2"},
      {"the last row deleted: the previous row", L"delete_3",
       [](TestWindow&, CListUI* list) { list->RemoveAt(2); }, L"play_2"},
      {"every row deleted, the list swapped for its empty page: the page's button", L"delete_1",
       [](TestWindow& w, CListUI* list) {
         list->RemoveAll();
         w.Find<CTabLayoutUI>(L"workspace")->SelectItem(0);
       },
       L"add_first"},
      {"every row deleted, the list still shown: the control before it", L"delete_2",
       [](TestWindow&, CListUI* list) { list->RemoveAll(); }, L"add_more"},
      {"a floating hint closed by its ✕: the control it stood over", L"hint_close",
       [](TestWindow& w, CListUI*) { w.Find<CControlUI>(L"hint")->SetVisible(false); }, L"listen"},
      {"a button replaced by the one shown in its place", L"login",
       [](TestWindow& w, CListUI*) {
         w.Find<CControlUI>(L"login")->SetVisible(false);
         w.Find<CControlUI>(L"user")->SetVisible(true);
       },
       L"user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w(kPageXml);
    CListUI* list = OpenPageWithRows(w);
    w.Find<CControlUI>(L"hint")->SetVisible(true);
    w.pm.UpdateLayout();
    w.Find<CControlUI>(c.focused)->SetFocus();
    w.pm.Navigator().SetCue(true);
    ASSERT_EQ(FocusName(w), c.focused);
    c.action(w, list);
    EXPECT_EQ(FocusAfterChange(w), c.expected);
    EXPECT_TRUE(w.pm.Navigator().IsCueShown());
    w.DestroyWindow();
  }
}

// A Tab pressed before the loop ran on goes on from the control the keys were handed to, and
// code that places the keys itself meanwhile keeps them there.
TEST(FocusHandOver, ATabRightAfterGoesOnFromTheNeighbourAndAPlacedFocusStays) {
  TestWindow w(kPageXml);
  CListUI* list = OpenPageWithRows(w);
  w.Find<CControlUI>(L"delete_1")->SetFocus();
  list->RemoveAt(0);
  duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(w), L"delete_2");

  list->RemoveAt(0);
  w.Find<CControlUI>(L"start")->SetFocus();
  QApplication::processEvents();
  EXPECT_EQ(FocusName(w), L"start");
  w.DestroyWindow();
}

// A click anywhere on a tree's row gives the tree the keys at that row, so the arrows, Return
// and space act on it at once.
TEST(FocusHandOver, AClickOnATreeRowGivesTheTreeTheKeysThere) {
  TestWindow w{
      LR"(<Window size="300,300"><VerticalLayout>
  <Button name="before" height="26" text="before"/>
  <TreeView name="tree" height="200">
    <TreeNode name="node_a" text="A"/>
    <TreeNode name="group" text="G">
      <TreeNode name="node_g1" text="G1"/>
    </TreeNode>
  </TreeView>
</VerticalLayout></Window>)"};
  ASSERT_TRUE(w.Open(300, 300));
  Activate(w);
  auto* group = w.Find<CTreeNodeUI>(L"group");
  CDialogBuilder builder;
  // The tools' rows carry a label of their own, which the click lands on.
  CControlUI* label = builder.Create(L"<Label name=\"group_label\" text=\"toolbox\" width=\"90\"/>",
                                     nullptr, nullptr, &w.pm);
  group->Add(label);
  w.pm.UpdateLayout();
  duitest::ClickControl(w.GetHWND(), label);
  EXPECT_EQ(FocusName(w), L"group");
  duitest::KeyClick(w.GetHWND(), Qt::Key_Left);
  EXPECT_FALSE(group->IsExpanded());
  duitest::KeyClick(w.GetHWND(), Qt::Key_Right);
  EXPECT_TRUE(group->IsExpanded());
  w.notes.clear();
  duitest::KeyClick(w.GetHWND(), Qt::Key_Return);
  int activated = 0;
  for (const auto& n : w.notes) activated += n.type == DUI_MSGTYPE_ITEMACTIVATE;
  EXPECT_EQ(activated, 1);
  // Tab leaves the tree and comes back to it as one stop.
  duitest::KeyClick(w.GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(w), L"before");
  w.DestroyWindow();
}

// F6 and shift+F6 go round the regions in their order (not the skin's), each entered on the
// control that had the keys there last, else its first, framed; a region with nothing to
// stand on is passed over.
TEST(FocusHandOver, F6GoesRoundTheRegionsToTheirRememberedControl) {
  TestWindow w{
      LR"(<Window size="500,300"><HorizontalLayout>
  <VerticalLayout name="nav" keyregion="1" width="120">
    <Button name="nav_1" height="26" text="n1"/><Button name="nav_2" height="26" text="n2"/>
  </VerticalLayout>
  <VerticalLayout>
    <HorizontalLayout name="header" keyregion="3" height="30">
      <Button name="head_1" width="60" text="h1"/><Button name="head_2" width="60" text="h2"/>
    </HorizontalLayout>
    <VerticalLayout name="body" keyregion="2">
      <Button name="page_1" height="26" text="p1"/><Button name="page_2" height="26" text="p2"/>
    </VerticalLayout>
    <VerticalLayout name="empty" keyregion="4"><Label text="nothing" height="26"/></VerticalLayout>
  </VerticalLayout>
</HorizontalLayout></Window>)"};
  ASSERT_TRUE(w.Open(500, 300));
  Activate(w);
  w.Find<CControlUI>(L"nav_1")->SetFocus();
  duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
  ASSERT_EQ(FocusName(w), L"nav_2");
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const wchar_t* focus;
  } steps[] = {
      {Qt::Key_F6, Qt::NoModifier, L"page_1"},    {Qt::Key_Tab, Qt::NoModifier, L"page_2"},
      {Qt::Key_F6, Qt::NoModifier, L"head_1"},    {Qt::Key_F6, Qt::NoModifier, L"nav_2"},
      {Qt::Key_F6, Qt::NoModifier, L"page_2"},    {Qt::Key_F6, Qt::ShiftModifier, L"nav_2"},
      {Qt::Key_F6, Qt::ShiftModifier, L"head_1"}, {Qt::Key_F6, Qt::ShiftModifier, L"page_2"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(QString::fromWCharArray(step.focus).toStdString());
    duitest::KeyClick(w.GetHWND(), step.key, step.mods);
    EXPECT_EQ(FocusName(w), step.focus);
    EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  }
  // A remembered control that has gone since: the region's first.
  w.Find<CControlUI>(L"nav_2")->SetVisible(false);
  w.Find<CControlUI>(L"head_2")->SetFocus();
  duitest::KeyClick(w.GetHWND(), Qt::Key_F6);
  EXPECT_EQ(FocusName(w), L"nav_1");
  w.DestroyWindow();
}

// A page made of parts (a player, a time axis) is walked by F6 part by part, both ways. The
// navigation is entered on the row of the page shown, whichever row the keys walked to before
// the page was shown another way (a back button).
TEST(FocusHandOver, F6WalksAPageByItsPartsAndEntersTheNavigationOnThePageShown) {
  TestWindow w{
      LR"(<Window size="500,300"><HorizontalLayout>
  <VerticalLayout name="nav" keyregion="1" width="120">
    <TreeView name="tree" height="120">
      <TreeNode name="tool_1" text="1"/><TreeNode name="tool_2" text="2"/>
      <TreeNode name="tool_3" text="3"/>
    </TreeView>
  </VerticalLayout>
  <VerticalLayout>
    <HorizontalLayout name="header" keyregion="3" height="30">
      <Button name="back" width="60" text="back"/>
    </HorizontalLayout>
    <VerticalLayout name="body" keyregion="2">
      <VerticalLayout name="player" keyregion="2" height="60">
        <Button name="play" height="26" text="play"/><Button name="change" height="26" text="c"/>
      </VerticalLayout>
      <VerticalLayout name="axis" keyregion="2" height="60">
        <Button name="add" height="26" text="add"/>
      </VerticalLayout>
    </VerticalLayout>
  </VerticalLayout>
</HorizontalLayout></Window>)"};
  ASSERT_TRUE(w.Open(500, 300));
  Activate(w);
  auto* tree = w.Find<CTreeViewUI>(L"tree");
  tree->SelectItem(0);
  w.Find<CControlUI>(L"play")->SetFocus();
  const auto select = [&](int row) {
    return [&w, row] { w.Find<CTreeViewUI>(L"tree")->SelectItem(row); };
  };
  const struct {
    const char* what;
    std::function<void()> before;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const wchar_t* focus;
  } steps[] = {
      {"the player's next part", nullptr, Qt::Key_F6, Qt::NoModifier, L"add"},
      {"the header after the page's last part", nullptr, Qt::Key_F6, Qt::NoModifier, L"back"},
      {"the navigation on the page shown", nullptr, Qt::Key_F6, Qt::NoModifier, L"tool_1"},
      {"the page's first part", nullptr, Qt::Key_F6, Qt::NoModifier, L"play"},
      {"back from the first part to the navigation", nullptr, Qt::Key_F6, Qt::ShiftModifier,
       L"tool_1"},
      {"a walk down the navigation", nullptr, Qt::Key_Down, Qt::NoModifier, L"tool_2"},
      {"on to the third row", nullptr, Qt::Key_Down, Qt::NoModifier, L"tool_3"},
      {"into the header", nullptr, Qt::Key_F6, Qt::ShiftModifier, L"back"},
      {"the navigation on the page the back button showed", select(1), Qt::Key_F6, Qt::NoModifier,
       L"tool_2"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.before) step.before();
    duitest::KeyClick(w.GetHWND(), step.key, step.mods);
    EXPECT_EQ(FocusName(w), step.focus);
  }
  EXPECT_EQ(tree->GetCurSel(), 1);
  w.DestroyWindow();
}

}  // namespace
