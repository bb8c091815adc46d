// The main window from the keyboard: a click on a tree row, F6 between the navigation, the page
// and the header, and where the keys go when the button that had them goes.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Task/FFMpegFuncMsg.h"
#include "duilib/TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITreeView.h"
#include "pages/MainWnd.h"
#include "pages/MainWndRules.h"
#include "pages/MainWndTestHost.h"
#include "pages/PageTaskCenter.h"
#include "pages/PagesControls.h"
#include "pages/PagesGuiSupport.h"
#include "support/LoopUntil.h"
#include "support/TempFolder.h"
#include "ui/PageRegistry.h"

namespace {

using namespace DuiLib;

class MainWndKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::UseMainWndSkins();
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

  // Presses Return on the page's control, framed as the keys reach it, and waits for the keys
  // to settle somewhere.
  void PressOn(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    Pm().UpdateLayout();
    control->SetFocus();
    Pm().Navigator().SetCue(true);
    Key(Qt::Key_Return);
    testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
  }
  // 删除 on the middle of three rows, then on the last, then on the only one: the keys go to
  // the next row, then the previous, then out of the emptied list.
  void DeleteRowsFromTheKeys(CListUI* list) {
    const struct {
      int row;       // the row whose 删除 is pressed
      int expected;  // the row that then has the keys; -1 for none left
    } deletions[] = {{1, 1}, {1, 0}, {0, -1}};
    for (const auto& d : deletions) {
      PressOn(Pm().FindSubControlByName(list->GetItemAt(d.row), L"btn_delete"));
      EXPECT_EQ(FocusedRow(list), d.expected) << d.row;
      EXPECT_TRUE(Pm().Navigator().IsCueShown());
    }
    EXPECT_EQ(list->GetCount(), 0);
  }
  // The row of the list that holds the keys; -1 when they are outside its rows.
  int FocusedRow(CListUI* list) {
    for (CControlUI* c = Pm().GetFocus(); c; c = c->GetParent()) {
      if (c->GetParent() && c->GetParent()->GetParent() == list) return list->GetItemIndex(c);
    }
    return -1;
  }

