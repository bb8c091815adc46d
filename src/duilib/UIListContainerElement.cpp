/*
 * A row that is also a horizontal layout, 40 high unless changed. Events are offered to the row
 * logic in DoRowEvent first, and only those it turns down reach the layout's own handling.
 */
#include "duilib/UIListContainerElement.h"

#include <cwchar>

#include "duilib/UIManager.h"

namespace DuiLib {

CListContainerElementUI::CListContainerElementUI() { m_cxyFixed.cy = 40; }

LPCTSTR CListContainerElementUI::GetClass() const { return L"ListContainerElementUI"; }

LPVOID CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
  if (std::wcscmp(pstrName, L"ListContainerElement") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!DoRowEvent(event, true)) CHorizontalLayoutUI::DoEvent(event);
}

}  // namespace DuiLib
