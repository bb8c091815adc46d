#pragma once

#include "duilib/UIHorizontalLayout.h"

// One track of the time axis. At a coarse zoom thousands of elements pile up on a few pixels;
// the track paints only those in view that are not hidden under elements drawn after them.
class CTimeAxisTrackUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DuiLib::LPCTSTR GetClass() const override;
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;
};
