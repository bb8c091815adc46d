#pragma once

#include "duilib/UIContainer.h"

namespace DuiLib {

// Children placed as tiles, left to right and then row after row. With an item size the
// number of columns follows from the width; otherwise the columns share the width. Rows are
// as high as the item size, or as the tallest fixed height among their tiles.
class CTileLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  SIZE GetItemSize() const { return m_szItem; }
  void SetItemSize(SIZE szItem);
  int GetColumns() const { return m_nColumns; }
  void SetColumns(int nCols);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  void PlaceScrolledChild(CControlUI* child, const RECT& rc) override;

 private:
  // Lays a tile out at rc when it is or was in sight; one out of sight both before and after
  // only gets its rectangle.
  void PlaceTile(CControlUI* tile, const RECT& rc, const RECT& sight);

  SIZE m_szItem;
  int m_nColumns = 1;
};

}  // namespace DuiLib
