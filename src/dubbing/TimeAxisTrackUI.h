#pragma once

#include "duilib/UIHorizontalLayout.h"

// One track of the time axis. Its elements stay in time order, the order Tab walks them in; the
// one last pressed or moved by the keys is raised: drawn above, and hit before, those it
// overlaps. At a coarse zoom thousands of elements pile up on a few pixels: the track paints
// only those in view that are not hidden under elements drawn after them.
class CTimeAxisTrackUI : public DuiLib::CHorizontalLayoutUI {
 public:
  DuiLib::LPCTSTR GetClass() const override;
  void Raise(DuiLib::CControlUI* element) { _raised = element; }
  DuiLib::CControlUI* Raised() const { return _raised; }
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;
  DuiLib::CControlUI* FindControl(DuiLib::FINDCONTROLPROC Proc, DuiLib::LPVOID pData,
                                  DuiLib::UINT uFlags) override;

 private:
  DuiLib::CControlUI* _raised = nullptr;
};
