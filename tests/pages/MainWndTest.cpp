#include "pages/MainWnd.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "duilib/TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UICheckBox.h"
#include "duilib/UILabel.h"
#include "duilib/UIManager.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITreeView.h"
#include "pages/MainWndTestHost.h"
#include "pages/PagesControls.h"
#include "platform/FsPath.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"
#include "ui/PageBody.h"
#include "ui/PageRegistry.h"

namespace {

using namespace DuiLib;

using FakeHost = pagestest::FakeMainWndHost;

class MainWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pagestest::UseMainWndSkins();
    wnd = pagestest::OpenMainWnd(host);
    ASSERT_NE(wnd, nullptr);
    tab = static_cast<CTabLayoutUI*>(Find(L"tab_body"));
    ASSERT_NE(tab, nullptr);
  }
  void TearDown() override {
    if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
    wnd.reset();
    duitest::RunUntil([] { return false; }, 1);
    CPaintManagerUI::Term();
  }
  CControlUI* Find(const wchar_t* name) { return wnd->GetPaintManager().FindControl(name); }
  void Click(const wchar_t* name) {
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = Find(name);
    ASSERT_NE(msg.pSender, nullptr) << "no control";
    wnd->Notify(msg);
  }
  std::wstring Title() { return Find(L"lbl_title")->GetText().GetData(); }

  FakeHost host;
  std::unique_ptr<MainWnd> wnd;
  CTabLayoutUI* tab = nullptr;
};

TEST_F(MainWndTest, StartMakesTheBackgroundRequestsAndShowsTheFirstTool) {
  for (const char* call :
       {"GetAnchorList", "GetAudioEffectList", "GetAlertAdv", "GetSideAdv", "CheckUpdate"}) {
    EXPECT_TRUE(host.Called(call)) << call;
  }
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_EQ(Title(), L"智能配音");
  // Every tool has its node: six at the top, four in the tool box.
  for (int tool = 0; tool < 10; ++tool) EXPECT_NE(wnd->FindToolNode(tool), nullptr) << tool;
  EXPECT_EQ(wnd->FindToolNode(4)->GetIndex(), 2);  // right under the text-to-speech tool
  // A page this build lacks shows a plain notice rather than an empty tab.
  auto* notice = static_cast<CLabelUI*>(
      wnd->GetPaintManager().FindSubControlByName(wnd->GetPageOfTool(4), L"lbl_page_missing"));
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(std::wstring(notice->GetText().GetData()).find(L"视频配音"), std::wstring::npos);
}

TEST_F(MainWndTest, SelectingToolsSwitchesTabsAndTheTitle) {
  EXPECT_FALSE(wnd->SelectTool(10));
  EXPECT_TRUE(wnd->SelectTool(4));
  EXPECT_EQ(tab->GetCurSel(), 9);
  EXPECT_EQ(Title(), L"视频配音");
  EXPECT_TRUE(wnd->SelectTool(5));
  EXPECT_EQ(tab->GetCurSel(), 4);
  EXPECT_EQ(Title(), L"任务列表");
  EXPECT_TRUE(wnd->SelectTool(9));
  EXPECT_EQ(tab->GetCurSel(), 8);
}

