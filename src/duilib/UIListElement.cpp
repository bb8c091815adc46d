/*
 * Two kinds of row without child layout: a plain one that handles events, and one that also draws
 * its text. Row events go through DoRowEvent before the base control sees them. The label row
 * reads colours, padding and columns from the owner's list info at each paint, so it keeps only
 * its own font.
 */
#include "duilib/UIListElement.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

CListElementUI::CListElementUI() { m_cxyFixed.cy = 32; }

LPCTSTR CListElementUI::GetClass() const { return L"ListElementUI"; }

LPVOID CListElementUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ListItem") == 0) return static_cast<IListItemUI*>(this);
  if (std::wcscmp(pstrName, L"ListElement") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CListElementUI::DoEvent(TEventUI& event) {
  // A row with the mouse switched off passes mouse events to its list and returns, so DoRowEvent
  // does not see them.
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pOwner) {
      m_pOwner->DoEvent(event);
    } else {
      CControlUI::DoEvent(event);
    }
    return;
  }
  if (!DoRowEvent(event, false)) CControlUI::DoEvent(event);
}

LPCTSTR CListLabelElementUI::GetClass() const { return L"ListLabelElementUI"; }

LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ListLabelElement") == 0) return this;
  return CListElementUI::GetInterface(pstrName);
}

void CListLabelElementUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}

void CListLabelElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"font") == 0) {
    SetFont(ParseInt(pstrValue));
  } else {
    CListElementUI::SetAttribute(pstrName, pstrValue);
  }
}

void CListLabelElementUI::PaintText(HDC hDC) {
  // Default style values for a row painted while it has no owner.
  const TListInfoUI fallback;
  const TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : &fallback;
  DWORD color = info->dwTextColor;
  // Zero means "not set", so a selected row without a selected colour can still take the hot one.
  if (m_bSelected && info->dwSelectedTextColor) {
    color = info->dwSelectedTextColor;
  } else if ((m_uButtonState & UISTATE_HOT) && info->dwHotTextColor) {
    color = info->dwHotTextColor;
  }
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  RECT rc = m_rcItem;
  rc.left += info->rcTextPadding.left;
  rc.right -= info->rcTextPadding.right;
  rc.top += info->rcTextPadding.top;
  rc.bottom -= info->rcTextPadding.bottom;
  if (info->nColumns > 0) {
    // Under a header the text is the first column's cell and never runs into the next one.
    const RECT& col = info->rcColumn[0];
    // With padding 5, a row from 0 to 400 and a first column from 0 to 100, the text runs from 5
    // to 95.
    rc.left = std::max(rc.left, col.left + info->rcTextPadding.left);
    rc.right = std::min(rc.right, col.right - info->rcTextPadding.right);
  }
  CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, m_iFont >= 0 ? m_iFont : info->nFont,
                          info->uTextStyle);
}

}  // namespace DuiLib
