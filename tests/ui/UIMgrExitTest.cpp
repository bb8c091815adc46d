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

namespace {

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
