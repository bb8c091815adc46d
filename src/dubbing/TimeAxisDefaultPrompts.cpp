#include "dubbing/TimeAxisDefaultPrompts.h"

#include <QMessageBox>

#include <algorithm>

#include "duilib/UIManager.h"
#include "duilib/UIMenu.h"

CTimeAxisDefaultPrompts& CTimeAxisDefaultPrompts::Instance() {
  static CTimeAxisDefaultPrompts instance;
  return instance;
}

int CTimeAxisDefaultPrompts::Ask(const std::wstring& title, const std::wstring& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdWString(title),
                  QString::fromStdWString(text), QMessageBox::Ok | QMessageBox::Cancel);
  const int answer = box.exec();
  if (answer == QMessageBox::Ok) return 0;
  if (answer == QMessageBox::Cancel) return 1;
  return -1;
}

void CTimeAxisDefaultPrompts::ShowMenu(DuiLib::CControlUI* owner,
                                       const std::vector<MenuItem>& items, int height,
                                       DuiLib::POINT ptScreen, bool byKeys) {
  // The menu window reports the chosen row; each row's tag carries the item id.
  std::wstring xml =
      L"<Window size=\"96," + std::to_wstring(height) + L"\"><List name=\"menulist\">";
  for (const MenuItem& item : items) {
    std::wstring text;
    for (wchar_t c : item.text) {
      if (c == L'"') {
        text += L"&quot;";
      } else if (c == L'&') {
        text += L"&amp;";
      } else if (c == L'<') {
        text += L"&lt;";
      } else {
        text += c;
      }
    }
    xml += L"<MenuElement text=\"" + text + L"\" height=\"" +
           std::to_wstring(height / std::max<size_t>(items.size(), 1)) + L"\" tag=\"" +
           std::to_wstring(item.id) + L"\"/>";
  }
  xml += L"</List></Window>";
  DuiLib::CMenuWnd::ShowMenu(owner, xml.c_str(), ptScreen, byKeys);
}
