#pragma once

#include "duilib/UIContainer.h"

namespace DuiLib {

// Children stacked top to bottom: fixed heights first, the rest shared by the others.
class CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

}  // namespace DuiLib
