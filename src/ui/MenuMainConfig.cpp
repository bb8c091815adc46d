/*
 * Runs the two menus whose rows are fixed in their skins, one for the title bar and one for the
 * tray. Each constructor opens its menu at once, InitWindow hooks up the rows, and a click is
 * reported as the row's position under the menu's message id.
 */
#include "ui/MenuMainConfig.h"

#include <QWidget>

#include "duilib/UIDelegate.h"
#include "duilib/UIList.h"
#include "logic/MsgIds.h"
#include "ui/MenuTrayWnd.h"

void CFixedMenuWnd::Open(const wchar_t* skinPath, int x, int y) {
  // The object deletes itself when creation fails; only a made window is touched after.
  if (!CreateMenu(_owner, nullptr, nullptr, skinPath, x, y)) return;
  DuiLib::SetForegroundWindow(GetHWND());
  GetHWND()->raise();
}

void CFixedMenuWnd::InitWindow() {
  auto* list = dynamic_cast<DuiLib::CListUI*>(_pm.FindControl(L"menulist"));
  if (!list) return;
  for (int i = 0; i < 4; ++i) {
    DuiLib::CControlUI* item = list->GetItemAt(i);
    // A skin with fewer rows simply has fewer handlers.
    if (!item) continue;
    item->OnEvent += DuiLib::MakeDelegate(this, &CFixedMenuWnd::OnItemHover);
    item->OnNotify += DuiLib::MakeDelegate(this, &CFixedMenuWnd::OnItemClick);
  }
  MoveWindow(0, 0, 92, 120, false, true);
}

bool CFixedMenuWnd::OnItemHover(void* param) {
  const auto* event = static_cast<DuiLib::TEventUI*>(param);
  if (!event || !event->pSender) return true;
  const wchar_t* color = nullptr;
  if (event->Type == DuiLib::UIEVENT_MOUSEENTER) color = L"THEME_COLOR_01";
  if (event->Type == DuiLib::UIEVENT_MOUSELEAVE) color = L"NEUTRAL_COLOR_02";
  // Events other than the mouse entering or leaving keep the label's colour.
  if (!color) return true;
  if (DuiLib::CControlUI* label = _pm.FindSubControlByName(event->pSender, L"lb_itemname")) {
    label->SetAttribute(L"xmltextcolor", color);
  }
  return true;
}

bool CFixedMenuWnd::OnItemClick(void* param) {
  const auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_ITEMCLICK || _isClosing) return true;
  auto* list = dynamic_cast<DuiLib::CListUI*>(_pm.FindControl(L"menulist"));
  // The position in the list is what gets reported, so reordering the rows in the skin changes
  // what each one means to the receiver.
  const int index = list ? list->GetItemIndex(msg->pSender) : -1;
  if (index < 0) return true;
  // Hidden before the report, so the menu is off the screen whatever the receiver opens.
  ShowWindow(false);
  Report(_msgId, static_cast<uintptr_t>(index));
  CloseWindow(1);
  return true;
}

CMenuMainConfig::CMenuMainConfig(DuiLib::HWND owner, int x, int y, bool byKeys)
    : CFixedMenuWnd(owner, MSG_MAINWND_POP_MENU) {
  // Must come before Open, since CreateMenu reads it to decide on the first row's focus.
  SetOpenedByKeys(byKeys);
  Open(L"MainWnd\\ConfigMenu.xml", x, y);
}

CMenuTrayWnd::CMenuTrayWnd(DuiLib::HWND owner, int x, int y)
    : CFixedMenuWnd(owner, MSG_TRAY_POP_MENU) {
  Open(L"MainWnd\\TrayMenu.xml", x, y);
}
