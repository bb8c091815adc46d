// Windows that belong to another one: dialogs and notices over their owner.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "TestWindow.h"

using namespace DuiLib;

namespace {

const wchar_t* kOwnedWindowXml =
    LR"(<Window size="300,200"><VerticalLayout bkcolor="#FFFFFFFF"/></Window>)";

// A click on an owner that waits for its dialog activates the owner first, as the window
// manager hands out the activation; the dialog must end up in front and active.
TEST(OwnedWindow, ActivatingAnOwnerThatWaitsForItsDialogBringsTheDialogForward) {
  duitest::TestWindow owner{kOwnedWindowXml};
  ASSERT_TRUE(owner.Open(400, 300));
  duitest::TestWindow notice{kOwnedWindowXml};
  ASSERT_TRUE(notice.Create(owner.GetHWND(), L"notice", WS_POPUP,
                            WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, 120, 40));
  notice.ShowWindow(true, false);
  duitest::TestWindow dialog{kOwnedWindowXml};
  ASSERT_TRUE(dialog.Create(owner.GetHWND(), L"dialog", WS_POPUP, 0, 0, 0, 300, 200));
  // The window system learns who owns the dialog (it keeps the dialog above it).
  ASSERT_TRUE(dialog.GetHWND()->windowHandle());
  EXPECT_EQ(dialog.GetHWND()->windowHandle()->transientParent(), owner.GetHWND()->windowHandle());
  dialog.ShowWindow(true, true);
  EnableWindow(owner.GetHWND(), false);
  EXPECT_EQ(GetEnabledPopup(owner.GetHWND()), dialog.GetHWND());

  owner.GetHWND()->activateWindow();
  EXPECT_TRUE(duitest::RunUntil([&] { return dialog.GetHWND()->isActiveWindow(); }));

  // A dialog that itself waits for one of its own hands over to that one.
  duitest::TestWindow inner{kOwnedWindowXml};
  ASSERT_TRUE(inner.Create(dialog.GetHWND(), L"inner", WS_POPUP, 0, 0, 0, 200, 100));
  inner.ShowWindow(true, true);
  EnableWindow(dialog.GetHWND(), false);
  EXPECT_EQ(GetEnabledPopup(owner.GetHWND()), inner.GetHWND());
  owner.GetHWND()->activateWindow();
  EXPECT_TRUE(duitest::RunUntil([&] { return inner.GetHWND()->isActiveWindow(); }));

  // A notice that never takes the input is all that is left: it is not activated.
  inner.DestroyWindow();
  dialog.DestroyWindow();
  EXPECT_EQ(GetEnabledPopup(owner.GetHWND()), notice.GetHWND());
  owner.GetHWND()->activateWindow();
  EXPECT_TRUE(duitest::RunUntil([&] { return owner.GetHWND()->isActiveWindow(); }));
  EXPECT_FALSE(notice.GetHWND()->isActiveWindow());
  EnableWindow(owner.GetHWND(), true);
  notice.DestroyWindow();
  EXPECT_EQ(GetEnabledPopup(owner.GetHWND()), nullptr);
  owner.DestroyWindow();
}

}  // namespace