// Only the shown page and the task list are built with the window. Every other page is built
// the first time something needs it, in its own place in the tabs, and then works as if it had
// been there from the start.
TEST_F(MainWndTest, PagesAreBuiltWhenFirstNeededInTheirPlace) {
  RegisterPagesControls();
  FakeHost otherHost;
  MainWnd other(otherHost);
  ASSERT_TRUE(other.Create(nullptr, 0, 0));
  // The pages the skin was built with stay the ones the window builds later.
  for (int tool : {1, 2, 3, 5, 6, 7, 8, 9}) PageRegistry::Register(tool, nullptr);
  auto* tabs = static_cast<CTabLayoutUI*>(other.GetPaintManager().FindControl(L"tab_body"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_NE(other.GetBuiltPageItem(0), nullptr);
  EXPECT_NE(other.GetPaintManager().FindControl(L"opt_all_type"), nullptr);  // the task list
  const struct {
    int tool;
    const wchar_t* control;  // one of the page's own controls
  } pages[] = {{1, L"btn_start_convert"},  {2, L"btn_start_convert"},  {3, L"btn_start_convert"},
               {6, L"richedit_src_text"},  {7, L"btn_text_translate"}, {8, L"btn_text_translate"},
               {9, L"btn_text_translate"}, {4, L"lbl_page_missing"}};
  for (const auto& p : pages) {
    EXPECT_EQ(other.GetBuiltPageItem(MainWndRules::TabItemOfTool(p.tool)), nullptr) << p.tool;
  }

  // Reached without being shown, as a hand-over reaches it: built hidden, the shown page stays.
  CControlUI* ocr = other.GetPageOfTool(6);
  ASSERT_NE(ocr, nullptr);
  EXPECT_FALSE(ocr->IsVisible());
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_EQ(other.GetPageOfTool(6), ocr);
  EXPECT_EQ(tabs->GetItemAt(MainWndRules::TabItemOfTool(6)), ocr);

  for (const auto& p : pages) {
    ASSERT_TRUE(other.SelectTool(static_cast<unsigned>(p.tool))) << p.tool;
    const int item = MainWndRules::TabItemOfTool(p.tool);
    CControlUI* page = tabs->GetItemAt(item);
    EXPECT_EQ(tabs->GetCurSel(), item) << p.tool;
    EXPECT_EQ(other.GetBuiltPageItem(item), page) << p.tool;
    EXPECT_TRUE(page->IsVisible()) << p.tool;
    EXPECT_NE(other.GetPaintManager().FindSubControlByName(page, p.control), nullptr) << p.tool;
    if (auto* body = dynamic_cast<CPageBody*>(page)) {
      EXPECT_EQ(body->GetPageKind(), p.tool);
    }
  }
  EXPECT_EQ(tabs->GetCount(), 10);
  EXPECT_EQ(other.GetPageOfTool(6), ocr);
  other.DestroyWindow();
}

TEST_F(MainWndTest, ReturnLeadsBackPastDubbingAndAfterReselecting) {
  host.dubbingHelpDone = true;
  ASSERT_TRUE(wnd->SelectTool(4));
  Click(L"btn_return1");
  EXPECT_EQ(wnd->GetCurrentTool(), 0);
  EXPECT_EQ(tab->GetCurSel(), 0);
  ASSERT_TRUE(wnd->SelectTool(1));
  ASSERT_TRUE(wnd->SelectTool(4));
  Click(L"btn_return1");
  EXPECT_EQ(wnd->GetCurrentTool(), 1);

  ASSERT_TRUE(wnd->SelectTool(2));
  ASSERT_TRUE(wnd->SelectTool(2));  // the tool already shown
  EXPECT_EQ(wnd->GetPreviousTool(), 1);
  Click(L"btn_return1");
  EXPECT_EQ(wnd->GetCurrentTool(), 1);
}

TEST_F(MainWndTest, DubbingWithAVideoHidesTheNavigation) {
  host.dubbingHelpDone = true;
  host.holdsVideo = true;
  ASSERT_TRUE(wnd->SelectTool(4));
  EXPECT_FALSE(Find(L"ver_navigate")->IsVisible());
  EXPECT_TRUE(Find(L"btn_return1")->IsVisible());
  ASSERT_TRUE(wnd->SelectTool(0));
  EXPECT_TRUE(Find(L"ver_navigate")->IsVisible());
  EXPECT_FALSE(Find(L"btn_return1")->IsVisible());
}

// Back from the dubbing page with a video (the tree was hidden meanwhile), the tree marks the
// tool shown and no longer the dubbing tool.
TEST_F(MainWndTest, TheTreeMarksTheToolShownAfterReturningFromDubbing) {
  host.dubbingHelpDone = true;
  host.holdsVideo = true;
  ASSERT_TRUE(wnd->SelectTool(4));
  Click(L"btn_return1");
  ASSERT_EQ(tab->GetCurSel(), 0);
  ASSERT_TRUE(Find(L"ver_navigate")->IsVisible());
  for (int tool : {0, 4}) {
    CTreeNodeUI* node = wnd->FindToolNode(tool);
    auto* name =
        static_cast<CLabelUI*>(wnd->GetPaintManager().FindSubControlByName(node, L"lbl_tool_name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(node->IsSelected(), tool == 0) << tool;
    EXPECT_EQ(std::wstring(name->GetTextColorName()),
              tool == 0 ? L"THEME_COLOR_01" : L"NEUTRAL_COLOR_02")
        << tool;
  }
}

// The 工具箱 arrow folds and unfolds its group, and always points the way the group is.
TEST_F(MainWndTest, TheToolBoxArrowFoldsItsGroup) {
  CTreeNodeUI* group = wnd->FindToolNode(6)->GetParentNode();
  ASSERT_NE(group, nullptr);
  CCheckBoxUI* arrow = group->GetFolderButton();
  ASSERT_TRUE(group->IsExpanded());
  for (bool folded : {true, false, true}) {
    duitest::ClickControl(wnd->GetHWND(), arrow);
    EXPECT_EQ(group->IsExpanded(), !folded);
    EXPECT_EQ(arrow->IsSelected(), folded);
    EXPECT_EQ(wnd->FindToolNode(9)->IsVisible(), !folded);
  }
  // Choosing a tool of the group unfolds it, the arrow with it.
  ASSERT_TRUE(wnd->SelectTool(8));
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_FALSE(arrow->IsSelected());
}

// The navigation is one Tab stop, entered on the tool shown; Up and Down walk it without
// opening anything, Return opens the focused tool's page and the keys stay on it, Left and
// Right fold and unfold 工具箱.
TEST_F(MainWndTest, TheNavigationIsOneTabStopWalkedWithTheKeys) {
  host.dubbingHelpDone = true;
  wnd->GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(wnd->GetHWND()));
  CPaintManagerUI& pm = wnd->GetPaintManager();
  const auto focusedTool = [&]() -> int {
    CControlUI* focus = pm.GetFocus();
    if (!focus || !focus->GetInterface(L"TreeNode")) return -1;
    if (focus == wnd->FindToolNode(6)->GetParentNode()) return 100;
    for (int tool = 0; tool < 10; ++tool) {
      if (wnd->FindToolNode(tool) == focus) return tool;
    }
    return -2;
  };
  const auto key = [&](Qt::Key k) {
    duitest::KeyClick(wnd->GetHWND(), k);
    return focusedTool();
  };
  // The navigation is the window's first stop and comes back from the stop after it.
  pm.SetFocus(nullptr);
  wnd->GetHWND()->setFocus();
  duitest::KeyClick(wnd->GetHWND(), Qt::Key_Tab);
  ASSERT_EQ(focusedTool(), 0) << "Tab did not reach the navigation";
  Find(L"btn_online_service")->SetFocus();
  duitest::KeyClick(wnd->GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(focusedTool(), 0) << "shift+Tab did not reach the navigation";
  EXPECT_TRUE(pm.Navigator().IsCueShown());
  // In the tree's order: 0, 4, 1, 2, 3, 5, then the group.
  for (int tool : {4, 1, 2, 3, 5}) EXPECT_EQ(key(Qt::Key_Down), tool);
  EXPECT_EQ(tab->GetCurSel(), 0) << "moving opened a page";
  EXPECT_EQ(key(Qt::Key_Return), 5);
  EXPECT_EQ(tab->GetCurSel(), 4);
  EXPECT_EQ(Title(), L"任务列表");
  EXPECT_TRUE(pm.Navigator().IsCueShown());

  CTreeNodeUI* group = wnd->FindToolNode(6)->GetParentNode();
  EXPECT_EQ(key(Qt::Key_Down), 100);
  EXPECT_EQ(key(Qt::Key_Left), 100);
  EXPECT_FALSE(group->IsExpanded());
  EXPECT_TRUE(group->GetFolderButton()->IsSelected());
  EXPECT_EQ(key(Qt::Key_Down), 100);
  EXPECT_EQ(key(Qt::Key_Right), 100);
  EXPECT_TRUE(group->IsExpanded());
  EXPECT_FALSE(group->GetFolderButton()->IsSelected());
  EXPECT_EQ(key(Qt::Key_Down), 6);
  EXPECT_EQ(key(Qt::Key_Space), 6);
  EXPECT_EQ(tab->GetCurSel(), 5);
  // Tab leaves the navigation in one step and shift+Tab comes back on the tool shown.
  duitest::KeyClick(wnd->GetHWND(), Qt::Key_Tab);
  EXPECT_LT(focusedTool(), 0);
  duitest::KeyClick(wnd->GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focusedTool(), 6);
}

// The customer-service and phone-version panels open beside their buttons and stay there
// through the layouts that follow (showing the panel asks for one).
TEST_F(MainWndTest, QrPanelsOpenBesideTheirButtonsAndStayThere) {
  const struct {
    const wchar_t* panel;
    const wchar_t* button;
  } panels[] = {{L"ver_show_service_qrcode", L"btn_online_service"},
                {L"ver_show_qrcode", L"btn_phone_clietn_download"}};
  CPaintManagerUI& pm = wnd->GetPaintManager();
  pm.UpdateLayout();
  for (const auto& p : panels) {
    CControlUI* button = Find(p.button);
    CControlUI* panel = Find(p.panel);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(button->IsVisible());
    TEventUI enter;
    enter.Type = UIEVENT_MOUSEENTER;
    enter.pSender = button;
    button->Event(enter);
    ASSERT_TRUE(panel->IsVisible());
    pm.UpdateLayout();
    const RECT b = button->GetPos();
    const RECT at = panel->GetPos();
    EXPECT_EQ(at.left, b.right) << platform::WideToUtf8String(p.panel);
    // Centred on the button, unless the window's bottom edge would cut it off.
    const long centred = b.bottom + (160 - button->GetFixedHeight()) / 2;
    EXPECT_EQ(at.bottom, std::min<long>(centred, wnd->GetHWND()->height()));
    EXPECT_EQ(at.Width(), 140);
    EXPECT_EQ(at.Height(), 160);
    panel->SetVisible(false);
  }
}

TEST_F(MainWndTest, DubbingHelpIsOfferedOnceAndTheTickIsKept) {
  host.dubbingHelpTick = true;
  host.dubbingHelpAnswer = 0;
  ASSERT_TRUE(wnd->SelectTool(4));
  EXPECT_TRUE(host.dubbingHelpDone);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0].rfind(L"https://", 0), 0u);
  ASSERT_TRUE(wnd->SelectTool(0));
  ASSERT_TRUE(wnd->SelectTool(4));
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "AskDubbingHelp"), 1);
}

