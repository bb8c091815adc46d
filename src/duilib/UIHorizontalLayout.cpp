#include "duilib/UIHorizontalLayout.h"

#include <algorithm>
#include <cwchar>

namespace DuiLib {

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"HorizontalLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT content = ContentRect();
  const SIZE available{content.Width(), content.Height()};

  int adjustables = 0;
  int cxFixed = 0;
  int visible = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    SIZE sz = c->EstimateSize(available);
    if (sz.cx == 0) {
      ++adjustables;
    } else {
      sz.cx =
          std::clamp<long>(sz.cx, c->GetMinWidth(), std::max(c->GetMaxWidth(), c->GetMinWidth()));
      cxFixed += sz.cx;
    }
    const RECT pad = c->GetPadding();
    cxFixed += pad.left + pad.right;
    ++visible;
  }
  if (visible > 1) cxFixed += (visible - 1) * m_iChildPadding;

  int cxExpand = 0;
  int cxRemain = 0;
  if (adjustables > 0) {
    const int rest = std::max<int>(0, available.cx - cxFixed);
    cxExpand = rest / adjustables;
    cxRemain = rest - cxExpand * adjustables;
  }

  int x = content.left;
  int adjustSeen = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible() || c->IsFloat()) continue;
    const RECT pad = c->GetPadding();
    SIZE sz = c->EstimateSize(available);
    if (sz.cx == 0) {
      ++adjustSeen;
      sz.cx = cxExpand + (adjustSeen == adjustables ? cxRemain : 0);
    }
    sz.cx = std::clamp<long>(sz.cx, c->GetMinWidth(), std::max(c->GetMaxWidth(), c->GetMinWidth()));
    long height = sz.cy;
    const long full = available.cy - pad.top - pad.bottom;
    if (height == 0 || height > full) height = full;
    height =
        std::clamp<long>(height, c->GetMinHeight(), std::max(c->GetMaxHeight(), c->GetMinHeight()));
    x += pad.left;
    const long top = content.top + pad.top;
    c->SetPos({x, top, x + sz.cx, top + height}, false);
    x += sz.cx + pad.right + m_iChildPadding;
  }
}

}  // namespace DuiLib