  // Runs `check` on 在线客服 and on 手机版, each shown with its panel hidden.
  void ForEachQrButton(const std::function<void(CControlUI* button, CControlUI* panel)>& check) {
    const struct {
      const wchar_t* button;
      const wchar_t* panel;
    } pairs[] = {{L"btn_online_service", L"ver_show_service_qrcode"},
                 {L"btn_phone_clietn_download", L"ver_show_qrcode"}};
    for (const auto& pair : pairs) {
      SCOPED_TRACE(QString::fromWCharArray(pair.button).toStdString());
      CControlUI* button = Find(pair.button);
      CControlUI* panel = Find(pair.panel);
      ASSERT_TRUE(button && panel && button->IsVisible());
      ASSERT_FALSE(panel->IsVisible());
      Pm().UpdateLayout();
      check(button, panel);
    }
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
  EXPECT_TRUE(Pm().Navigator().IsCueShown());
}

// From the navigation F6 reaches the page in one press, then the header, then the navigation
// again on the row of the page shown, whichever row the keys walked to; shift+F6 goes the other
// way. The other regions are entered framed, on the control they had last.
TEST_F(MainWndKeysTest, F6GoesFromTheNavigationToThePageAndTheHeader) {
  ASSERT_TRUE(wnd->SelectTool(1));
  Pm().SetFocus(nullptr);
  wnd->GetHWND()->setFocus();
  Key(Qt::Key_Tab);
  ASSERT_EQ(Where(), L"tree_tool");
  Key(Qt::Key_Down);
  CControlUI* shown = wnd->FindToolNode(1);
  ASSERT_NE(Pm().GetFocus(), shown) << "the keys walked on from the page's row";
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
    EXPECT_TRUE(Pm().Navigator().IsCueShown() || Pm().GetFocus()->GetInterface(L"RichEdit") ||
                Pm().GetFocus()->GetInterface(L"Edit"));
  }
  EXPECT_EQ(Pm().GetFocus(), shown);
  // A page shown another way (‹ 返回, 任务列表 in the header): its row, when F6 comes back.
  ASSERT_TRUE(wnd->SelectTool(2));
  Key(Qt::Key_F6, Qt::ShiftModifier);
  Key(Qt::Key_F6);
  EXPECT_EQ(Pm().GetFocus(), wnd->FindToolNode(2));
  ASSERT_TRUE(wnd->SelectTool(1));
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

// F6 walks the same cycle from wherever the keys start: navigation, page, header and round
// again, shift+F6 the other way; from no control it begins at the navigation. The starts:
// nothing, a tool, the navigation's buttons below the tools, the header's first and last
// buttons, a page's 开始转换, its last control and its text (a native field), and a QR panel
// opened by keys.
TEST_F(MainWndKeysTest, F6WalksTheSameCycleFromEveryStart) {
  const auto region = [&]() -> std::wstring {
    for (CControlUI* c = Pm().GetFocus(); c; c = c->GetParent()) {
      const std::wstring name = c->GetName().GetData();
      if (name == L"ver_navigate" || name == L"tab_body" || name == L"hor_title") return name;
    }
    return L"(none)";
  };
  const std::wstring nav = L"ver_navigate", body = L"tab_body", header = L"hor_title";
  const std::vector<std::wstring> fromNav{body, header, nav, body, nav};
  const std::vector<std::wstring> fromBody{header, nav, body, header, body};
  const std::vector<std::wstring> fromHeader{nav, body, header, nav, header};
  const struct {
    const char* what;
    int tool;
    const wchar_t* start;  // a control of the page, else of the window; null: none
    bool openQrPanel;
    const std::vector<std::wstring>& cycle;  // after each F6, then after one shift+F6
  } cases[] = {
      {"nothing", 1, nullptr, false, fromHeader},
      {"a tool", 1, L"tree_tool", false, fromNav},
      {"在线客服", 1, L"btn_online_service", false, fromNav},
      {"手机版 with its panel open", 1, L"btn_phone_clietn_download", true, fromNav},
      {"登录 / 注册", 1, L"btn_user_login", false, fromHeader},
      {"✕", 1, L"btn_close", false, fromHeader},
      {"开始转换", 1, L"btn_start_convert", false, fromBody},
      {"the page's last control", 8, L"btn_copy_dest_text", false, fromBody},
      {"the page's text", 8, L"richedit_src_text", false, fromBody},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(wnd->SelectTool(static_cast<unsigned>(c.tool)));
    Pm().UpdateLayout();
    CControlUI* start = nullptr;
    if (c.start && std::wstring(c.start) == L"tree_tool") {
      start = wnd->FindToolNode(c.tool);
    } else if (c.start) {
      start = Pm().FindSubControlByName(wnd->GetPageOfTool(c.tool), c.start);
      if (!start) start = Find(c.start);
      ASSERT_NE(start, nullptr);
    }
    if (start) {
      start->SetFocus();
    } else {
      Pm().SetFocus(nullptr);
      wnd->GetHWND()->setFocus();
    }
    ASSERT_EQ(Pm().GetFocus(), start);
    if (c.openQrPanel) Key(Qt::Key_Return);
    for (size_t i = 0; i < c.cycle.size(); ++i) {
      Key(Qt::Key_F6, i + 1 < c.cycle.size() ? Qt::NoModifier : Qt::ShiftModifier);
      EXPECT_EQ(region(), c.cycle[i]) << "F6 number " << i + 1;
    }
  }
}

// ‹ 返回 hides itself: the keys go to the page it led back to. A login replaces the login
// button by the user's, a logout the other way round: the keys go to the one shown.
TEST_F(MainWndKeysTest, TheKeysFollowThePageShownAndTheUserButton) {
  ASSERT_TRUE(wnd->SelectTool(1));
  host.holdsVideo = true;
  ASSERT_TRUE(wnd->SelectTool(4));
  ASSERT_TRUE(Find(L"btn_return1")->IsVisible());
  Find(L"btn_return1")->SetFocus();
  Pm().Navigator().SetCue(true);
  Key(Qt::Key_Return);
  ASSERT_FALSE(Find(L"btn_return1")->IsVisible());
  testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
  EXPECT_EQ(Where(), L"tab_body");
  EXPECT_TRUE(Pm().Navigator().IsCueShown());
  EXPECT_EQ(wnd->GetCurrentTool(), 1);

  Find(L"btn_user_login")->SetFocus();
  host.hasUser = true;
  host.user.wechatName = "小明";
  wnd->OnUserLogin();
  testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
  EXPECT_EQ(Pm().GetFocus(), Find(L"btn_user_center"));
  // And back at a logout, the button coming before it in the header all the same.
  wnd->OnUserLogout(1);
  testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
  EXPECT_EQ(Pm().GetFocus(), Find(L"btn_user_login"));
}

// ‹ 返回 shows the page before by another way than the navigation (which the dubbing tool hides):
// F6 from the page it led back to, either way round, enters the navigation on that page's row,
// wherever the keys stood in it last (a row walked to, the buttons below the rows).
TEST_F(MainWndKeysTest, F6AfterReturnEntersTheNavigationOnThePageShown) {
  // Each puts the keys on the navigation's last place and gives it.
  const struct {
    const char* what;
    std::function<CControlUI*()> place;
  } places[] = {
      {"a row walked to",
       [&]() -> CControlUI* {
         Pm().Navigator().FocusRegion(Find(L"ver_navigate"));
         CControlUI* entered = Pm().GetFocus();
         Key(Qt::Key_Down);
         return Pm().GetFocus() != entered ? Pm().GetFocus() : nullptr;
       }},
      {"在线客服",
       [&] {
         Find(L"btn_online_service")->SetFocus();
         return Pm().GetFocus();
       }},
      {"手机版",
       [&] {
         Find(L"btn_phone_clietn_download")->SetFocus();
         return Pm().GetFocus();
       }},
  };
  for (const auto& place : places) {
    for (const Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::ShiftModifier}) {
      SCOPED_TRACE(std::string(place.what) + (mods ? " by shift+F6" : " by F6"));
      host.holdsVideo = false;
      ASSERT_TRUE(wnd->SelectTool(1));
      Pm().UpdateLayout();
      Pm().Navigator().SetCue(true);
      CControlUI* last = place.place();
      ASSERT_TRUE(last && last->IsVisible());
      bool inNavigation = false;
      for (CControlUI* c = last; c; c = c->GetParent()) inNavigation |= c == Find(L"ver_navigate");
      ASSERT_TRUE(inNavigation);
      host.holdsVideo = true;
      ASSERT_TRUE(wnd->SelectTool(4));
      CControlUI* back = Find(L"btn_return1");
      ASSERT_TRUE(back->IsVisible());
      back->SetFocus();
      Key(Qt::Key_Return);
      testing_support::LoopUntil([&] { return Pm().GetFocus() != nullptr; }, 2000, 5);
      ASSERT_EQ(wnd->GetCurrentTool(), 1);
      ASSERT_EQ(Where(), L"tab_body");
      // Forward through the header, or straight back.
      Key(Qt::Key_F6, mods);
      if (!mods) Key(Qt::Key_F6);
      EXPECT_EQ(Pm().GetFocus(), wnd->FindToolNode(1));
      EXPECT_TRUE(Pm().Navigator().IsCueShown());
    }
  }
}

