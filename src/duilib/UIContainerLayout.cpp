// The row and column layout shared by the horizontal and vertical layouts (and the controls
// built on them), written once for both axes.
#include <algorithm>
#include <vector>

#include "duilib/UIContainer.h"
#include "duilib/UIScrollBar.h"

namespace DuiLib {

namespace {

// Axis 0 is x, axis 1 is y.
long Lo(const RECT& r, int axis) { return axis == 0 ? r.left : r.top; }
long Hi(const RECT& r, int axis) { return axis == 0 ? r.right : r.bottom; }
long Along(const SIZE& s, int axis) { return axis == 0 ? s.cx : s.cy; }

long Bound(const CControlUI* c, int axis, long v) {
  const long lo = axis == 0 ? c->GetMinWidth() : c->GetMinHeight();
  const long hi = axis == 0 ? c->GetMaxWidth() : c->GetMaxHeight();
  return std::clamp(v, lo, std::max(lo, hi));
}

long Fixed(const CControlUI* c, int axis) {
  return axis == 0 ? c->GetFixedWidth() : c->GetFixedHeight();
}

// Where a child of `size` goes in a span from `lo` of `length`: at the start, centred or at
// the end.
long Aligned(long lo, long length, long size, UINT align) {
  if (align & (DT_CENTER | DT_VCENTER)) return lo + (length - size) / 2;
  if (align & (DT_RIGHT | DT_BOTTOM)) return lo + length - size;
  return lo;
}

struct Item {
  CControlUI* control;
  RECT pad;
  long size = 0;   // along the main axis; 0 while it shares the rest
  long cross = 0;  // across; 0 fills the line
  bool shared = false;
};

}  // namespace

void CContainerUI::LayoutLine(bool bHorizontal) {
  const int m = bHorizontal ? 0 : 1;
  const int x = 1 - m;
  const RECT content = ContentRect();
  const SIZE scroll = ScrollOffset();
  const SIZE available{content.Width(), content.Height()};
  const long view = Along(available, m);
  const CScrollBarUI* crossBar = bHorizontal ? m_pVerticalScrollBar : m_pHorizontalScrollBar;
  const UINT mainAlign = bHorizontal ? m_uChildAlign : m_uChildVAlign;
  const UINT crossAlign = bHorizontal ? m_uChildVAlign : m_uChildAlign;

  // First pass: what the fixed children take and how many share the rest.
  std::vector<Item> items;
  long fixedTotal = 0;
  long crossWidest = 0;
  int sharers = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    Item it{c, c->GetPadding()};
    const SIZE estimate = c->EstimateSize(available);
    if (Along(estimate, m) == 0) {
      it.shared = true;
      ++sharers;
    } else {
      it.size = Bound(c, m, Along(estimate, m));
    }
    // Across a row only a fixed height counts: a text control's estimated height is for
    // columns.
    it.cross = bHorizontal ? Fixed(c, x) : Along(estimate, x);
    if (it.cross != 0) {
      crossWidest = std::max(crossWidest, Bound(c, x, it.cross) + Lo(it.pad, x) + Hi(it.pad, x));
    }
    fixedTotal += it.size + Lo(it.pad, m) + Hi(it.pad, m);
    items.push_back(it);
  }
  if (!bHorizontal) crossWidest = std::max(crossWidest, m_cxMinContent);
  const long gaps = items.size() > 1 ? static_cast<long>(items.size() - 1) * m_iChildPadding : 0;
  fixedTotal += gaps;

  const long expand = sharers > 0 ? std::max(0L, (view - fixedTotal) / sharers) : 0;
  // Across, a line is as wide as the view, or as the widest child when a bar scrolls it.
  const long crossView =
      crossBar ? std::max(Along(available, x), crossWidest) : Along(available, x);
  long pos = Lo(content, m) - Along(scroll, m);
  const long crossStart = Lo(content, x) - Along(scroll, x);
  if (sharers == 0 && fixedTotal < view) pos = Aligned(pos, view, fixedTotal, mainAlign);
  const long end = pos + std::max(view, fixedTotal);

  // Second pass: place them.
  long stillNeeded = fixedTotal;  // by the children after the current one
  int sharersSeen = 0;
  long mainNeeded = gaps;
  long crossNeeded = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    Item& it = items[k];
    CControlUI* c = it.control;
    const long padLo = Lo(it.pad, m);
    const long padHi = Hi(it.pad, m);
    stillNeeded -= it.size + padLo + padHi + (k > 0 ? m_iChildPadding : 0);
    long size = it.size;
    if (it.shared) {
      ++sharersSeen;
      // The last sharer takes what the others left, so no rounding or capped sibling loses
      // space at the end of the line.
      size =
          sharersSeen == sharers ? std::max(0L, end - pos - padLo - padHi - stillNeeded) : expand;
      size = Bound(c, m, size);
    }
    const long crossFull = std::max(0L, crossView - Lo(it.pad, x) - Hi(it.pad, x));
    long cross = it.cross;
    if (cross == 0 || (cross > crossFull && !crossBar)) cross = crossFull;
    cross = std::max(0L, Bound(c, x, cross));
    const long crossAt = Aligned(crossStart + Lo(it.pad, x), crossFull, cross, crossAlign);
    const long mainAt = pos + padLo;
    if (bHorizontal) {
      c->SetPos({mainAt, crossAt, mainAt + size, crossAt + cross}, false);
    } else {
      c->SetPos({crossAt, mainAt, crossAt + cross, mainAt + size}, false);
    }
    pos += padLo + size + padHi + m_iChildPadding;
    mainNeeded += padLo + size + padHi;
    crossNeeded = std::max(crossNeeded, Lo(it.pad, x) + cross + Hi(it.pad, x));
  }
  if (bHorizontal) {
    ProcessScrollBar(content, mainNeeded, crossNeeded);
  } else {
    ProcessScrollBar(content, crossNeeded, mainNeeded);
  }
}

}  // namespace DuiLib
