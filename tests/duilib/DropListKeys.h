#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "duilib/TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIManager.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITabStops.h"

namespace duitest {

// The tab pages that hold the control brought up, as the page brings them up where it is used.
inline void BringUpTabsOf(DuiLib::CControlUI* control) {
  for (DuiLib::CControlUI* c = control; c->GetParent(); c = c->GetParent()) {
    if (auto* tabs =
            static_cast<DuiLib::CTabLayoutUI*>(c->GetParent()->GetInterface(L"TabLayout"))) {
      tabs->SelectItem(c);
    }
  }
}

// A drop list of a page or dialog used from the keys, as a person does: reached with a frame,
// opened with space and walked two rows down, then left with Escape (the value it opened with
// stays and the page hears of none of the rows passed), then opened and walked one row again
// and left with Tab (that row chosen, told once, the keys on the next stop, framed); each time
// only the control with the keys is marked focused, no row of the closed list. The combo
// should show a row with one below it; the tab pages that hold it are brought up first, as the
// page brings them up where they are used (an opened document's pane, the subtitle style).
inline void ExpectDropListKeys(DuiLib::CPaintManagerUI& pm, DuiLib::CComboUI* combo) {
  ASSERT_TRUE(combo);
  BringUpTabsOf(combo);
  pm.UpdateLayout();
  ASSERT_TRUE(combo->IsVisible());
  const int opened = combo->GetCurSel();
  ASSERT_GE(opened, 0);
  ASSERT_LT(opened + 1, combo->GetCount());
  const std::wstring text = combo->GetText().GetData();
  auto told = std::make_shared<int>(0);
  combo->OnNotify += [told](void* param) {
    if (static_cast<DuiLib::TNotifyUI*>(param)->sType == DUI_MSGTYPE_ITEMSELECT) ++*told;
    return true;
  };
  const auto open = [&] {
    pm.Navigator().HandKeysTo(combo, true);
    KeyClick(pm.GetPaintWindow(), Qt::Key_Space);
    return combo->GetDropWindow();
  };

  DuiLib::HWND drop = open();
  ASSERT_TRUE(drop);
  KeyClick(drop, Qt::Key_Down);
  KeyClick(drop, Qt::Key_Down);
  KeyClick(drop, Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(combo->GetCurSel(), opened);
  EXPECT_EQ(std::wstring(combo->GetText().GetData()), text);
  EXPECT_EQ(*told, 0);
  EXPECT_EQ(pm.GetFocus(), combo);
  // The row the keys were on is the list's no more: only the combo is marked focused.
  EXPECT_EQ(FocusedNames(pm.GetRoot()).size(), 1u);

  drop = open();
  ASSERT_TRUE(drop);
  KeyClick(drop, Qt::Key_Down);
  KeyClick(drop, Qt::Key_Tab);
  ASSERT_TRUE(RunUntil([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(combo->GetCurSel(), opened + 1);
  EXPECT_EQ(*told, 1);
  DuiLib::CControlUI* next = pm.GetFocus();
  ASSERT_TRUE(next);
  EXPECT_NE(next, combo);
  EXPECT_TRUE(next->IsFocused());
  EXPECT_EQ(FocusedNames(pm.GetRoot()).size(), 1u);
  // A field shows its caret instead of the frame.
  EXPECT_TRUE(pm.Navigator().IsCueShown() || DuiLib::tabstops::HasNativeField(next));
}

}  // namespace duitest
