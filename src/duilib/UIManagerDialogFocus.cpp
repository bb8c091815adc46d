// Where the keys are when a dialog opens, and what the keyboard user reads beside the frame.
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <string>

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UITipLabel.h"

namespace DuiLib {

namespace {

// A control the keys can start on: one a person could also click; a list or grid with an item.
bool CanStartOn(CControlUI* c) {
  if (!c || !c->IsVisible() || !c->IsEnabled() || !c->IsMouseEnabled() || c->GetPos().IsEmpty())
    return false;
  if (!c->IsTabGroup()) return true;
  if (auto* list = static_cast<CListUI*>(c->GetInterface(L"List"))) return list->GetCount() > 0;
  auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
  return box && box->GetCount() > 0;
}

// The tool tip the keyboard shows, one per window.
QLabel* KeyboardTip(QWidget* window, bool make) {
  return WindowTip(window, QStringLiteral("keyboard_tip"), make);
}

}  // namespace

bool CPaintManagerUI::FocusInitialControl(LPCTSTR pstrFallback) {
  if (!m_pRoot) return false;
  if (!m_pFocus) {
    // Whatever the window's own code added since its last layout has its place before the
    // keys look for it.
    NeedUpdate();
    UpdateLayout();
    // The skin names one or more controls, the first that can take the keys wins (a page of
    // the dialog may be hidden); then the fallback.
    std::wstring names = m_sInitialFocus.GetData();
    if (pstrFallback && *pstrFallback) names += std::wstring(L",") + pstrFallback;
    CControlUI* start = nullptr;
    for (size_t at = 0; at <= names.size() && !start;) {
      const size_t comma = std::min(names.find(L',', at), names.size());
      const std::wstring name = names.substr(at, comma - at);
      CControlUI* c = name.empty() ? nullptr : FindControl(name.c_str());
      if (CanStartOn(c)) start = c;
      at = comma + 1;
    }
    // From the named control on: a group named enters on its current item, and a named control
    // that is no stop itself (a row's box) hands the keys to its first one.
    if (!SetFocusFrom(start ? start : m_pRoot)) return false;
  }
  // A native field shows its caret; a frame around it would be a second cue. Any other control
  // takes the keys through the window's own widget, not a native field Qt would pick.
  const bool native = m_pFocus->GetInterface(L"Edit") || m_pFocus->GetInterface(L"RichEdit");
  if (!native && m_hWndPaint) m_hWndPaint->setFocus(Qt::OtherFocusReason);
  SetFocusCue(!native);
  return true;
}

void CPaintManagerUI::ShowFocusToolTip() {
  if (m_pFocus == m_pToolTipFocus) return;
  m_pToolTipFocus = m_pFocus;
  if (!m_hWndPaint) return;
  QLabel* label = KeyboardTip(m_hWndPaint, false);
  const CDuiString tip = m_pFocus ? m_pFocus->GetToolTip() : CDuiString();
  if (tip.IsEmpty() || !m_hWndPaint->isVisible()) {
    if (label) label->hide();
    return;
  }
  // Just below the frame, where the pointer's tool tip would stand.
  const RECT rc = m_pFocus->GetFocusCueRect();
  ShowWindowTip(KeyboardTip(m_hWndPaint, true), QString::fromStdWString(tip.GetData()),
                QPoint(rc.left, rc.bottom + 6));
}

void CPaintManagerUI::HideFocusToolTip() {
  m_pToolTipFocus = nullptr;
  if (QLabel* label = m_hWndPaint ? KeyboardTip(m_hWndPaint, false) : nullptr) label->hide();
}

}  // namespace DuiLib
