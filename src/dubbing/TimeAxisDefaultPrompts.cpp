/*
 * Answers the axis's prompts with stock widgets through one shared, stateless instance: Ask blocks
 * on a message box and returns a number, while ShowMenu fills a list menu and hands it the owner's
 * window.
 */
#include "dubbing/TimeAxisDefaultPrompts.h"

#include <QMessageBox>

#include "duilib/UIManager.h"
#include "ui/ListMenu.h"

CTimeAxisDefaultPrompts& CTimeAxisDefaultPrompts::Instance() {
  static CTimeAxisDefaultPrompts instance;
  return instance;
}

int CTimeAxisDefaultPrompts::Ask(const std::wstring& title, const std::wstring& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdWString(title),
                  QString::fromStdWString(text), QMessageBox::Ok | QMessageBox::Cancel);
  const int answer = box.exec();
  // Qt takes Cancel as the escape button, so closing the box also gives 1.
  if (answer == QMessageBox::Ok) return 0;
  if (answer == QMessageBox::Cancel) return 1;
  return -1;
}

void CTimeAxisDefaultPrompts::ShowMenu(DuiLib::CControlUI* owner,
                                       const std::vector<MenuItem>& items, int height,
                                       DuiLib::POINT ptScreen, bool byKeys) {
  if (!owner || items.empty()) return;
  // The menu deletes itself when its window goes.
  auto* menu = new CListMenu(owner);
  for (const MenuItem& item : items) menu->AddItem(item.text, item.id);
  // An owner without a manager leaves the menu without a parent window.
  DuiLib::HWND parent = owner->GetManager() ? owner->GetManager()->GetPaintWindow() : nullptr;
  menu->ShowAt(height, ptScreen, parent, byKeys);
}