TEST_F(MainWndTest, BadgeOnTheTaskListNode) {
  wnd->SetTaskCenterBadge(150);
  CControlUI* label =
      wnd->GetPaintManager().FindSubControlByName(wnd->FindToolNode(5), L"lbl_not_view_tip");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsVisible());
  EXPECT_EQ(std::wstring(label->GetText().GetData()), L"99");
  EXPECT_EQ(label->GetFixedWidth(), 25);
  wnd->SetTaskCenterBadge(0);
  EXPECT_FALSE(label->IsVisible());
}

TEST_F(MainWndTest, TimersFireOnceAndCallTheirRequest) {
  const struct {
    int id;
    const char* request;
  } timers[] = {{MainWnd::kUpdateTimer, "CheckUpdate"},
                {MainWnd::kUserStatusTimer, "CheckUserStatu"},
                {MainWnd::kProfileTimer, "GetLoginUserInfo"}};
  for (const auto& t : timers) {
    host.calls.clear();
    wnd->SetTimerFlag(t.id, true);
    wnd->StartTimer(t.id, 1);
    ASSERT_TRUE(duitest::RunUntil([&] { return host.Called(t.request); }));
    EXPECT_FALSE(wnd->GetTimerFlag(t.id)) << t.request;
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), t.request), 1) << t.request;
    // Once: the timer that fired is gone, so nothing is left to fire it again.
    EXPECT_FALSE(wnd->KillTimer(static_cast<UINT_PTR>(t.id))) << t.request;
  }
}

