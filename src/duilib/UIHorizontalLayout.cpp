/*
 * A container whose children are placed by the inherited LayoutLine, run again after each SetPos
 * has handed the new rectangle to CControlUI.
 */
#include "duilib/UIHorizontalLayout.h"

#include <cwchar>

namespace DuiLib {

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"HorizontalLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  LayoutLine(true);
}

}  // namespace DuiLib
