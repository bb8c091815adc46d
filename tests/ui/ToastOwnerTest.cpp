#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "SharedWndFixture.h"
#include "ui/ShowToastWnd.h"

namespace {

using shared_wnd_test::OwnerWnd;
using ToastOwnerTest = shared_wnd_test::SharedWndTest;

// A toast shown over a window of its own, that window then closed: the toast stays up.
struct OrphanToast {
  DuiLib::HWND goneHwnd = nullptr;
  std::uint64_t goneId = 0;
  CShowToastWnd* toast = nullptr;
};

OrphanToast ShowToastOverAGoneWindow(const wchar_t* text) {
  OrphanToast result;
  auto gone = std::make_unique<OwnerWnd>();
  if (!gone->Create(nullptr)) return result;
  result.goneId = gone->GetWindowId();
  EXPECT_EQ(BaseWnd::FromWindowId(result.goneId), gone.get());
  result.goneHwnd = gone->GetHWND();
  EXPECT_TRUE(UIMgr::Instance().ShowToast(text, "", result.goneHwnd, 0));
  CShowToastWnd* toast = CShowToastWnd::FindOn(result.goneHwnd);
  QPointer<QWidget> host(result.goneHwnd);
  gone.reset();
  if (toast != nullptr && duitest::RunUntil([&] { return host.isNull(); })) result.toast = toast;
  return result;
}

// A toast outlives the window it was shown over (its own timer closes it). Windows made after
// that window has gone, even at its very address, must not count as that toast's owner.
TEST_F(ToastOwnerTest, AToastOfAGoneWindowStandsOverNoLaterWindow) {
  const auto [goneHwnd, goneId, old] = ShowToastOverAGoneWindow(L"旧的提示");
  ASSERT_NE(old, nullptr);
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

// A window that raises a toast while it is being made (its skin read, its file found missing)
// is placed and shown only afterwards: the toast stands centred over it from then on, not over
// the corner where the window stood before it was placed.
TEST_F(ToastOwnerTest, AToastRaisedWhileItsWindowIsMadeIsCentredOnItOncePlaced) {
  auto editor = std::make_unique<OwnerWnd>();
  ASSERT_TRUE(editor->Create(main->GetHWND()));
  editor->ShowToast(L"播放文件不存在!", 1);
  CShowToastWnd* toast = editor->GetToast();
  ASSERT_NE(toast, nullptr);
  editor->MoveWindow(400, 300, 300, 200);
  editor->ShowWindow(true, false);
  ASSERT_TRUE(duitest::RunUntil([&] { return toast->GetHWND()->isVisible(); }));
  const QRect owner = editor->GetHWND()->geometry();
  const QRect shown = toast->GetHWND()->geometry();
  EXPECT_TRUE(owner.contains(shown))
      << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  EXPECT_LE(std::abs(shown.center().x() - owner.center().x()), 1);
  EXPECT_LE(std::abs(shown.center().y() - owner.center().y()), 1);
  editor.reset();
}

// Closing every window, as the program does on its way out, frees the toasts still shown too,
// whatever they stand over: the timers that would close them do not fire once the loop ends.
TEST_F(ToastOwnerTest, ClosingAllWindowsFreesTheToastsStillShown) {
  CShowToastWnd* orphan = ShowToastOverAGoneWindow(L"所有者已关闭").toast;
  ASSERT_NE(orphan, nullptr);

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
