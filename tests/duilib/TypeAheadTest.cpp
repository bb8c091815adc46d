// Keys typed ahead of a window: those pressed while a window shown to take the keys is not yet
// active reach it, in order, once it is; those for a window that does not come go back where
// they were typed.
#include <QApplication>
#include <QExposeEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MenuKeysWindow.h"
#include "TestWindow.h"
#include "UntypedObject.h"
#include "base/MsgWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIMenu.h"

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
    if (msg == WM_KEYDOWN && onKeyDown) onKeyDown(w);
    if (msg == WM_LBUTTONUP && onClick) onClick();
    return TestWindow::HandleMessage(msg, w, l);
  }
  std::wstring keys;
  // What a key going down, or a click, does besides.
  std::function<void(WPARAM)> onKeyDown;
  std::function<void()> onClick;
};

const wchar_t* kMenuXml =
    LR"(<Window size="120,80">
  <List name="menulist">
    <MenuElement name="menu_open" text="打开" height="30"/>
  </List>
</Window>)";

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

  // A key as the window system hands it to Qt, to the window that has the keys.
  void Key(QEvent::Type type, Qt::Key k, const QString& text = {}) {
    qt_handleKeyEvent(owner.GetHWND()->windowHandle(), type, k, Qt::NoModifier, text);
  }
  // a and b typed in the window, quicker than a turn of the loop.
  static void TypeAB(QWindow* window) {
    for (const auto& [k, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_B, "b"}}) {
      for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        qt_handleKeyEvent(window, type, k, Qt::NoModifier, QString::fromLatin1(text));
      }
    }
  }
  void TypeAB() { TypeAB(owner.GetHWND()->windowHandle()); }
  // The dialog as a key asks for it: Return, gone down in the owner, opens it.
  void OpenDialogByKey() {
    owner.onKeyDown = [this](WPARAM key) {
      if (key == VK_RETURN) dialog.ShowWindow(true, true);
    };
    Key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
    owner.onKeyDown = nullptr;
  }
  // Opens the menu over the owner, which has the keys, with its row focused as the keys open it;
  // the row chosen closes the menu, then runs `choose`, which asks for a window.
  void OpenMenu(duitest::MenuKeysWindow& menu, std::function<void()> choose) {
    menu.onChoice = [&menu, choose] {
      menu.ShowWindow(false);
      choose();
    };
    owner.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return owner.GetHWND()->isActiveWindow(); }));
    ASSERT_TRUE(menu.Create(owner.GetHWND(), L"menu", WS_POPUP, 0, 0, 0, 120, 80));
    menu.GetHWND()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    menu.ShowWindow(true, true);
    FocusFirstMenuRow(menu.pm, menu.pm.FindControl(L"menulist"));
    ASSERT_EQ(QApplication::activePopupWidget(), menu.GetHWND());
  }

  // Shows the dialog as the keys ask for it and types a and b at once, before it is active;
  // typedAB tells it ran.
  std::function<void()> OpenAndTypeAB() {
    typedAB = false;
    return [this] {
      dialog.ShowWindow(true, true);
      TypeAB();
      typedAB = true;
    };
  }

  KeyLog owner;
  KeyLog dialog;
  bool typedAB = false;
};

const std::wstring kTypedAB = L"↓Aa↑A↓Bb↑B";

