/*
 * Keeps a value within a range and paints the matching share of the control's rectangle as a bar.
 * The range, value and direction setters, called directly or through skin attributes, store the
 * new state and ask for a repaint. The filled part is not stored: painting works it out afresh
 * from the current state.
 */
#include "duilib/UIProgress.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIRender.h"

namespace DuiLib {

CProgressUI::CProgressUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER; }

LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Progress") == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
  Invalidate();
}

void CProgressUI::SetMinValue(int nMin) {
  m_nMin = nMin;
  Invalidate();
}

void CProgressUI::SetMaxValue(int nMax) {
  m_nMax = nMax;
  Invalidate();
}

void CProgressUI::SetValue(int nValue) {
  // Fitted to the range held at this moment, so a wider range has to be set first: with the
  // maximum still 100, 150 becomes 100. The bounds are sorted because std::clamp needs the lower
  // one first.
  m_nValue = std::clamp(nValue, std::min(m_nMin, m_nMax), std::max(m_nMin, m_nMax));
  Invalidate();
}

RECT CProgressUI::FilledRect() const {
  RECT rc = m_rcItem;
  const int span = m_nMax - m_nMin;
  // An empty range (min == max) shows nothing filled instead of dividing by zero.
  if (span <= 0) {
    if (m_bHorizontal) {
      rc.right = rc.left;
    } else {
      rc.top = rc.bottom;
    }
    return rc;
  }
  // Widened so that the product below cannot overflow an int. With a range of 0 to 200, a value of
  // 50 and a width of 300, 50 * 300 / 200 fills 75.
  const long long part = static_cast<long long>(m_nValue - m_nMin);
  if (m_bHorizontal) {
    rc.right = rc.left + static_cast<long>(part * m_rcItem.Width() / span);
  } else {
    // A vertical bar grows upwards from the bottom edge.
    rc.top = rc.bottom - static_cast<long>(part * m_rcItem.Height() / span);
  }
  return rc;
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"foreimage") {
    m_sForeImage = pstrValue;
  } else if (name == L"forecolor") {
    m_dwForeColor = ParseColor(pstrValue);
  } else if (name == L"hor") {
    SetHorizontal(ParseBool(pstrValue));
  } else if (name == L"min") {
    SetMinValue(ParseInt(pstrValue));
  } else if (name == L"max") {
    SetMaxValue(ParseInt(pstrValue));
  } else if (name == L"value") {
    SetValue(ParseInt(pstrValue));
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  const RECT filled = FilledRect();
  if (filled.IsEmpty()) return;
  if (m_dwForeColor) {
    // The rounding never exceeds the shorter side of the filled part: a fill 6 wide and 20 high
    // with a rounding of 10 uses 6.
    const int r = std::min<long>(m_cxyBorderRound.cx, std::min(filled.Width(), filled.Height()));
    if (r > 0) {
      CRenderEngine::FillRoundRect(hDC, filled, r, r, m_dwForeColor);
    } else {
      CRenderEngine::DrawColor(hDC, filled, m_dwForeColor);
    }
  }
  if (!m_sForeImage.IsEmpty()) DrawImage(hDC, m_sForeImage, &filled);
}

}  // namespace DuiLib
