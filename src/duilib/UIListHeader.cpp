/*
 * Builds the title strip of a list from two controls: a horizontal layout of fixed height, and
 * labels that paint their own dividing lines. Both answer an interface lookup for their own name
 * and pass other names to their base class.
 */
#include "duilib/UIListHeader.h"

#include <cwchar>

#include "duilib/UIRender.h"

namespace DuiLib {

CListHeaderUI::CListHeaderUI() { m_cxyFixed.cy = 32; }

LPCTSTR CListHeaderUI::GetClass() const { return L"ListHeaderUI"; }

LPVOID CListHeaderUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ListHeader") == 0) return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

SIZE CListHeaderUI::EstimateSize(SIZE) { return {0, m_cxyFixed.cy}; }

CListHeaderItemUI::CListHeaderItemUI() {
  m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_CENTER;
  m_rcTextPadding = {8, 0, 8, 0};
}

LPCTSTR CListHeaderItemUI::GetClass() const { return L"ListHeaderItemUI"; }

LPVOID CListHeaderItemUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ListHeaderItem") == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

void CListHeaderItemUI::PaintBorder(HDC hDC) {
  // A thin rule under the titles; a short separator at the right of each column.
  CRenderEngine::DrawColor(hDC,
                           {m_rcItem.left, m_rcItem.bottom - 1, m_rcItem.right, m_rcItem.bottom},
                           m_dwBorderColor ? m_dwBorderColor : 0xFFE3E5EA);
  const int inset = m_rcItem.Height() / 4;
  CRenderEngine::DrawColor(
      hDC, {m_rcItem.right - 1, m_rcItem.top + inset, m_rcItem.right, m_rcItem.bottom - inset},
      0xFFE3E5EA);
}

}  // namespace DuiLib