// The window system activates a new window a moment after it shows: keys typed meanwhile still
// reach the window that had the keys before. They come here as the window system hands them
// to Qt, with no turn of the loop between them in which the activation could come first.
TEST_F(TypeAheadTest, KeysTypedBeforeTheNewWindowIsActiveReachItInOrder) {
  QWindow* ownerWindow = owner.GetHWND()->windowHandle();
  const auto key = [&](QEvent::Type type, Qt::Key k, const QString& text = {}) {
    qt_handleKeyEvent(ownerWindow, type, k, Qt::NoModifier, text);
  };
  // The key that opens the window goes down in the owner; only its release follows the window.
  OpenDialogByKey();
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

// A menu row chosen by Return: the menu goes at once and its window comes a turn later. The
// keys typed in between are that window's and act on nothing behind it, also those the window
// system still gives the menu (its grab ends a moment after it went); a row that opens nothing
// gives them back, in order, to the window that has the keys.
TEST_F(TypeAheadTest, KeysTypedAfterAMenuRowReachTheWindowItOpens) {
  struct Case {
    const char* what;
    bool opensWindow;
    bool typedToMenu;
    std::wstring dialogGets;
    std::wstring ownerGets;  // the Return's release first: its press was the menu's
  };
  const Case cases[] = {
      {"a row that opens a window", true, false, kTypedAB, L"↑\r"},
      {"the same, the keys given the menu", true, true, kTypedAB, L"↑\r"},
      {"a row that opens nothing", false, false, L"", L"↑\r" + kTypedAB},
      {"the same, the keys given the menu", false, true, L"", L"↑\r" + kTypedAB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner.keys.clear();
    dialog.keys.clear();
    dialog.ShowWindow(false);
    duitest::MenuKeysWindow menu(kMenuXml);
    // As the program's menus report their choice: by a message, handled a turn later.
    OpenMenu(menu, [&] {
      QTimer::singleShot(0, [&] {
        if (c.opensWindow) dialog.ShowWindow(true, true);
      });
    });

    Key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_FALSE(menu.GetHWND()->isVisible()) << "the row was not chosen";
    Key(QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
    TypeAB(c.typedToMenu ? menu.GetHWND()->windowHandle() : owner.GetHWND()->windowHandle());
    EXPECT_EQ(owner.keys, L"↑\r") << "keys acted on the window behind the menu";
    ASSERT_TRUE(duitest::RunUntil([&] {
      return dialog.keys.size() >= c.dialogGets.size() && owner.keys.size() >= c.ownerGets.size();
    }));
    EXPECT_EQ(dialog.keys, c.dialogGets);
    EXPECT_EQ(owner.keys, c.ownerGets);
    menu.DestroyWindow();
  }
}

// A row that runs a window in a loop of its own at once (a dialog of the system's, which asks
// for the keys itself): the keys typed there reach it while it runs.
TEST_F(TypeAheadTest, ARowThatRunsAWindowAtOnceGetsTheKeysTypedInIt) {
  duitest::MenuKeysWindow menu(kMenuXml);
  bool typedWhileRunning = false;
  OpenMenu(menu, [&] {
    dialog.ShowWindow(true, false);
    dialog.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return dialog.GetHWND()->isActiveWindow(); }));
    TypeAB(dialog.GetHWND()->windowHandle());
    typedWhileRunning = duitest::RunUntil([&] { return dialog.keys == kTypedAB; });
  });
  Key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
  EXPECT_TRUE(typedWhileRunning) << "the window got " << testing::PrintToString(dialog.keys);
  EXPECT_EQ(owner.keys, L"");
  menu.DestroyWindow();
}

// The last key typed ahead of a dialog opens, in a loop of its own, a window of the system's
// there: what is typed in that window reaches it as it is typed.
TEST_F(TypeAheadTest, AWindowAHandedKeyRunsGetsTheKeysTypedInIt) {
  KeyLog other;
  ASSERT_TRUE(other.Create(owner.GetHWND(), L"other", WS_POPUP, 0, 0, 0, 200, 100));
  std::wstring typedThere;
  dialog.onKeyDown = [&](WPARAM key) {
    if (key != 'O') return;
    other.ShowWindow(true, false);
    other.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return other.GetHWND()->isActiveWindow(); }));
    TypeAB(other.GetHWND()->windowHandle());
    typedThere = other.keys;
    other.ShowWindow(false);
  };
  OpenDialogByKey();
  ASSERT_FALSE(dialog.GetHWND()->isActiveWindow()) << "activated at once: nothing to hold";
  Key(QEvent::KeyPress, Qt::Key_O, QStringLiteral("o"));
  ASSERT_TRUE(duitest::RunUntil([&] { return dialog.keys.find(L"↓O") != std::wstring::npos; }));
  EXPECT_EQ(typedThere, kTypedAB);
  other.DestroyWindow();
}

