// Keyboard focus of the window's controls: the Tab order and the focus cue.
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIManager.h"

namespace DuiLib {

namespace {

constexpr QRgb kFocusCueColor = 0xFF2D7FF9;

// The edits hand the focus on to their native field; every other control keeps it in the
// window's own widget.
bool HasNativeField(CControlUI* c) {
  return c->GetInterface(L"Edit") != nullptr || c->GetInterface(L"RichEdit") != nullptr;
}

bool IsTabStop(CControlUI* c) {
  if (c->GetPos().IsEmpty() || !c->IsMouseEnabled()) return false;
  return HasNativeField(c) || c->GetInterface(L"Button") != nullptr ||
         c->GetInterface(L"Combo") != nullptr;
}

// Depth first, in the skin's order: the reading order of the layouts the skins use.
void CollectTabStops(CControlUI* c, std::vector<CControlUI*>& stops) {
  if (!c->IsVisible() || !c->IsEnabled()) return;
  if (IsTabStop(c)) {
    stops.push_back(c);
    // A drop-down's items belong to its list, not to the window's order.
    if (c->GetInterface(L"Combo")) return;
  }
  auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
  if (!box) return;
  for (int i = 0; i < box->GetCount(); ++i) CollectTabStops(box->GetItemAt(i), stops);
}

}  // namespace

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  if (!m_pRoot) return false;
  UpdateLayout();
  std::vector<CControlUI*> stops;
  CollectTabStops(m_pRoot, stops);
  if (stops.empty()) return false;
  const auto at = std::find(stops.begin(), stops.end(), m_pFocus);
  const int count = static_cast<int>(stops.size());
  int next = 0;
  if (at == stops.end()) {
    next = bForward ? 0 : count - 1;
  } else {
    const int index = static_cast<int>(at - stops.begin());
    next = (index + (bForward ? 1 : count - 1)) % count;
  }
  CControlUI* target = stops[static_cast<size_t>(next)];
  // A native field still holding the keys would go on taking them from a button's focus.
  if (!HasNativeField(target) && m_hWndPaint) m_hWndPaint->setFocus(Qt::TabFocusReason);
  SetFocus(target);
  SetFocusCue(m_pFocus && !HasNativeField(m_pFocus));
  return true;
}

bool CPaintManagerUI::RestoreFocus() {
  if (!m_hWndPaint) return false;
  CControlUI* focus = m_pFocus;
  if (focus && HasNativeField(focus) && focus->IsVisible() && focus->IsEnabled()) {
    // The control's own focus event puts the native field's focus back.
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = focus;
    focus->Event(event);
    if (m_hWndPaint->focusWidget() && m_hWndPaint->focusWidget() != m_hWndPaint) return true;
  }
  m_hWndPaint->setFocus(Qt::ActiveWindowFocusReason);
  return true;
}

void CPaintManagerUI::SetFocusCue(bool bShown) {
  if (!bShown && !m_bFocusCue) return;
  m_bFocusCue = bShown;
  // The frame may have stood around another control before.
  Invalidate();
}

void CPaintManagerUI::PaintFocusCue(HDC hDC) {
  if (!m_bFocusCue || !m_pFocus || !hDC || !m_pFocus->IsVisible() || HasNativeField(m_pFocus))
    return;
  const RECT& rc = m_pFocus->GetPos();
  if (rc.IsEmpty()) return;
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  hDC->setPen(QPen(QColor::fromRgba(kFocusCueColor), 2));
  hDC->setBrush(Qt::NoBrush);
  hDC->drawRoundedRect(QRectF(rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2), 4, 4);
  hDC->restore();
}

}  // namespace DuiLib