TEST_F(MainWndTest, CancelledExitLeavesTheTimersRunning) {
  host.closePer = 2;
  wnd->SetTimerFlag(MainWnd::kUpdateTimer, true);
  wnd->StartTimer(MainWnd::kUpdateTimer, 60000);
  Click(L"btn_close");
  EXPECT_TRUE(host.Called("ExitApp"));
  // The exit asked and was cancelled: the update check must still come.
  EXPECT_TRUE(wnd->GetTimerFlag(MainWnd::kUpdateTimer));
  EXPECT_TRUE(wnd->IsWindowVisible());
}

TEST_F(MainWndTest, CloseButtonWithoutTrayMinimisesInsteadOfHiding) {
  ASSERT_FALSE(wnd->HasTray());  // no notification area offscreen
  host.closePer = 1;
  Click(L"btn_close");
  EXPECT_FALSE(host.Called("ExitApp"));
  EXPECT_TRUE(wnd->IsWindowVisible());
  host.closePer = 3;
  host.closeTipAnswer = -1;
  Click(L"btn_close");
  EXPECT_TRUE(host.Called("ShowClientCloseTipWnd"));
  EXPECT_FALSE(host.Called("ExitApp"));
}

TEST_F(MainWndTest, SystemCloseExitsWithoutTheSetting) {
  host.closePer = 1;
  wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
  EXPECT_TRUE(host.Called("ExitApp"));
  EXPECT_FALSE(host.Called("ShowClientCloseTipWnd"));
}

