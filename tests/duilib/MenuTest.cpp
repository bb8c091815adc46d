#include <QWidget>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MenuKeysWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIMenu.h"

using namespace DuiLib;

namespace {

const wchar_t* kMenuXml =
    LR"(<Window size="120,120">
  <List name="menulist" inset="4,4,4,4">
    <MenuElement name="menu_copy" text="复制" height="30"/>
    <MenuElement name="menu_line" height="9" mouse="false"/>
    <MenuElement name="menu_paste" text="粘贴" height="30"/>
    <MenuElement name="menu_delete" text="删除" height="30"/>
  </List>
</Window>)";

// A menu from the keyboard: opened by keys it starts on its first row; the arrows, Home and End
// walk the rows the pointer could choose (not a divider), from either end when the pointer
// opened it; Return and space choose the row the keys are on, as from the keyboard, with the
// keys held with them.
TEST(MenuKeys, TheKeysWalkTheRowsAndChooseOne) {
  struct Case {
    const char* what;
    bool byKeys;
    std::vector<Qt::Key> keys;
    const wchar_t* focused;  // after the keys, before the choice
    Qt::Key choose;
    Qt::KeyboardModifiers held;
  };
  const Case cases[] = {
      {"opened by keys, Return at once", true, {}, L"menu_copy", Qt::Key_Return, {}},
      {"Down steps over the divider", true, {Qt::Key_Down}, L"menu_paste", Qt::Key_Space, {}},
      {"Down stops at the last row",
       true,
       {Qt::Key_End, Qt::Key_Down},
       L"menu_delete",
       Qt::Key_Return,
       {}},
      {"Home after End", true, {Qt::Key_End, Qt::Key_Home}, L"menu_copy", Qt::Key_Return, {}},
      {"Up from the last, shift held",
       true,
       {Qt::Key_End, Qt::Key_Up},
       L"menu_paste",
       Qt::Key_Return,
       Qt::ShiftModifier},
      {"opened by the pointer, Down starts at the top",
       false,
       {Qt::Key_Down},
       L"menu_copy",
       Qt::Key_Return,
       {}},
      {"opened by the pointer, Up starts at the bottom",
       false,
       {Qt::Key_Up},
       L"menu_delete",
       Qt::Key_Return,
       Qt::ControlModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    duitest::MenuKeysWindow w(kMenuXml);
    ASSERT_TRUE(w.Open(120, 120));
    CPaintManagerUI& pm = w.pm;
    if (c.byKeys) {
      FocusFirstMenuRow(pm, pm.FindControl(L"menulist"));
    } else {
      EXPECT_EQ(pm.GetFocus(), nullptr);
    }
    for (Qt::Key key : c.keys) duitest::KeyClick(w.GetHWND(), key);
    ASSERT_TRUE(pm.GetFocus());
    EXPECT_EQ(pm.GetFocus()->GetName(), c.focused);
    EXPECT_TRUE(pm.Navigator().IsCueShown());
    duitest::KeyClick(w.GetHWND(), c.choose, c.held);
    ASSERT_EQ(w.choices.size(), 1u);
    EXPECT_EQ(w.choices[0].pSender->GetName(), c.focused);
    EXPECT_TRUE(w.choices[0].bFromKeyboard);
    EXPECT_EQ(w.choices[0].wKeyState, ((c.held & Qt::ShiftModifier) ? MK_SHIFT : 0) |
                                          ((c.held & Qt::ControlModifier) ? MK_CONTROL : 0));
    // Chosen by the pointer, the same row says nothing of keys.
    duitest::ClickControl(w.GetHWND(), pm.FindControl(c.focused));
    ASSERT_EQ(w.choices.size(), 2u);
    EXPECT_FALSE(w.choices[1].bFromKeyboard);
    w.DestroyWindow();
  }
}

}  // namespace
