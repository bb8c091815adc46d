#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SharedWndFixture.h"
#include "ui/ShowToastWnd.h"

namespace {

using shared_wnd_test::OwnerWnd;
using ToastOwnerTest = shared_wnd_test::SharedWndTest;

// A toast outlives the window it was shown over (its own timer closes it). Windows made after
// that window has gone, even at its very address, must not count as that toast's owner.
TEST_F(ToastOwnerTest, AToastOfAGoneWindowStandsOverNoLaterWindow) {
  auto gone = std::make_unique<OwnerWnd>();
  ASSERT_TRUE(gone->Create(nullptr));
  const std::uint64_t goneId = gone->GetWindowId();
  EXPECT_EQ(BaseWnd::FromWindowId(goneId), gone.get());
  const DuiLib::HWND goneHwnd = gone->GetHWND();
  ASSERT_TRUE(UIMgr::Instance().ShowToast(L"旧的提示", "", goneHwnd, 0));
  CShowToastWnd* old = CShowToastWnd::FindOn(goneHwnd);
  ASSERT_NE(old, nullptr);

  QPointer<QWidget> host(goneHwnd);
  gone.reset();
  ASSERT_TRUE(duitest::RunUntil([&] { return host.isNull(); }));
  ASSERT_TRUE(CShowToastWnd::IsLiveToast(old));
  EXPECT_EQ(BaseWnd::FromWindowId(goneId), nullptr);
  // The address alone is what a later window may get again.
  EXPECT_EQ(CShowToastWnd::FindOn(goneHwnd), nullptr);

  // Later windows: none takes the old toast, and a toast of their own leaves the old one be.
  std::vector<std::unique_ptr<OwnerWnd>> later;
  for (int i = 0; i < 8; ++i) {
    later.push_back(std::make_unique<OwnerWnd>());
    ASSERT_TRUE(later.back()->Create(nullptr));
    EXPECT_NE(later.back()->GetWindowId(), goneId);
    EXPECT_EQ(CShowToastWnd::FindOn(later.back()->GetHWND()), nullptr) << i;
    later.back()->ShowToast(L"新的提示", 4, "", 3000, 0, true);
    EXPECT_EQ(CShowToastWnd::FindOn(later.back()->GetHWND()), later.back()->GetToast()) << i;
  }
  EXPECT_TRUE(CShowToastWnd::IsLiveToast(old));
  EXPECT_FALSE(old->IsClosing());
  old->CloseWindow(1);
  EXPECT_TRUE(duitest::RunUntil([&] { return !CShowToastWnd::IsLiveToast(old); }));
}

// Closing every window, as the program does on its way out, frees the toasts still shown too,
// whatever they stand over: the timers that would close them do not fire once the loop ends.
TEST_F(ToastOwnerTest, ClosingAllWindowsFreesTheToastsStillShown) {
  auto gone = std::make_unique<OwnerWnd>();
  ASSERT_TRUE(gone->Create(nullptr));
  const DuiLib::HWND goneHwnd = gone->GetHWND();
  ASSERT_TRUE(UIMgr::Instance().ShowToast(L"所有者已关闭", "", goneHwnd, 0));
  CShowToastWnd* orphan = CShowToastWnd::FindOn(goneHwnd);
  ASSERT_NE(orphan, nullptr);
  QPointer<QWidget> host(goneHwnd);
  gone.reset();
  ASSERT_TRUE(duitest::RunUntil([&] { return host.isNull(); }));

  ASSERT_TRUE(UIMgr::Instance().ShowToast(L"主窗口上的提示", "", main->GetHWND(), 0));
  CShowToastWnd* overMain = CShowToastWnd::FindOn(main->GetHWND());
  ASSERT_NE(overMain, nullptr);
  auto holder = std::make_unique<OwnerWnd>();
  ASSERT_TRUE(holder->Create(nullptr));
  holder->ShowBusyToast(L"处理中");
  CShowToastWnd* busy = holder->GetToast();
  ASSERT_NE(busy, nullptr);

  UIMgr::Instance().CloseAllWnd();
  EXPECT_FALSE(CShowToastWnd::IsLiveToast(orphan));
  EXPECT_FALSE(CShowToastWnd::IsLiveToast(overMain));
  EXPECT_FALSE(CShowToastWnd::IsLiveToast(busy));
  // The window the busy toast held is told that its toast has gone.
  EXPECT_EQ(holder->GetToast(), nullptr);
}

}  // namespace
