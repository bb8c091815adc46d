/*
 * Paints an axis element's label only when the side padding leaves it some width.
 */
#include "dubbing/TimeAxisElementUI.h"

using namespace DuiLib;

LPCTSTR CTimeAxisElementUI::GetClass() const { return L"TimeAxisElementUI"; }

void CTimeAxisElementUI::PaintText(HDC hDC) {
  if (m_rcItem.Width() - m_rcTextPadding.left - m_rcTextPadding.right <= 0) return;
  COptionUI::PaintText(hDC);
}