// A window the window manager does not activate (it leaves the keys on the window that had
// them): the keys typed meanwhile go back, in order, to that window, and the new one gets none.
// The wait for its activation is bounded once, also for a window exposed again and again (its
// parts covered and uncovered by others).
TEST_F(TypeAheadTest, KeysForAWindowNeverActivatedGoBackWhereTheyWereTyped) {
  for (const bool exposedAgain : {false, true}) {
    SCOPED_TRACE(exposedAgain ? "exposed again and again" : "exposed once");
    owner.keys.clear();
    dialog.keys.clear();
    dialog.ShowWindow(false);
    owner.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return owner.GetHWND()->isActiveWindow(); }));
    OpenDialogByKey();
    ASSERT_FALSE(dialog.GetHWND()->isActiveWindow()) << "activated at once: nothing to hold";
    owner.keys.clear();
    // The platform activates every window it shows; the owner's activation, asked for after,
    // comes in the same turn and has the last word, as a window manager's refusal does.
    owner.GetHWND()->activateWindow();
    TypeAB();
    QTimer exposes;
    QObject::connect(&exposes, &QTimer::timeout, [&] {
      QWindow* window = dialog.GetHWND()->windowHandle();
      QExposeEvent expose(QRect(QPoint(), window->size()));
      QCoreApplication::sendEvent(window, &expose);
    });
    if (exposedAgain) exposes.start(100);
    ASSERT_TRUE(duitest::RunUntil([&] { return owner.keys.size() >= kTypedAB.size(); }, 20000));
    exposes.stop();
    EXPECT_TRUE(owner.GetHWND()->isActiveWindow());
    EXPECT_EQ(owner.keys, kTypedAB);
    EXPECT_EQ(dialog.keys, L"");
    // Nothing is held any more: the next key reaches the owner at once.
    duitest::KeyClick(owner.GetHWND(), Qt::Key_C);
    EXPECT_EQ(owner.keys, kTypedAB + L"↓Cc↑C");
  }
}

// Only a window a key or a click asked for holds the keys. One a timer shows (a notice, a task's
// result) while the user types in the window behind leaves them there: what is typed is the
// window's behind, also once the new one has the keys.
TEST_F(TypeAheadTest, OnlyAWindowAKeyOrAClickAskedForHoldsTheKeys) {
  const struct {
    const char* what;
    std::function<void()> openAndType;
    std::wstring ownerGets;
    std::wstring dialogGets;
  } cases[] = {
      {"a key",
       [&] {
         OpenDialogByKey();
         TypeAB();
       },
       L"↓\r", kTypedAB},
      {"a click",
       [&] {
         owner.onClick = [&] { dialog.ShowWindow(true, true); };
         duitest::Click(owner.GetHWND(), 10, 10);
         owner.onClick = nullptr;
         TypeAB();
       },
       L"", kTypedAB},
      {"a timer",
       [&] {
         QTimer::singleShot(1, OpenAndTypeAB());
         ASSERT_TRUE(duitest::RunUntil([&] { return typedAB; }));
       },
       kTypedAB, L""},
      // Posted before a key comes, they run while its handling's work is still to run: the
      // key asked for none of them.
      {"a 0-ms timer queued before a key",
       [&] {
         QTimer::singleShot(0, OpenAndTypeAB());
         Key(QEvent::KeyPress, Qt::Key_C, QStringLiteral("c"));
         Key(QEvent::KeyRelease, Qt::Key_C, QStringLiteral("c"));
         ASSERT_TRUE(duitest::RunUntil([&] { return typedAB; }));
       },
       L"↓Cc↑C" + kTypedAB, L""},
      {"a worker's result queued before a click",
       [&] {
         std::thread worker(
             [&] { QMetaObject::invokeMethod(qApp, OpenAndTypeAB(), Qt::QueuedConnection); });
         worker.join();
         duitest::Click(owner.GetHWND(), 10, 10);
         ASSERT_TRUE(duitest::RunUntil([&] { return typedAB; }));
       },
       kTypedAB, L""},
      // What the handling itself posts was asked for.
      {"what a click's handler posts",
       [&] {
         owner.onClick = [&] { QTimer::singleShot(0, OpenAndTypeAB()); };
         duitest::Click(owner.GetHWND(), 10, 10);
         owner.onClick = nullptr;
         ASSERT_TRUE(duitest::RunUntil([&] { return typedAB; }));
       },
       L"", kTypedAB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialog.ShowWindow(false);
    owner.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return owner.GetHWND()->isActiveWindow(); }));
    owner.keys.clear();
    dialog.keys.clear();
    c.openAndType();
    ASSERT_TRUE(duitest::RunUntil([&] { return dialog.GetHWND()->isActiveWindow(); }));
    // A key typed once the window has the keys comes after any held for it.
    duitest::KeyClick(dialog.GetHWND(), Qt::Key_C);
    ASSERT_TRUE(duitest::RunUntil([&] { return dialog.keys.size() >= c.dialogGets.size() + 5; }));
    EXPECT_EQ(dialog.keys, c.dialogGets + L"↓Cc↑C");
    EXPECT_EQ(owner.keys, c.ownerGets);
  }
}

