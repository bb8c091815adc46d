#pragma once

#include "duilib/UIOption.h"

// An element of the time axis: an option of the elements' selection group. At the 12-px
// minimum its text has no room at all, and thousands of such elements pile up at a coarse
// zoom, so it skips the text then instead of laying out an empty ellipsis.
class CTimeAxisElementUI : public DuiLib::COptionUI {
 public:
  DuiLib::LPCTSTR GetClass() const override;
  void PaintText(DuiLib::HDC hDC) override;
};