// 在线客服 and 手机版 open their QR panels for the keys too: Return or space shows the panel and
// hides it again; Escape hides it, and so does Tab on to the next button.
TEST_F(MainWndKeysTest, TheQrPanelsOpenAndCloseFromTheKeys) {
  const struct {
    Qt::Key key;
    bool shown;  // the panel afterwards
  } presses[] = {{Qt::Key_Return, true}, {Qt::Key_Return, false}, {Qt::Key_Space, true},
                 {Qt::Key_Space, false}, {Qt::Key_Return, true},  {Qt::Key_Escape, false},
                 {Qt::Key_Space, true},  {Qt::Key_Tab, false}};
  ForEachQrButton([&](CControlUI* button, CControlUI* panel) {
    button->SetFocus();
    Pm().Navigator().SetCue(true);
    for (const auto& press : presses) {
      Key(press.key);
      EXPECT_EQ(panel->IsVisible(), press.shown) << press.key;
      if (press.shown) {
        // Beside its button, as the pointer shows it.
        EXPECT_EQ(panel->GetPos().left, button->GetPos().right) << press.key;
      }
    }
    EXPECT_NE(Pm().GetFocus(), button) << "Tab went on";
  });
}

// A touchpad tap is a press and release of the first button, with the pointer's entering just
// before it when the pointer came to the button for it. The pointer opens the panel as it
// enters; the tap that came with it leaves it open, and each tap after it toggles the panel as
// Return does.
TEST_F(MainWndKeysTest, ATapOnAQrButtonTogglesItsPanel) {
  enum Action { kEnter, kTap };
  const struct {
    Action action;
    bool shown;  // the panel afterwards
  } steps[] = {{kEnter, true}, {kTap, true},  {kTap, false},
               {kTap, true},   {kTap, false}, {kTap, true}};
  ForEachQrButton([&](CControlUI* button, CControlUI* panel) {
    const QPoint at = duitest::CenterOf(button);
    int number = 0;
    for (const auto& step : steps) {
      ++number;
      if (step.action == kEnter) {
        duitest::MoveTo(wnd->GetHWND(), at.x(), at.y());
      } else {
        duitest::Press(wnd->GetHWND(), at.x(), at.y());
        duitest::Release(wnd->GetHWND(), at.x(), at.y());
      }
      EXPECT_EQ(panel->IsVisible(), step.shown) << "step " << number;
    }
    // The keys' Escape closes what the taps left open.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(panel->IsVisible());
  });
}

