#pragma once

#include "duilib/UIHorizontalLayout.h"
#include "duilib/UILabel.h"

namespace DuiLib {

// The row of column titles above a list; hidden while it has no columns.
class CListHeaderUI : public CHorizontalLayoutUI {
 public:
  CListHeaderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  SIZE EstimateSize(SIZE szAvailable) override;
};

// One column title; its width is the column's width.
class CListHeaderItemUI : public CLabelUI {
 public:
  CListHeaderItemUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintBorder(HDC hDC) override;
};

}  // namespace DuiLib