// The window's close ends the program's loop (it posts the quit). The exit runs here inside a
// loop of the application's own, which takes that quit: left behind, it would end at once every
// loop a later test runs.
TEST_F(MainWndTest, ExitHidesStopsAndClosesTheWindow) {
  wnd->SetTimerFlag(MainWnd::kProfileTimer, true);
  wnd->StartTimer(MainWnd::kProfileTimer, 60000);
  bool restartRefused = false;
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
  QTimer::singleShot(0, &giveUp, [&] {
    wnd->PrepareExit();
    // The window is still there (its close is posted), yet no background check starts again.
    wnd->StartTimer(MainWnd::kUpdateTimer, 1);
    restartRefused = wnd->GetHWND() && !wnd->KillTimer(MainWnd::kUpdateTimer);
  });
  giveUp.start(5000);
  EXPECT_EQ(QCoreApplication::exec(), 0) << "the exit did not end the program's loop";
  EXPECT_TRUE(restartRefused);
  EXPECT_FALSE(wnd->GetTimerFlag(MainWnd::kProfileTimer));
  EXPECT_TRUE(wnd->IsExitPrepared());
  // The exit only stops the pages there are; it builds none.
  EXPECT_EQ(wnd->GetPageOfTool(7), nullptr);
  EXPECT_NE(wnd->GetPageOfTool(0), nullptr);
  const std::vector<std::string> order = {"CloseAllPagePlayers", "SetLogicQuitting",
                                          "SetMsgMgrQuit", "ExitLogic"};
  auto at = host.calls.begin();
  for (const std::string& step : order) {
    at = std::find(at, host.calls.end(), step);
    EXPECT_NE(at, host.calls.end()) << step;
  }
  ASSERT_TRUE(duitest::RunUntil([&] { return !IsWindow(wnd->GetHWND()); }));
}

// A browser still open holds the end of the exit until it has gone; the exit ends once.
TEST_F(MainWndTest, ExitEndsWhenTheLastBrowserHasGone) {
  std::function<void()> allClosed = std::move(host.browsersClosed);
  host.browsersClosed = nullptr;
  wnd->PrepareExit();
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_TRUE(host.Called("BeginBrowserExit"));
  EXPECT_FALSE(host.Called("SetMsgMgrQuit"));
  EXPECT_FALSE(host.Called("ExitLogic"));
  EXPECT_FALSE(wnd->IsClosing());
  allClosed();
  allClosed();
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "SetMsgMgrQuit"), 1);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "ExitLogic"), 1);
  EXPECT_TRUE(wnd->IsClosing());
}

TEST_F(MainWndTest, UserAreaShowsTheNameOrTheLoginButton) {
  host.hasUser = true;
  host.user.wechatName = "小明";
  wnd->OnUserLogin();
  auto* center = static_cast<CButtonUI*>(Find(L"btn_user_center"));
  EXPECT_TRUE(center->IsVisible());
  EXPECT_FALSE(Find(L"btn_user_login")->IsVisible());
  EXPECT_EQ(std::wstring(center->GetText().GetData()), L"小明");
  EXPECT_EQ(Find(L"ver__menu")->GetFixedWidth(), center->GetFixedWidth() + 236);
  wnd->OnUserLogout(1);
  EXPECT_FALSE(center->IsVisible());
  EXPECT_TRUE(Find(L"btn_user_login")->IsVisible());
  EXPECT_EQ(Find(L"ver__menu")->GetFixedWidth(), 293);
  Click(L"btn_user_login");
  EXPECT_TRUE(host.Called("ShowLoginWnd"));
}

