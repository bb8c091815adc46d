/*
 * Lays out its children again whenever it is positioned, and defers unknown interface names to the
 * container.
 */
#include "duilib/UIVerticalLayout.h"

#include <cwchar>

namespace DuiLib {

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"VerticalLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  // Takes no rectangle, so SetPos above must run first.
  LayoutLine(false);
}

}  // namespace DuiLib
