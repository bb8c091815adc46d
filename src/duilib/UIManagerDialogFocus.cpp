// Where the keys are when a dialog opens, and what the keyboard user reads beside the frame.
#include <QToolTip>
#include <QWidget>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"

namespace DuiLib {

namespace {

// A control the keys can start on: one a person could also click.
bool CanStartOn(CControlUI* c) {
  return c && c->IsVisible() && c->IsEnabled() && c->IsMouseEnabled() && !c->GetPos().IsEmpty();
}

}  // namespace

bool CPaintManagerUI::FocusInitialControl(LPCTSTR pstrFallback) {
  if (!m_pRoot) return false;
  if (m_pFocus) return true;
  UpdateLayout();
  CControlUI* start = nullptr;
  for (const CDuiString& name : {m_sInitialFocus, CDuiString(pstrFallback ? pstrFallback : L"")}) {
    CControlUI* c = name.IsEmpty() ? nullptr : FindControl(name.GetData());
    if (CanStartOn(c)) {
      start = c;
      break;
    }
  }
  // From the named control on: a group named enters on its current item, and a named control
  // that is no stop itself (a row's box) hands the keys to its first one.
  if (!SetFocusFrom(start ? start : m_pRoot)) return false;
  // A native field shows its caret; a frame around it would be a second cue.
  SetFocusCue(m_pFocus && !m_pFocus->GetInterface(L"Edit") && !m_pFocus->GetInterface(L"RichEdit"));
  return true;
}

void CPaintManagerUI::ShowFocusToolTip() {
  if (m_pFocus == m_pToolTipFocus) return;
  m_pToolTipFocus = m_pFocus;
  if (!m_hWndPaint || !m_hWndPaint->isVisible()) return;
  const CDuiString tip = m_pFocus ? m_pFocus->GetToolTip() : CDuiString();
  if (tip.IsEmpty()) {
    QToolTip::hideText();
    return;
  }
  // Just below the frame, where the pointer's tool tip would stand.
  const RECT rc = m_pFocus->GetFocusCueRect();
  QToolTip::showText(m_hWndPaint->mapToGlobal(QPoint(rc.left, rc.bottom + 4)),
                     QString::fromStdWString(tip.GetData()), m_hWndPaint);
}

}  // namespace DuiLib
