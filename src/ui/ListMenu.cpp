/*
 * Fills a menu at run time with rows made from texts and ids, and tells the control that opened it
 * which row was chosen. Rows given before the window exists wait until InitWindow passes them to
 * BuildItem; later ones go there directly. A click only records the id and tag and closes the
 * window. The destructor sends the notification, so the owner hears of a choice when the menu
 * object itself goes.
 */
#include "ui/ListMenu.h"

#include <QWidget>

#include <string>

#include "duilib/UIDelegate.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UILabel.h"
#include "duilib/UIList.h"

CListMenu::CListMenu(DuiLib::CControlUI* owner)
    : _owner(std::make_shared<DuiLib::CControlUI*>(owner)) {
  if (owner) {
    // The handler holds a weak reference: an owner that outlives the menu finds nothing to clear,
    // and one that dies first leaves a null for the destructor to see.
    std::weak_ptr<DuiLib::CControlUI*> watch = _owner;
    owner->OnDestroy += [watch](void*) {
      if (auto o = watch.lock()) *o = nullptr;
      return true;
    };
  }
}

CListMenu::~CListMenu() {
  DuiLib::CControlUI* owner = _owner ? *_owner : nullptr;
  if (!_chosen || !owner || !owner->GetManager()) return;
  owner->GetManager()->SendNotify(owner, L"clickmenuitem", static_cast<DuiLib::WPARAM>(_chosenId),
                                  static_cast<DuiLib::LPARAM>(_chosenTag));
}

void CListMenu::ShowAt(int height, DuiLib::POINT& pt, DuiLib::HWND parent, bool byKeys) {
  // With a work area ending at 1920, a pt.x of 1900 plus the width 96 gives 1996, so the menu
  // opens at 1804, left of the point.
  pt = Place(pt, {kWidth, height}, WorkAreaAt(pt));
  SetOpenedByKeys(byKeys);
  // InitWindow sizes the window from these two, so they are set before CreateMenu.
  _width = kWidth;
  _height = height;
  CreateMenu(parent, nullptr, nullptr, L"menu\\CommonMenu.xml", pt.x, pt.y);
}

void CListMenu::InitWindow() {
  _menuList = dynamic_cast<DuiLib::CListUI*>(_pm.FindControl(L"menulist"));
  if (_width > 0 && _height > 0) MoveWindow(0, 0, _width, _height, false, true);
  std::vector<std::pair<std::wstring, int>> waiting;
  waiting.swap(_waitingItems);
  for (const auto& [text, id] : waiting) BuildItem(text, id);
}

void CListMenu::AddItem(const std::wstring& text, int id) {
  // Items given before the window exists would otherwise be lost, leaving an empty menu that
  // holds the input until Esc.
  if (!_menuList && !GetHWND()) {
    _waitingItems.emplace_back(text, id);
    return;
  }
  BuildItem(text, id);
}

void CListMenu::BuildItem(const std::wstring& text, int id) {
  if (!_menuList) return;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* item = builder.Create(L"menu\\MenuItem.xml");
  if (!item) return;
  DuiLib::CControlUI* button = item->FindControl(
      [](DuiLib::CControlUI* c, void* name) -> DuiLib::CControlUI* {
        return c->GetName() == static_cast<const wchar_t*>(name) ? c : nullptr;
      },
      const_cast<wchar_t*>(L"btn_menu"), DuiLib::UIFIND_ALL);
  if (!button) {
    // Not yet added to the list, the item still belongs to this method.
    delete item;
    return;
  }
  button->OnNotify += DuiLib::MakeDelegate(this, &CListMenu::OnItemClick);
  button->SetText(text.c_str());
  if (auto* label = dynamic_cast<DuiLib::CLabelUI*>(button)) {
    DuiLib::RECT padding = label->GetTextPadding();
    padding.left = 22;
    label->SetTextPadding(padding);
  }
  button->SetUserData(std::to_wstring(id).c_str());
  button->SetTag(0);
  button->SetEnabled(true);
  item->SetEnabled(true);
  _menuList->Add(item);
}

bool CListMenu::OnItemClick(void* param) {
  const auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  // Once a choice is recorded, further clicks change nothing.
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK || !msg->pSender || _chosen) return true;
  try {
    _chosenId = std::stoi(std::wstring(msg->pSender->GetUserData()));
  } catch (const std::exception&) {
    // User data that is no number, or one too large for an int, leaves the menu open with nothing
    // chosen.
    return true;
  }
  _chosenTag = static_cast<int>(msg->pSender->GetTag());
  _chosen = true;
  ShowWindow(false);
  // Hiding a Qt pop-up does not always move the focus: close it outright.
  if (!_isClosing) CloseWindow(1);
  return true;
}