// A finished task's result that shows a window while keys are held: the task's window gets
// none. Those held for the dialog a key asked for reach the dialog, whichever window the window
// system activates last; those held while a menu's row waits for what it opens (here nothing)
// go back to the window they were typed in.
TEST_F(TypeAheadTest, AWindowATaskShowsLeavesTheKeysHeldForADialogToIt) {
  KeyLog other;
  ASSERT_TRUE(other.Create(owner.GetHWND(), L"other", WS_POPUP, 0, 0, 0, 200, 100));
  MsgWindow messages;
  constexpr uint32_t kResult = MsgWindow::kUser + 1;
  messages.RegisterHandler(kResult,
                           [&](uint32_t, uintptr_t, intptr_t) { other.ShowWindow(true, true); });
  const auto target = std::make_shared<MsgWindowTarget>(&messages);
  target->Open();
  const auto postResult = [&] {
    std::thread worker([&] { target->Post(kResult, 0, 0); });
    worker.join();
  };
  duitest::MenuKeysWindow menu(kMenuXml);
  const struct {
    const char* what;
    std::function<void()> openAndType;
    std::wstring dialogGets;
    std::wstring ownerGets;
  } cases[] = {
      {"a key opens the dialog",
       [&] {
         OpenDialogByKey();
         ASSERT_FALSE(dialog.GetHWND()->isActiveWindow()) << "activated at once: nothing to hold";
         TypeAB();
         postResult();
       },
       kTypedAB, L"↓\r"},
      {"a menu's row that opens nothing",
       [&] {
         OpenMenu(menu, [] {});
         postResult();
         Key(QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"));
         Key(QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"));
         TypeAB();
       },
       L"", L"↑\r" + kTypedAB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dialog.ShowWindow(false);
    other.ShowWindow(false);
    owner.GetHWND()->activateWindow();
    ASSERT_TRUE(duitest::RunUntil([&] { return owner.GetHWND()->isActiveWindow(); }));
    owner.keys.clear();
    dialog.keys.clear();
    other.keys.clear();
    c.openAndType();
    ASSERT_TRUE(duitest::RunUntil([&] { return other.GetHWND()->isVisible(); }));
    ASSERT_TRUE(duitest::RunUntil(
        [&] {
          return dialog.keys.size() >= c.dialogGets.size() &&
                 owner.keys.size() >= c.ownerGets.size();
        },
        10000))
        << "the task's window got " << testing::PrintToString(other.keys) << ", the owner "
        << testing::PrintToString(owner.keys);
    EXPECT_EQ(dialog.keys, c.dialogGets);
    EXPECT_EQ(other.keys, L"");
    EXPECT_EQ(owner.keys, c.ownerGets);
  }
  menu.DestroyWindow();
  target->Close();
  other.DestroyWindow();
}

// The web engine's own objects, built without type information, get key events as the focus
// moves among them: a key for one while keys are held is left to it, and nothing asked of it
// stops the program under the sanitizer.
TEST_F(TypeAheadTest, AKeyForAnObjectWithoutTypeInformationIsLeftToIt) {
  int keys = 0;
  const duitest::UntypedObject item = duitest::MakeUntypedObject(keys);
  OpenDialogByKey();
  ASSERT_FALSE(dialog.GetHWND()->isActiveWindow()) << "activated at once: nothing to hold";
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(item.get(), &key);
  }
  EXPECT_EQ(keys, 2);
}

// A window shown without taking the keys (a notice) leaves them where they are.
TEST_F(TypeAheadTest, AWindowShownWithoutTheKeysHoldsNone) {
  dialog.ShowWindow(true, false);
  duitest::KeyClick(owner.GetHWND(), Qt::Key_A);
  EXPECT_EQ(owner.keys, L"↓Aa↑A");
  EXPECT_EQ(dialog.keys, L"");
}

}  // namespace
