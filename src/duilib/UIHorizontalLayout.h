#pragma once

#include "duilib/UIContainer.h"

namespace DuiLib {

// Children side by side: fixed widths first, the rest shared by the others.
class CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

}  // namespace DuiLib
