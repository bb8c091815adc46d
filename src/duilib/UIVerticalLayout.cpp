#include "duilib/UIVerticalLayout.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIScrollBar.h"

namespace DuiLib {

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"VerticalLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT content = ContentRect();
  const SIZE available{content.Width(), content.Height()};

  // First pass: what the fixed children take and how many share the rest.
  int adjustables = 0;
  int cyFixed = 0;
  int visible = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    SIZE sz = c->EstimateSize(available);
    if (sz.cy == 0) {
      ++adjustables;
    } else {
      sz.cy = std::clamp<long>(sz.cy, c->GetMinHeight(),
                               std::max(c->GetMaxHeight(), c->GetMinHeight()));
      cyFixed += sz.cy;
    }
    const RECT pad = c->GetPadding();
    cyFixed += pad.top + pad.bottom;
    ++visible;
  }
  if (visible > 1) cyFixed += (visible - 1) * m_iChildPadding;

  const bool scrolling = m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible();
  int cyExpand = 0;
  int cyRemain = 0;
  if (adjustables > 0) {
    const int rest = std::max<int>(0, available.cy - cyFixed);
    cyExpand = rest / adjustables;
    cyRemain = rest - cyExpand * adjustables;
  }

  // Second pass: place them; the last shared child takes the rounding remainder.
  int y = content.top - (scrolling ? m_pVerticalScrollBar->GetScrollPos() : 0);
  int adjustSeen = 0;
  int cyNeeded = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible() || c->IsFloat()) continue;
    const RECT pad = c->GetPadding();
    SIZE sz = c->EstimateSize(available);
    if (sz.cy == 0) {
      ++adjustSeen;
      sz.cy = cyExpand + (adjustSeen == adjustables ? cyRemain : 0);
    }
    sz.cy =
        std::clamp<long>(sz.cy, c->GetMinHeight(), std::max(c->GetMaxHeight(), c->GetMinHeight()));
    long width = sz.cx;
    const long full = available.cx - pad.left - pad.right;
    if (width == 0 || width > full) width = full;
    width = std::clamp<long>(width, c->GetMinWidth(), std::max(c->GetMaxWidth(), c->GetMinWidth()));
    y += pad.top;
    c->SetPos({content.left + pad.left, y, content.left + pad.left + width, y + sz.cy}, false);
    y += sz.cy + pad.bottom + m_iChildPadding;
    cyNeeded += sz.cy + pad.top + pad.bottom;
  }
  if (visible > 1) cyNeeded += (visible - 1) * m_iChildPadding;
  ProcessScrollBar(content, 0, cyNeeded);
}

}  // namespace DuiLib