// On each conversion page: the files of the centre button and those of the button at the top
// right alike bring the keys to the first row they added; a deleted row hands them to the next
// row, else the previous, and the last one to the centre button shown in the list's place.
TEST_F(MainWndKeysTest, ConversionListsKeepTheKeysOnTheirRows) {
  const struct {
    int tool;
    const char* ext;
  } pages[] = {{1, ".mp3"}, {2, ".mp4"}, {3, ".mp4"}};
  testing_support::TempFolder files;
  pagestest::ScriptedDialogs dialogs;
  pagestest::RecordingShell shell;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.tool);
    std::vector<std::wstring> paths;
    for (const char* name : {"a", "b", "c"}) {
      const std::filesystem::path path = files.path() / (std::to_string(p.tool) + name + p.ext);
      std::ofstream(path) << "data";
      paths.push_back(path.wstring());
    }
    ASSERT_TRUE(wnd->SelectTool(static_cast<unsigned>(p.tool)));
    CControlUI* page = wnd->GetPageOfTool(p.tool);
    const auto inPage = [&](const wchar_t* name) { return Pm().FindSubControlByName(page, name); };
    auto* list = static_cast<CListUI*>(inPage(L"list_file"));
    ASSERT_NE(list, nullptr);
    dialogs.openPaths = {paths[0], paths[1]};
    PressOn(inPage(L"btn_select_file"));
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(FocusedRow(list), 0);
    dialogs.openPaths = {paths[2]};
    PressOn(inPage(L"btn_select_file_1"));
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(FocusedRow(list), 2);
    EXPECT_TRUE(Pm().Navigator().IsCueShown());

    DeleteRowsFromTheKeys(list);
    EXPECT_EQ(Pm().GetFocus(), inPage(L"btn_select_file"));
    // 清空列表 stays where it is, above the emptied list: it keeps the keys.
    dialogs.openPaths = {paths[0], paths[1]};
    PressOn(inPage(L"btn_select_file"));
    ASSERT_EQ(list->GetCount(), 2);
    PressOn(inPage(L"btn_clear_list"));
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(Pm().GetFocus(), inPage(L"btn_clear_list"));
  }
}

// The task list: a deleted row hands the keys to the next row, else the previous, and the last
// one to the first of the type filters above the list.
TEST_F(MainWndKeysTest, TheTaskListKeepsTheKeysOnItsRows) {
  pagestest::RecordingShell shell;
  ASSERT_TRUE(wnd->SelectTool(MainWndRules::kTaskCenterTool));
  auto* center = dynamic_cast<CPageTaskCenter*>(wnd->GetPageOfTool(MainWndRules::kTaskCenterTool));
  ASSERT_NE(center, nullptr);
  for (const char* name : {"/media/1.mp3", "/media/2.mp3", "/media/3.mp3"}) {
    const int64_t key =
        center->AddTaskItem("{}", 1, 22, std::string(R"({"input":")") + name + R"("})", "1");
    // Failed rows: a running row has no 删除.
    const auto task = center->GetModel().GetTask(key);
    ASSERT_TRUE(task);
    if (!task->IsRunning()) continue;
    auto msg = std::make_shared<FFMpegFuncMsg>();
    msg->taskId = static_cast<int32_t>(task->_taskId);
    msg->isResult = msg->isTaskFinish = true;
    msg->isSuccess = false;
    center->OnTaskResult(msg);
  }
  auto* list = static_cast<CListUI*>(Pm().FindSubControlByName(center, L"list_file"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 3);
  DeleteRowsFromTheKeys(list);
  EXPECT_EQ(Pm().GetFocus(), Pm().FindSubControlByName(center, L"opt_all_type"));
}

}  // namespace