TEST_F(MainWndTest, AdvertsOpenOnlyWebAddressesAndCountPops) {
  wnd->ShowClientAdv2(true, L"/nonexistent/adv.png", 400, 120, 1, L"file:///bin/sh");
  EXPECT_TRUE(Find(L"ver_adv_menu")->IsVisible());
  EXPECT_EQ(Find(L"ver_adv_menu")->GetFixedWidth(), 280);
  Click(L"btn_adv_menu");
  EXPECT_TRUE(host.opened.empty());

  wnd->ShowClientAdv3(true, "a7", L"/nonexistent/big.png", L"https://example.com/x", 300, 200, 1);
  wnd->ShowClientAdv3(true, "a7", L"/nonexistent/big.png", L"https://example.com/x", 300, 200, 1);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "Popa7"), 2);
  EXPECT_TRUE(Find(L"hor_show_adv")->IsVisible());
  Click(L"btn_go_adv");
  EXPECT_FALSE(Find(L"hor_show_adv")->IsVisible());
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], L"https://example.com/x");
}

// The alert advert covers the window and shows its picture centred at the picture's size, also
// after the layouts that follow (showing it asks for one).
TEST_F(MainWndTest, TheAlertAdvertKeepsItsPlaceThroughLayouts) {
  CPaintManagerUI& pm = wnd->GetPaintManager();
  pm.UpdateLayout();
  wnd->ShowClientAdv3(true, "a8", L"/nonexistent/big.png", L"https://example.com/x", 300, 200, 1);
  pm.UpdateLayout();
  const QSize size = wnd->GetHWND()->size();
  const MainWndRules::Rect box =
      MainWndRules::AlertAdvertBox(size.width(), size.height(), 300, 200);
  EXPECT_EQ(Find(L"hor_show_adv")->GetPos(), (RECT{0, 0, size.width(), size.height()}));
  EXPECT_EQ(Find(L"hor_show_adv1")->GetPos(), (RECT{box.left, box.top, box.right, box.bottom}));
  EXPECT_EQ(Find(L"btn_close_adv3")->GetPos(),
            (RECT{box.right - 30, box.top, box.right, box.top + 30}));
}

// A tool page that only records the files it is handed.
class RecordingPage : public CPageBody {
 public:
  static std::vector<std::wstring>& Dropped() {
    static std::vector<std::wstring> files;
    return files;
  }
  void Init() override {}
  void OnDropFiles(const std::vector<std::wstring>& paths) override {
    Dropped().insert(Dropped().end(), paths.begin(), paths.end());
  }
};

TEST_F(MainWndTest, DroppedFoldersReachTheShownPageAsFiles) {
  PageRegistry::Register(7, []() -> CControlUI* { return new RecordingPage(); });
  FakeHost otherHost;
  MainWnd other(otherHost);
  ASSERT_TRUE(other.Create(nullptr, 0, 0));
  PageRegistry::Register(7, nullptr);
  ASSERT_TRUE(other.SelectTool(7));
  testing_support::TempFolder folder;
  std::filesystem::create_directories(folder.path() / "a" / "b");
  std::ofstream(folder.path() / "a" / "b" / "x.mp3") << "x";
  std::ofstream(folder.path() / "a" / "y.wav") << "y";
  std::ofstream(folder.path() / "z.txt") << "z";
  bool handled = false;
  other.OnDropFiles({platform::FromFsPath(folder.path() / "a"),
                     platform::FromFsPath(folder.path() / "z.txt"), L"/no/such/file.mp3"},
                    handled);
  std::vector<std::wstring> got = RecordingPage::Dropped();
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NE(got[0].find(L"a/b/x.mp3"), std::wstring::npos);
  EXPECT_NE(got[1].find(L"a/y.wav"), std::wstring::npos);
  EXPECT_NE(got[2].find(L"z.txt"), std::wstring::npos);

  // Only paths that are gone: the page gets nothing.
  RecordingPage::Dropped().clear();
  other.OnDropFiles({L"/no/such/folder"}, handled);
  EXPECT_TRUE(RecordingPage::Dropped().empty());
  other.DestroyWindow();
}

}  // namespace
