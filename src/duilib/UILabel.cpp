/*
 * Holds the style of one text, measures it and draws it. The plain setters store a value and
 * invalidate, while SetAttribute turns skin attributes into those setters or into flag changes.
 * Nothing is resolved in advance: GetDisplayText and ResolveColor look up the text and colour
 * names each time they are needed. Measuring and painting both go through GetDisplayText, so a
 * size is worked out from the same text that is drawn.
 */
#include "duilib/UILabel.h"

#include <cwchar>
#include <string_view>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

CLabelUI::CLabelUI() = default;

LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Label") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}

// The name has to go, because ResolveColor prefers it and the new literal colour would otherwise
// not show.
void CLabelUI::SetTextColor(DWORD c) {
  m_dwTextColor = c;
  m_sTextColorName.clear();
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD c) {
  m_dwDisabledTextColor = c;
  Invalidate();
}

void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}

void CLabelUI::SetShowHtml(bool bShowHtml) {
  m_bShowHtml = bShowHtml;
  Invalidate();
}

void CLabelUI::SetReplaceText(bool bReplace) {
  m_bReplaceText = bReplace;
  Invalidate();
}

CDuiString CLabelUI::GetDisplayText() const { return DisplayTextOf(m_sText); }

// A text that is empty, or whose lookup gives nothing, comes back unchanged, so an unknown name
// shows as itself.
CDuiString CLabelUI::DisplayTextOf(const CDuiString& text) const {
  if (m_bReplaceText && !text.IsEmpty()) {
    const CDuiString replaced = CPaintManagerUI::GetXmlText(text);
    if (!replaced.IsEmpty()) return replaced;
  }
  return text;
}

// A name missing from the colour table falls back to the literal colour instead of failing.
DWORD CLabelUI::ResolveColor(const CDuiString& name, DWORD literal) const {
  DWORD color = 0;
  if (!name.IsEmpty() && CPaintManagerUI::GetXmlColor(name, color)) return color;
  return literal;
}

// Wraps to the width of m_rcItem less the side padding, so the answer is only meaningful once the
// label has been given its position.
SIZE CLabelUI::GetTextSize() {
  const int width = m_rcItem.Width() - m_rcTextPadding.left - m_rcTextPadding.right;
  return CRenderEngine::GetTextSize(m_pManager, GetDisplayText(), m_iFont, m_uTextStyle, width,
                                    m_bShowHtml, m_bShowHtml);
}

int CLabelUI::LineHeight(int margin) const {
  const SIZE line = CRenderEngine::GetTextSize(m_pManager, L"", m_iFont, DT_SINGLELINE, 0, false);
  return static_cast<int>(line.cy) + margin;
}

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CControlUI::EstimateSize(szAvailable);
  // Measured as a single line whatever the text style says, since there is no width yet to wrap
  // to. A text 50 wide with side paddings 4 and 6 asks for 60.
  if (m_bAutoCalcWidth && m_cxyFixed.cx == 0) {
    const SIZE text = CRenderEngine::GetTextSize(m_pManager, GetDisplayText(), m_iFont,
                                                 DT_SINGLELINE, 0, m_bShowHtml, m_bShowHtml);
    sz.cx = text.cx + m_rcTextPadding.left + m_rcTextPadding.right;
  }
  if (sz.cy == 0) sz.cy = LineHeight(4);
  return sz;
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring_view name = pstrName;
  const std::wstring value = pstrValue;
  if (name == L"align") {
    // Each word changes only its own axis: "bottom" keeps a centred text centred.
    const auto has = [&value](const wchar_t* word) {
      // "center" is also found inside "vcenter", so a hit after a 'v' is skipped and the search
      // goes on. In "vcenter center" the hit at 1 is passed over and the one at 8 counts.
      for (size_t at = value.find(word); at != std::wstring::npos; at = value.find(word, at + 1)) {
        if (at == 0 || value[at - 1] != L'v') return true;
      }
      return false;
    };
    // DT_LEFT and DT_TOP are zero, so "left" and "top" work by clearing the other flags of their
    // axis.
    if (has(L"left")) m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
    if (has(L"center")) m_uTextStyle = (m_uTextStyle & ~DT_RIGHT) | DT_CENTER;
    if (has(L"right")) m_uTextStyle = (m_uTextStyle & ~DT_CENTER) | DT_RIGHT;
    if (has(L"top")) m_uTextStyle &= ~(DT_VCENTER | DT_BOTTOM);
    if (has(L"vcenter")) m_uTextStyle = (m_uTextStyle & ~DT_BOTTOM) | DT_VCENTER;
    if (has(L"bottom")) m_uTextStyle = (m_uTextStyle & ~DT_VCENTER) | DT_BOTTOM;
    Invalidate();
  } else if (name == L"valign") {
    // All vertical flags are cleared first, so a value that matches neither branch means top.
    m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
    if (value.find(L"vcenter") != std::wstring::npos || value == L"center") {
      m_uTextStyle |= DT_VCENTER;
    } else if (value.find(L"bottom") != std::wstring::npos) {
      m_uTextStyle |= DT_BOTTOM;
    }
    Invalidate();
  } else if (name == L"endellipsis") {
    if (ParseBool(pstrValue)) {
      m_uTextStyle |= DT_END_ELLIPSIS;
    } else {
      m_uTextStyle &= ~DT_END_ELLIPSIS;
    }
  } else if (name == L"multiline" || name == L"wordbreak") {
    // The two flags are swapped as a pair, so that switching one on here cannot leave the other
    // set.
    if (ParseBool(pstrValue)) {
      m_uTextStyle = (m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
    } else {
      m_uTextStyle = (m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE;
    }
  } else if (name == L"font") {
    SetFont(ParseInt(pstrValue));
  } else if (name == L"textcolor") {
    SetTextColor(ParseColor(pstrValue));
  } else if (name == L"xmltextcolor") {
    // The literal colour stays as the fallback. Because SetTextColor clears the name, a
    // "textcolor" that comes after this attribute replaces it, while one before it does not.
    m_sTextColorName = pstrValue;
    Invalidate();
  } else if (name == L"disabledtextcolor") {
    SetDisabledTextColor(ParseColor(pstrValue));
  } else if (name == L"textpadding") {
    SetTextPadding(ParseRect(pstrValue));
  } else if (name == L"showhtml") {
    SetShowHtml(ParseBool(pstrValue));
  } else if (name == L"replacetext") {
    SetReplaceText(ParseBool(pstrValue));
  } else if (name == L"autocalcwidth") {
    m_bAutoCalcWidth = ParseBool(pstrValue);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CLabelUI::PaintText(HDC hDC) {
  DWORD color = ResolveColor(m_sTextColorName, m_dwTextColor);
  // Zero stands for "no colour set", here and for the disabled colour below, so a literal 0 cannot
  // be asked for.
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  if (!IsEnabled()) {
    color = m_dwDisabledTextColor ? m_dwDisabledTextColor
                                  : (m_pManager ? m_pManager->GetDefaultDisabledColor() : color);
  }
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  const CDuiString text = GetDisplayText();
  if (m_bShowHtml) {
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle, nullptr,
                                true);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle);
  }
}

}  // namespace DuiLib
