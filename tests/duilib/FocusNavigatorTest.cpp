// Where the keys go after an action: a list or track hands them along its items and then to
// its anchor, a region keeps them until it shows something to take them, and a window's code
// hands them to a control in one way, framed when a key caused it.
#include "TestWindow.h"
#include "duilib/UIContainer.h"
#include "duilib/UITabLayout.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace DuiLib;
using duitest::TestWindow;

namespace navigator_test {
namespace {

std::wstring FocusName(TestWindow& w) {
  CControlUI* focus = w.pm.GetFocus();
  return focus ? std::wstring(focus->GetName()) : L"(none)";
}

// Runs the loop until what was queued on it before now has run: the hand-over, queued when
// the control with the keys went.
void RunQueued() {
  auto reached = std::make_shared<bool>(false);
  QTimer::singleShot(0, [reached] { *reached = true; });
  ASSERT_TRUE(duitest::RunUntil([&] { return *reached; }));
}

void Activate(TestWindow& w) {
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
}

// A window in two regions, as the main window: a header with its login button, and a page with
// a language button, a work area that shows a start pane, a pane of work in progress and a
// text pane, a list of rows whose anchor is its add button, and an export button after it.
const wchar_t* kWindowXml =
    LR"(<Window size="600,500"><VerticalLayout>
  <HorizontalLayout name="header" keyregion="3" height="30">
    <Button name="login" text="login" width="80"/>
  </HorizontalLayout>
  <VerticalLayout name="page" keyregion="2">
    <HorizontalLayout height="30">
      <Button name="language" text="language" width="80"/>
      <Button name="change" text="change" width="80" visible="false"/>
    </HorizontalLayout>
    <TabLayout name="workspace" height="120">
      <VerticalLayout><Button name="add_picture" height="30" text="add"/></VerticalLayout>
      <VerticalLayout><Label text="working" height="30"/></VerticalLayout>
      <VerticalLayout><Button name="text" height="30" text="text"/></VerticalLayout>
    </TabLayout>
    <Button name="add_row" height="30" text="add row"/>
    <VerticalLayout name="rows" focusanchor="add_row" height="160"/>
    <Button name="export" height="30" text="export"/>
    <HorizontalLayout name="tiles" tabgroup="true" height="30">
      <Button name="tile_1" width="60" text="1"/><Button name="tile_2" width="60" text="2"/>
    </HorizontalLayout>
  </VerticalLayout>
</VerticalLayout></Window>)";

void AddRows(TestWindow& w, int count) {
  auto* rows = w.Find<CContainerUI>(L"rows");
  for (int n = 1; n <= count; ++n) {
    CDialogBuilder builder;
    const std::wstring xml = L"<HorizontalLayout height=\"30\"><Button name=\"row_" +
                             std::to_wstring(n) + L"\" width=\"60\"/><Button name=\"delete_" +
                             std::to_wstring(n) + L"\" width=\"40\"/></HorizontalLayout>";
    rows->Add(builder.Create(xml.c_str(), nullptr, nullptr, &w.pm));
  }
  w.pm.NeedUpdate();
  w.pm.UpdateLayout();
}

// Whichever row goes, the keys stay with the list: the next row, else the previous one, else
// its add button, never the export button that follows the list.
TEST(FocusNavigator, ARowDeletedHandsTheKeysAlongTheListThenToItsAnchor) {
  const struct Case {
    const char* what;
    int rows;
    const wchar_t* focused;
    int removed;
    const wchar_t* expected;
  } cases[] = {
      {"the only row: the list's add button", 1, L"delete_1", 0, L"add_row"},
      {"the last row: the one before", 2, L"delete_2", 1, L"row_1"},
      {"the first row: the one after", 2, L"delete_1", 0, L"row_2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w(kWindowXml);
    ASSERT_TRUE(w.Open(600, 500));
    Activate(w);
    AddRows(w, c.rows);
    w.Find<CControlUI>(c.focused)->SetFocus();
    w.Find<CContainerUI>(L"rows")->RemoveAt(c.removed);
    EXPECT_TRUE(duitest::RunUntilFocusOn(w.pm, c.expected)) << FocusName(w);
    w.DestroyWindow();
  }
}

// A control hidden with nothing left in its region to take the keys: they wait there, and the
// window's code may then hand them to the control it shows.
TEST(FocusNavigator, TheKeysNeverLeaveTheirRegionForAnother) {
  TestWindow w(kWindowXml);
  ASSERT_TRUE(w.Open(600, 500));
  Activate(w);
  for (const wchar_t* name : {L"language", L"add_row", L"export", L"tiles", L"workspace"}) {
    w.Find<CControlUI>(name)->SetVisible(false);
  }
  CControlUI* change = w.Find<CControlUI>(L"change");
  change->SetVisible(true);
  w.pm.UpdateLayout();
  change->SetFocus();
  change->SetVisible(false);
  RunQueued();
  EXPECT_EQ(FocusName(w), L"(none)");
  change->SetVisible(true);
  EXPECT_TRUE(w.pm.Navigator().HandKeysTo(change, false));
  EXPECT_EQ(FocusName(w), L"change");
  w.DestroyWindow();
}

// The one way code gives the keys: the frame shows when a key caused it and stays where a
// keyboard user had it; an item of a group becomes the group's current one.
TEST(FocusNavigator, HandingTheKeysFramesThemWhenAKeyCausedIt) {
  const struct Case {
    const char* what;
    bool framedBefore;
    bool fromKeyboard;
    bool framed;
  } cases[] = {
      {"a click: no frame", false, false, false},
      {"a key: framed", false, true, true},
      {"after the keyboard, by the code's own timing: still framed", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w(kWindowXml);
    ASSERT_TRUE(w.Open(600, 500));
    Activate(w);
    w.Find<CControlUI>(L"login")->SetFocus();
    w.pm.Navigator().SetCue(c.framedBefore);
    ASSERT_TRUE(w.pm.Navigator().HandKeysTo(w.Find<CControlUI>(L"tile_2"), c.fromKeyboard));
    EXPECT_EQ(FocusName(w), L"tile_2");
    EXPECT_EQ(w.pm.Navigator().IsCueShown(), c.framed);
    EXPECT_EQ(w.Find<CControlUI>(L"tiles")->GetTabGroupItem(), 1);
    w.DestroyWindow();
  }
}

// A page at work holds the keys itself: nothing in it stands ready for the next Return, no frame
// points at the whole page, and when the work ends the keys go to the first heir that shows,
// framed as they were, unless someone gave them elsewhere meanwhile. F6 never brings them back
// to the box that held them.
TEST(FocusNavigator, ABoxAtWorkHoldsTheKeysUntilItHandsThemOn) {
  const struct Case {
    const char* what;
    bool framedBefore;
    std::function<void(TestWindow&)> meanwhile;
    const wchar_t* expected;
    bool released;
    bool framed;
  } cases[] = {
      {"the first heir that shows, framed as before", true, nullptr, L"text", true, true},
      {"not framed before, not framed after", false, nullptr, L"text", true, false},
      {"an heir shown meanwhile comes first", true,
       [](TestWindow& w) { w.Find<CControlUI>(L"change")->SetVisible(true); }, L"change", true,
       true},
      {"held again by a second piece of work: framed as before the first", true,
       [](TestWindow& w) { w.pm.Navigator().HoldKeys(w.Find<CControlUI>(L"page")); }, L"text", true,
       true},
      {"a click elsewhere keeps them there", false,
       [](TestWindow& w) { w.Find<CControlUI>(L"login")->SetFocus(); }, L"login", false, false},
      {"F6 back to the page: its first stop, not the page", true,
       [](TestWindow& w) {
         w.Find<CControlUI>(L"login")->SetFocus();
         w.pm.Navigator().NextRegion(true);
       },
       L"language", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w(kWindowXml);
    ASSERT_TRUE(w.Open(600, 500));
    Activate(w);
    CFocusNavigator& keys = w.pm.Navigator();
    auto* page = w.Find<CControlUI>(L"page");
    auto* workspace = w.Find<CTabLayoutUI>(L"workspace");
    w.Find<CControlUI>(L"add_picture")->SetFocus();
    w.pm.Navigator().SetCue(c.framedBefore);
    ASSERT_TRUE(keys.HasKeysIn(page));
    ASSERT_TRUE(keys.HoldKeys(page));
    workspace->SelectItem(1);
    EXPECT_EQ(FocusName(w), L"page");
    EXPECT_FALSE(keys.IsCueDrawn());
    if (c.meanwhile) c.meanwhile(w);
    workspace->SelectItem(2);
    EXPECT_EQ(
        keys.ReleaseKeys(page, {w.Find<CControlUI>(L"change"), w.Find<CControlUI>(L"add_picture"),
                                w.Find<CControlUI>(L"text")}),
        c.released);
    EXPECT_EQ(FocusName(w), c.expected);
    EXPECT_EQ(keys.IsCueShown(), c.framed);
    w.DestroyWindow();
  }
}

// Where a click sends the keys is a question the skin answers and asking it changes nothing: a
// group's item (asked twice, the group is still entered where it was), a button that takes none,
// and a button that names the field it acts on, the one of its own page where pages share
// names; a named field not shown takes none.
TEST(FocusNavigator, WhereAClickSendsTheKeysIsAskedWithoutChangingAnything) {
  TestWindow w(
      LR"(<Window size="400,300"><VerticalLayout>
  <HorizontalLayout name="tiles" tabgroup="true" height="30">
    <Button name="tile_1" width="60" text="1"/><Button name="tile_2" width="60" text="2"/>
  </HorizontalLayout>
  <Button name="tool" clickfocus="false" height="30" text="tool"/>
  <TabLayout name="pages" height="120">
    <VerticalLayout><Edit name="text" height="30"/>
      <Button name="clear_1" clickfocus="text" height="30" text="clear"/></VerticalLayout>
    <VerticalLayout><Edit name="text" height="30"/>
      <Button name="clear_2" clickfocus="text" height="30" text="clear"/></VerticalLayout>
  </TabLayout>
</VerticalLayout></Window>)");
  ASSERT_TRUE(w.Open(400, 300));
  auto* pages = w.Find<CTabLayoutUI>(L"pages");
  pages->SelectItem(1);
  w.pm.UpdateLayout();
  CFocusNavigator& keys = w.pm.Navigator();
  CControlUI* tile = w.Find<CControlUI>(L"tile_2");
  for (int asked = 0; asked < 2; ++asked) {
    EXPECT_EQ(keys.ClickTarget(tile), tile);
    EXPECT_EQ(w.Find<CControlUI>(L"tiles")->GetTabGroupItem(), 0);
  }
  EXPECT_EQ(keys.ClickTarget(w.Find<CControlUI>(L"tool")), nullptr);
  auto* second = static_cast<CContainerUI*>(pages->GetItemAt(1));
  EXPECT_EQ(keys.ClickTarget(w.Find<CControlUI>(L"clear_2")), second->FindSubControl(L"text"));
  EXPECT_EQ(keys.ClickTarget(w.Find<CControlUI>(L"clear_1")), nullptr);
  EXPECT_EQ(w.pm.GetFocus(), nullptr);
  w.DestroyWindow();
}

}  // namespace
}  // namespace navigator_test
