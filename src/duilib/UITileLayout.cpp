/*
 * Lays visible children out in a grid of cells of one width, row after row, inside a scrolling
 * container. SetPos works out the column count and cell width, sets floating children apart,
 * measures each row and hands its tiles to PlaceTile, then passes the total height to the scroll
 * bar. PlaceTile chooses between a full layout and a bare rectangle, and PlaceScrolledChild sends
 * a single child through the same test.
 */
#include "duilib/UITileLayout.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "duilib/UIScrollBar.h"

namespace DuiLib {

namespace {

// Edges that merely touch do not count: a tile ending at y = 50 is out of a view that starts at
// 50.
bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

LPCTSTR CTileLayoutUI::GetClass() const { return L"TileLayoutUI"; }

LPVOID CTileLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TileLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

// Negative sizes become 0, which SetPos reads as "not given": width then follows from the column
// count, height from the tallest tile in the row.
void CTileLayoutUI::SetItemSize(SIZE szItem) {
  m_szItem = {std::max<long>(szItem.cx, 0), std::max<long>(szItem.cy, 0)};
  NeedUpdate();
}

// Refusing counts below 1 keeps the division by the column count in SetPos valid.
void CTileLayoutUI::SetColumns(int nCols) {
  if (nCols <= 0) return;
  m_nColumns = nCols;
  NeedUpdate();
}

void CTileLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT content = ContentRect();
  const int width = std::max<int>(content.Width(), 0);
  int columns = m_nColumns;
  // n tiles need n widths but only n - 1 gaps, so one gap is added before dividing: width 320,
  // item 100 and gap 10 give 330 / 110 = 3 columns, width 319 gives 2.
  if (m_szItem.cx > 0) {
    // A tile never gets narrower than its item size: a narrow layout just has fewer columns.
    columns = std::max<int>(1, (width + m_iChildPadding) / (m_szItem.cx + m_iChildPadding));
  }
  const int cellWidth = m_szItem.cx > 0
                            ? static_cast<int>(m_szItem.cx)
                            : std::max(0, (width - (columns - 1) * m_iChildPadding) / columns);

  // Hidden and floating children take no cell, so the tiles after them close up.
  std::vector<CControlUI*> tiles;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    tiles.push_back(c);
  }

  const int scroll = m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()
                         ? m_pVerticalScrollBar->GetScrollPos()
                         : 0;
  int y = content.top - scroll;
  int cyNeeded = 0;
  for (size_t row = 0; row * columns < tiles.size(); ++row) {
    const size_t first = row * columns;
    const size_t last = std::min(tiles.size(), first + columns);
    int rowHeight = static_cast<int>(m_szItem.cy);
    if (rowHeight == 0) {
      for (size_t i = first; i < last; ++i) {
        const RECT pad = tiles[i]->GetPadding();
        rowHeight = std::max<int>(rowHeight, tiles[i]->GetFixedHeight() + pad.top + pad.bottom);
      }
    }
    for (size_t i = first; i < last; ++i) {
      CControlUI* c = tiles[i];
      const RECT pad = c->GetPadding();
      const int x = content.left + static_cast<int>(i - first) * (cellWidth + m_iChildPadding);
      const int room = std::max<int>(0, cellWidth - pad.left - pad.right);
      const int roomY = std::max<int>(0, rowHeight - pad.top - pad.bottom);
      const int cx = c->GetFixedWidth() > 0 ? std::min(c->GetFixedWidth(), room) : room;
      const int cy = c->GetFixedHeight() > 0 ? std::min(c->GetFixedHeight(), roomY) : roomY;
      PlaceTile(c, {x + pad.left, y + pad.top, x + pad.left + cx, y + pad.top + cy}, content);
    }
    // Gaps count between rows only, and the scroll offset stays out of it: three rows of 50 with
    // gap 10 need 170.
    if (row > 0) cyNeeded += m_iChildPadding;
    cyNeeded += rowHeight;
    y += rowHeight + m_iChildPadding;
  }
  ProcessScrollBar(content, 0, cyNeeded);
}

void CTileLayoutUI::PlaceTile(CControlUI* tile, const RECT& rc, const RECT& sight) {
  // Thousands of tiles (a voice catalogue) each laying out a dozen controls on every scroll
  // step made scrolling crawl; what holds a tile out of sight is laid out once it comes into
  // view. A tile that leaves sight is still laid out, so native children follow it away.
  if (Overlaps(rc, sight) || Overlaps(tile->GetPos(), sight)) {
    tile->SetPos(rc, false);
  } else {
    // The qualified call skips the tile's own SetPos override, so its children stay where they
    // were until the tile overlaps the view.
    tile->CControlUI::SetPos(rc, false);
  }
}

void CTileLayoutUI::PlaceScrolledChild(CControlUI* child, const RECT& rc) {
  PlaceTile(child, rc, ContentRect());
}

void CTileLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName ? pstrName : L"";
  if (name == L"itemsize") {
    SetItemSize(ParseSize(pstrValue));
  } else if (name == L"columns") {
    SetColumns(ParseInt(pstrValue));
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DuiLib
