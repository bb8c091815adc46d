/*
 * Exercises the window manager's lists of pop-ups and browser hosts, its close-all, its
 * single-instance show and the callback that completes an exit. The manager is one shared
 * instance, so state left by a test would reach the next; the fixture therefore closes the
 * registered windows after each one. The windows are small fakes built from a skin written to a
 * temporary folder.
 */
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(_dir.path().toStdString() + "/P.xml")
        << "<Window size=\"120,80\"><Control/></Window>";
    CPaintManagerUI::SetResourcePath(_dir.path().toStdWString().c_str());
    // Other tests of this program read the real skins from their sub-folder.
    CPaintManagerUI::SetResourceZipBaseDepth(L"");
  }
  void TearDown() override {
    // Runs after the test body's local windows are destroyed, so windows a test never removed by
    // hand, such as b in the removal test, are already gone here.
    UIMgr::Instance().CloseAllWnd();
    CPaintManagerUI::Term();
  }
  QTemporaryDir _dir;
};

class FakePop : public BasePopWnd {
 public:
  FakePop() {
    SetClassAndTitle(L"FakePopClass", L"fake");
    _skinPath = L"P.xml";
  }
  // Carries a number from the fill callback to the callback that reads the result in the
  // ShowSingle test.
  int value = 0;
};

TEST_F(RegistryTest, AddIgnoresNullAndDeadWindows) {
  UIMgr& mgr = UIMgr::Instance();
  mgr.AddPopWndMgr(nullptr);
  FakePop neverCreated;
  mgr.AddPopWndMgr(&neverCreated);
  FakePop destroyed;
  ASSERT_TRUE(destroyed.Create(nullptr));
  // Only the window goes; the C++ object stays alive, so this case differs from a null pointer and
  // from an object never created.
  destroyed.DestroyWindow();
  mgr.AddPopWndMgr(&destroyed);
  EXPECT_TRUE(mgr.GetPopWnds().empty());
}

TEST_F(RegistryTest, RemoveOfAnUnknownWindowLeavesTheOthers) {
  UIMgr& mgr = UIMgr::Instance();
  FakePop a;
  FakePop b;
  FakePop stranger;
  ASSERT_TRUE(a.Create(nullptr));
  ASSERT_TRUE(b.Create(nullptr));
  mgr.AddPopWndMgr(&a);
  mgr.AddPopWndMgr(&b);
  mgr.RemoveWnd(&stranger);
  mgr.RemoveWnd(nullptr);
  EXPECT_EQ(mgr.GetPopWnds().size(), 2u);
  mgr.RemoveWnd(&a);
  EXPECT_EQ(mgr.GetPopWnds(), (std::vector<BaseWnd*>{&b}));
}

TEST_F(RegistryTest, CloseAllClosesLiveEntriesAndSkipsDeadOnes) {
  UIMgr& mgr = UIMgr::Instance();
  FakePop live;
  ASSERT_TRUE(live.Create(nullptr));
  mgr.AddPopWndMgr(&live);
  {
    FakePop gone;
    ASSERT_TRUE(gone.Create(nullptr));
    mgr.AddPopWndMgr(&gone);
  }  // the object dies while still registered
  mgr.CloseAllWnd();
  EXPECT_TRUE(mgr.GetPopWnds().empty());
  EXPECT_TRUE(live.IsClosing());
}

TEST_F(RegistryTest, SecondShowOfAnOpenSingleInstanceWindowReturnsFalse) {
  UIMgr& mgr = UIMgr::Instance();
  std::shared_ptr<FakePop> member;
  int copied = 0;
  bool second = true;
  bool secondFilled = false;
  // Queued before the first show because that call returns only once its pop-up closes; the timer
  // fires inside its event loop.
  QTimer::singleShot(0, [&] {
    // The first window's loop runs: the member is set, a second show is refused.
    second = mgr.ShowSingle(
        member, nullptr, [&](FakePop&) { secondFilled = true; }, [](FakePop&) {});
    member->ClosePopup(1);
  });
  const bool first = mgr.ShowSingle(
      member, nullptr, [](FakePop& w) { w.value = 5; }, [&](FakePop& w) { copied = w.value; });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_FALSE(secondFilled);
  // The 5 set by the fill callback is read back after the close, and the shared pointer is empty
  // again afterwards.
  EXPECT_EQ(copied, 5);
  EXPECT_FALSE(member);
}

TEST_F(RegistryTest, LastBrowserHostEndsAPendingExitOnlyWhenExiting) {
  UIMgr& mgr = UIMgr::Instance();
  int prepared = 0;
  mgr.SetMainWnd(nullptr, [&] { ++prepared; });
  FakePop a;
  FakePop b;
  mgr.AddBrowserHostWnd(&a);
  mgr.RemoveBrowserHostWnd(&a);
  EXPECT_EQ(prepared, 0);
  mgr.AddBrowserHostWnd(&a);
  mgr.AddBrowserHostWnd(&b);
  // From here the count of hosts matters: removing a leaves b, so nothing is prepared; removing b
  // empties the list and calls back once.
  mgr.SetExiting();
  mgr.RemoveBrowserHostWnd(&a);
  EXPECT_EQ(prepared, 0);
  mgr.RemoveBrowserHostWnd(&b);
  EXPECT_EQ(prepared, 1);
  // The callback refers to a local of this test, so the manager must drop it before the test
  // returns.
  mgr.SetMainWnd(nullptr, nullptr);
}

}  // namespace
