/*
 * Adds a selected state to the button, alone as a toggle or in a named group where choosing one
 * clears the others. Clicks come through Activate and skin settings through SetAttribute; both end
 * in Selected, which changes the flag, clears the group and sends the notification. The paint
 * methods use the selected look where one is set and otherwise leave the work to CButtonUI.
 */
#include "duilib/UIOption.h"

#include <cwchar>
#include <string_view>
#include <vector>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

namespace {

struct GroupQuery {
  CDuiString group;
  std::vector<COptionUI*> options;
};

// Gathers the group for Selected. Returning null keeps the search going through the whole tree
// instead of stopping at the first match.
CControlUI* CollectGroup(CControlUI* c, LPVOID p) {
  auto* q = static_cast<GroupQuery*>(p);
  if (auto* o = static_cast<COptionUI*>(c->GetInterface(L"Option"))) {
    if (o->GetGroup() == q->group) q->options.push_back(o);
  }
  return nullptr;
}

}  // namespace

LPCTSTR COptionUI::GetClass() const { return L"OptionUI"; }

LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Option") == 0) return this;
  return CButtonUI::GetInterface(pstrName);
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  // Without a real change nothing is sent or repainted, so setting the same state twice is
  // harmless.
  if (m_bSelected == bSelected) return;
  // Set before the group is cleared, so a handler told of another option's change already sees
  // this one as selected.
  m_bSelected = bSelected;
  if (m_bSelected && !m_sGroupName.IsEmpty() && m_pManager && m_pManager->GetRoot()) {
    // The group is gathered in full before any option changes, so handlers do not run in the
    // middle of the search. The nested calls pass false and so do not search again. With A
    // selected and B chosen, A sends 0 first and then B sends 1.
    GroupQuery q{m_sGroupName, {}};
    m_pManager->GetRoot()->FindControl(CollectGroup, &q, UIFIND_ALL);
    for (COptionUI* o : q.options) {
      if (o != this) o->Selected(false, bTriggerEvent);
    }
  }
  if (bTriggerEvent && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, m_bSelected ? 1 : 0);
  }
  Invalidate();
}

bool COptionUI::Activate() {
  // A click, as on any button, then the selection it makes: an option of a group chosen once
  // more says nothing else, and its click is how a window hears of it. A window closes from its
  // handlers only once the event is over, so the option is still there for its selection.
  if (!CButtonUI::Activate()) return false;
  if (!m_sGroupName.IsEmpty()) {
    // A click cannot clear a grouped option; only choosing another one, or a direct call to
    // Selected, does that.
    Selected(true);
  } else {
    Selected(!m_bSelected);
  }
  return true;
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring_view name = pstrName;
  if (name == L"group") {
    SetGroup(pstrValue);
  } else if (name == L"selected") {
    // Sends no notification, as a skin being applied is no choice by the user. The other options
    // are cleared only if the group name is already set, so "group" has to come before "selected".
    Selected(ParseBool(pstrValue), false);
  } else if (name == L"selectedimage") {
    m_sSelectedImage = pstrValue;
  } else if (name == L"selectedhotimage") {
    m_sSelectedHotImage = pstrValue;
  } else if (name == L"selectedbkimage") {
    m_sSelectedBkImage = pstrValue;
  } else if (name == L"selectedforeimage") {
    m_sSelectedForeImage = pstrValue;
  } else if (name == L"selectedbkcolor") {
    m_dwSelectedBkColor = ParseColor(pstrValue);
  } else if (name == L"selectedtextcolor") {
    m_dwSelectedTextColor = ParseColor(pstrValue);
  } else if (name == L"selectedtext") {
    SetSelectedText(pstrValue);
  } else if (name == L"xmlselectedtextcolor") {
    m_sSelectedTextColorName = pstrValue;
  } else {
    CButtonUI::SetAttribute(pstrName, pstrValue);
  }
}

void COptionUI::PaintBkColor(HDC hDC) {
  // Zero means no selected colour is set, and the button's own background is painted.
  if (m_bSelected && m_dwSelectedBkColor) {
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
      CRenderEngine::FillRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                   m_dwSelectedBkColor);
    } else {
      CRenderEngine::DrawColor(hDC, m_rcItem, m_dwSelectedBkColor);
    }
    return;
  }
  CButtonUI::PaintBkColor(hDC);
}

void COptionUI::PaintBkImage(HDC hDC) {
  if (m_bSelected && !m_sSelectedBkImage.IsEmpty()) {
    DrawImage(hDC, m_sSelectedBkImage);
    return;
  }
  CButtonUI::PaintBkImage(hDC);
}

void COptionUI::PaintStatusImage(HDC hDC) {
  if (m_bSelected) {
    // The hot picture is used only under the pointer and only when there is one; otherwise the
    // selected picture serves for both.
    const CDuiString& image = (m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.IsEmpty()
                                  ? m_sSelectedHotImage
                                  : m_sSelectedImage;
    if (!image.IsEmpty()) {
      DrawImage(hDC, image);
      // The fore image (an icon, a tick) still goes over the selected background.
      const CDuiString& fore = m_sSelectedForeImage.IsEmpty() ? m_sForeImage : m_sSelectedForeImage;
      if (!fore.IsEmpty()) DrawImage(hDC, fore);
      return;
    }
  }
  CButtonUI::PaintStatusImage(hDC);
}

void COptionUI::SetSelectedText(LPCTSTR pstrText) {
  m_sSelectedText = pstrText ? pstrText : L"";
  // While the option is not selected this text is not on show, so there is nothing to repaint.
  if (m_bSelected) Invalidate();
}

CDuiString COptionUI::GetDisplayText() const {
  if (m_bSelected && !m_sSelectedText.IsEmpty()) return DisplayTextOf(m_sSelectedText);
  return CButtonUI::GetDisplayText();
}

void COptionUI::PaintText(HDC hDC) {
  if (!m_bSelected) {
    CButtonUI::PaintText(hDC);
    return;
  }
  const DWORD color = ResolveColor(m_sSelectedTextColorName, m_dwSelectedTextColor);
  // Neither a named nor a direct selected colour is set, so the button paints the text as it would
  // for any state.
  if (color == 0) {
    CButtonUI::PaintText(hDC);
    return;
  }
  // The padding is taken from a copy, since m_rcItem is the option's real place and must not
  // shrink with each paint.
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  CRenderEngine::DrawText(hDC, m_pManager, rc, GetDisplayText(), color, m_iFont, m_uTextStyle);
}

}  // namespace DuiLib
