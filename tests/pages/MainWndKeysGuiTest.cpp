// The main window from the keyboard: a click on a tree row, F6 between the navigation, the page
// and the header, and where the keys go when the button that had them goes.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "duilib/TestWindow.h"
#include "duilib/UIManager.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITreeView.h"
#include "pages/MainWnd.h"
#include "pages/MainWndTestHost.h"
#include "pages/PagesControls.h"
#include "support/LoopUntil.h"
#include "ui/PageRegistry.h"

namespace {

using namespace DuiLib;

class MainWndKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    PageRegistry::InstallSkinClasses();
    RegisterPagesControls();
    host.dubbingHelpDone = true;
    wnd = pagestest::OpenMainWnd(host);
    ASSERT_NE(wnd, nullptr);
    wnd->GetHWND()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wnd->GetHWND()));
  }
  void TearDown() override {
    if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
    wnd.reset();
    duitest::RunUntil([] { return false; }, 1);
    CPaintManagerUI::Term();
  }
  CPaintManagerUI& Pm() { return wnd->GetPaintManager(); }
  CControlUI* Find(const wchar_t* name) { return Pm().FindControl(name); }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    duitest::KeyClick(wnd->GetHWND(), key, mods);
  }
  // The named box the keys are in: "tree_tool", "tab_body", "hor_title" or the focus's name.
  std::wstring Where() {
    CControlUI* focus = Pm().GetFocus();
    for (CControlUI* c = focus; c; c = c->GetParent()) {
      const std::wstring name = c->GetName().GetData();
      if (name == L"tree_tool" || name == L"tab_body" || name == L"hor_title") return name;
    }
    return focus ? std::wstring(focus->GetName().GetData()) : L"(none)";
  }

  pagestest::FakeMainWndHost host;
  std::unique_ptr<MainWnd> wnd;
};

// The click lands on the row's label; the tree takes the keys on that row, so the arrows fold
// and unfold it and Return toggles it as for a row reached by the keys.
TEST_F(MainWndKeysTest, AClickOnTheToolBoxRowGivesTheTreeTheKeysThere) {
  CTreeNodeUI* group = wnd->FindToolNode(6)->GetParentNode();
  ASSERT_NE(group, nullptr);
  CControlUI* label = Pm().FindSubControlByName(group, L"tool_group_name");
  ASSERT_NE(label, nullptr);
  duitest::ClickControl(wnd->GetHWND(), label);
  ASSERT_EQ(Pm().GetFocus(), group);
  const bool expanded = group->IsExpanded();
  Key(expanded ? Qt::Key_Left : Qt::Key_Right);
  EXPECT_NE(group->IsExpanded(), expanded);
  Key(expanded ? Qt::Key_Right : Qt::Key_Left);
  EXPECT_EQ(group->IsExpanded(), expanded);
  Key(Qt::Key_Return);
  EXPECT_NE(group->IsExpanded(), expanded);
  Key(Qt::Key_Space);
  EXPECT_EQ(group->IsExpanded(), expanded);
  EXPECT_TRUE(Pm().IsFocusCueShown());
}

// From the navigation F6 reaches the page in one press, then the header, then the navigation
// again on the tool it left; shift+F6 goes the other way. Each region is entered framed, on
// the control it had last.
TEST_F(MainWndKeysTest, F6GoesFromTheNavigationToThePageAndTheHeader) {
  ASSERT_TRUE(wnd->SelectTool(1));
  Pm().SetFocus(nullptr);
  wnd->GetHWND()->setFocus();
  Key(Qt::Key_Tab);
  ASSERT_EQ(Where(), L"tree_tool");
  Key(Qt::Key_Down);
  CControlUI* tool = Pm().GetFocus();
  const struct {
    Qt::KeyboardModifiers mods;
    const wchar_t* region;
  } steps[] = {
      {Qt::NoModifier, L"tab_body"},    {Qt::NoModifier, L"hor_title"},
      {Qt::NoModifier, L"tree_tool"},   {Qt::ShiftModifier, L"hor_title"},
      {Qt::ShiftModifier, L"tab_body"}, {Qt::ShiftModifier, L"tree_tool"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(QString::fromWCharArray(step.region).toStdString());
    Key(Qt::Key_F6, step.mods);
    EXPECT_EQ(Where(), step.region);
    EXPECT_TRUE(Pm().IsFocusCueShown() || Pm().GetFocus()->GetInterface(L"RichEdit") ||
                Pm().GetFocus()->GetInterface(L"Edit"));
  }
  EXPECT_EQ(Pm().GetFocus(), tool);
  // The page is entered where its keys were last.
  Key(Qt::Key_F6);
  Key(Qt::Key_Tab);
  CControlUI* inPage = Pm().GetFocus();
  ASSERT_EQ(Where(), L"tab_body");
  Key(Qt::Key_F6);
  Key(Qt::Key_F6);
  Key(Qt::Key_F6);
  EXPECT_EQ(Pm().GetFocus(), inPage);
}

// ‹ 返回 hides itself: the keys go to the page it led back to. A login replaces the login
// button by the user's: the keys go to that.
TEST_F(MainWndKeysTest, TheKeysFollowThePageShownAndTheUserButton) {
  ASSERT_TRUE(wnd->SelectTool(1));
  host.holdsVideo = true;
  ASSERT_TRUE(wnd->SelectTool(4));
  ASSERT_TRUE(Find(L"btn_return1")->IsVisible());
  Find(L"btn_return1")->SetFocus();
  Pm().SetFocusCue(true);
  Key(Qt::Key_Return);
  ASSERT_FALSE(Find(L"btn_return1")->IsVisible());
  testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
  EXPECT_EQ(Where(), L"tab_body");
  EXPECT_TRUE(Pm().IsFocusCueShown());
  EXPECT_EQ(wnd->GetCurrentTool(), 1);

  Find(L"btn_user_login")->SetFocus();
  host.hasUser = true;
  host.user.wechatName = "小明";
  wnd->OnUserLogin();
  testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
  EXPECT_EQ(Pm().GetFocus(), Find(L"btn_user_center"));
}

}  // namespace
