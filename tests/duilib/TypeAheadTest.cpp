// Keys typed ahead of a window: those pressed while a window shown to take the keys is not yet
// active reach it, in order, once it is.
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestWindow.h"

using namespace DuiLib;

namespace {

const wchar_t* kPlainXml =
    LR"(<Window size="300,200"><VerticalLayout bkcolor="#FFFFFFFF"/></Window>)";

// A window that writes down the keys it is given: "v" for a key going down (its virtual key),
// "^v" for it coming up, the character itself for what it typed.
class KeyLog : public duitest::TestWindow {
 public:
  KeyLog() : TestWindow(kPlainXml) {}
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_KEYDOWN) keys += L"↓" + std::wstring(1, static_cast<wchar_t>(w));
    if (msg == WM_KEYUP) keys += L"↑" + std::wstring(1, static_cast<wchar_t>(w));
    if (msg == WM_CHAR) keys += static_cast<wchar_t>(w);
    return TestWindow::HandleMessage(msg, w, l);
  }
  std::wstring keys;
};

class TypeAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.Open(400, 300));
    owner.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return owner.GetHWND()->isActiveWindow(); }));
    ASSERT_TRUE(dialog.Create(owner.GetHWND(), L"dialog", WS_POPUP, 0, 0, 0, 300, 200));
  }
  void TearDown() override {
    dialog.DestroyWindow();
    owner.DestroyWindow();
  }

  KeyLog owner;
  KeyLog dialog;
};

// The window system activates a new window a moment after it shows: keys typed meanwhile still
// reach the window that had the keys before. They come here as the window system hands them
// to Qt, with no turn of the loop between them in which the activation could come first.
TEST_F(TypeAheadTest, KeysTypedBeforeTheNewWindowIsActiveReachItInOrder) {
  QWindow* ownerWindow = owner.GetHWND()->windowHandle();
  const auto key = [&](QEvent::Type type, Qt::Key k, const QString& text = {}) {
    qt_handleKeyEvent(ownerWindow, type, k, Qt::NoModifier, text);
  };
  // The key that opens the window goes down in the owner; only its release follows the window.
  key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
  dialog.ShowWindow(true, true);
  ASSERT_FALSE(dialog.GetHWND()->isActiveWindow()) << "activated at once: nothing to hold";
  key(QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
  key(QEvent::KeyPress, Qt::Key_Escape);
  key(QEvent::KeyRelease, Qt::Key_Escape);
  key(QEvent::KeyPress, Qt::Key_A, QStringLiteral("a"));
  key(QEvent::KeyPress, Qt::Key_B, QStringLiteral("b"));
  key(QEvent::KeyRelease, Qt::Key_A, QStringLiteral("a"));
  const std::wstring typed = L"↓\x1b↑\x1b↓Aa↓Bb↑A";
  ASSERT_TRUE(duitest::RunUntil([&] { return dialog.keys.size() >= typed.size(); }));
  EXPECT_EQ(dialog.keys, typed);
  EXPECT_EQ(owner.keys, L"↓\r↑\r");
  // Once it has the keys, B comes up there too, whatever window the system says it came up in.
  key(QEvent::KeyRelease, Qt::Key_B, QStringLiteral("b"));
  EXPECT_EQ(dialog.keys, typed + L"↑B");
  duitest::KeyClick(dialog.GetHWND(), Qt::Key_C);
  EXPECT_EQ(dialog.keys, typed + L"↑B↓Cc↑C");
  EXPECT_EQ(owner.keys, L"↓\r↑\r");
}

// A window shown without taking the keys (a notice) leaves them where they are.
TEST_F(TypeAheadTest, AWindowShownWithoutTheKeysHoldsNone) {
  dialog.ShowWindow(true, false);
  duitest::KeyClick(owner.GetHWND(), Qt::Key_A);
  EXPECT_EQ(owner.keys, L"↓Aa↑A");
  EXPECT_EQ(dialog.keys, L"");
}

}  // namespace
