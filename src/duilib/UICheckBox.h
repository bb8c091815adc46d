#pragma once

#include "duilib/UIOption.h"

namespace DuiLib {

// An option without a group; without images it draws its own box and tick.
class CCheckBoxUI : public COptionUI {
 public:
  CCheckBoxUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool GetCheck() const { return IsSelected(); }
  void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
  void PaintStatusImage(HDC hDC) override;
};

}  // namespace DuiLib
