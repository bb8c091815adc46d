#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/BrandText.h"
#include "ui/MsgBoxWndA3.h"
#include "ui/SharedWndFixture.h"

using namespace DuiLib;
using shared_wnd_test::OwnerWnd;
using shared_wnd_test::SharedWndTest;

namespace {

class ExitTest : public SharedWndTest {
 protected:
  void SetUp() override {
    SharedWndTest::SetUp();
    UIMgr::MainWndHooks hooks;
    hooks.hasUnfinishedTask = [this] { return unfinished; };
    hooks.showAndActivate = [this] { ++activations; };
    hooks.prepareExit = [this] { ++exits; };
    UIMgr::Instance().SetMainWndHooks(hooks);
    UIMgr::Instance().SetMainWnd(main, hooks.prepareExit);
  }
  void TearDown() override {
    UIMgr::Instance().SetMainWndHooks({});
    SharedWndTest::TearDown();
  }
  bool unfinished = false;
  int activations = 0;
  int exits = 0;
};

TEST_F(ExitTest, TheQuestionAboutUnfinishedTasksHasThreeWaysOut) {
  struct Case {
    const char* what;
    std::function<void(CPopWndMsgBox&)> answer;
    bool exits;
  } cases[] = {
      {"Cancel keeps the program", [](CPopWndMsgBox& b) { ClickNamed(b, L"Cancel_Button"); },
       false},
      {"Esc keeps the program", [](CPopWndMsgBox& b) { PressKey(b, Qt::Key_Escape); }, false},
      {"close keeps the program", [](CPopWndMsgBox& b) { ClickNamed(b, L"CloseButton"); }, false},
      {"OK exits", [](CPopWndMsgBox& b) { ClickNamed(b, L"OK_Button"); }, true},
  };
  unfinished = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exits = 0;
    activations = 0;
    std::wstring asked;
    WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
      asked = b.GetPaintManager().FindControl(L"MsgInfo_Text")->GetText();
      c.answer(b);
    });
    UIMgr::Instance().ExitApp();
    EXPECT_NE(asked.find(L"当前任务列表有未完成的任务"), std::wstring::npos);
    EXPECT_EQ(exits, c.exits ? 1 : 0);
    EXPECT_EQ(UIMgr::Instance().IsExiting(), c.exits);
    EXPECT_EQ(activations, c.exits ? 1 : 2);
  }
}

// Long jobs end while the question waits for the user: it must not stand for a task that no
// longer runs.
TEST_F(ExitTest, TheQuestionGoesOnceTheLastTaskHasEndedAndTheExitGoesOn) {
  unfinished = true;
  bool withdrawn = false;
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    unfinished = false;
    withdrawn =
        duitest::RunUntil([&] { return b.GetResult() != CPopWndMsgBox::kResultNone; }, 10000);
    // A question left standing is answered as the user would, so the program goes on.
    if (!withdrawn) ClickNamed(b, L"Cancel_Button");
  });
  UIMgr::Instance().ExitApp();
  EXPECT_TRUE(withdrawn);
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_EQ(activations, 1);
}

TEST_F(ExitTest, WithoutUnfinishedTasksTheExitAsksNothing) {
  UIMgr::Instance().ExitApp();
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(activations, 0);
}

// A pop-up running the browser loop: the exit waits for that loop to end.
class BrowserHost : public BasePopWnd {
 public:
  BrowserHost() {
    SetClassAndTitle(L"BrowserHostClass", L"host");
    _skinPath = L"<Window size=\"200,100\"><Control/></Window>";
    _isBrowserHost = true;
  }
};

TEST_F(ExitTest, AnOpenBrowserHostEndsItsLoopBeforeTheExitFinishes) {
  BrowserHost host;
  int exitsWhileHostRan = -1;
  QTimer::singleShot(20, [&]() {
    UIMgr::Instance().ExitApp();
    exitsWhileHostRan = exits;
  });
  host.ShowPopupCentered(nullptr, 1);
  EXPECT_EQ(exitsWhileHostRan, 0);
  EXPECT_EQ(exits, 1);
}

TEST(UIMgrInit, AMissingSkinPackageIsReportedAndNoWindowIsBuilt) {
  QTemporaryDir dir;
  CPaintManagerUI::Term();
  // The program's folder has no "Resource" file in the test build's tests folder.
  EXPECT_FALSE(UIMgr::Instance().Init(nullptr, "qvdx"));
  CMsgBoxWndA3 box;
  EXPECT_EQ(box.ShowOn(L"", nullptr, L"text", 2, 1), -100);
  CPaintManagerUI::Term();
}

TEST(UIMgrInit, BrandWordsOfTheChannelReachWindowTitles) {
  CPaintManagerUI::Term();
  UIMgr::Instance().Init(nullptr, "tmbr");
  const std::wstring plain = L"Qovi文字转语音";
  const std::wstring shown = CPaintManagerUI::ReplaceProductName(plain);
  std::wstring expected = plain;
  ReplaceBrandWords("tmbr", "", expected);
  EXPECT_EQ(shown, expected);
  CPaintManagerUI::Term();
}

// A library that gives up calls exit() (Qt's does when the X connection breaks) while the
// program still holds its windows and the application still uses them: no window may be
// destroyed then, nor anything a window's end would use.
class NotesItsEnd : public OwnerWnd {
 public:
  ~NotesItsEnd() override { std::fputs("a held window was destroyed by exit\n", stderr); }
};

TEST(UIMgrLifetime, ALibrarysExitDestroysNoWindowTheProgramStillHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A start's order: the manager first, the windows' own records with the first window.
        UIMgr::Instance();
        CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
        auto main = std::make_shared<NotesItsEnd>();
        if (!main->Create(nullptr, 100, 50)) std::exit(2);
        main->ShowWindow(true, true);
        UIMgr::Instance().SetMainWnd(main, nullptr);
        main.reset();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      ::testing::Not(::testing::HasSubstr("a held window was destroyed by exit")));
}

}  // namespace
