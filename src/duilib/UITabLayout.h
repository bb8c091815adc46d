#pragma once

#include "duilib/UIContainer.h"

namespace DuiLib {

// One child shown at a time; selecting another sends "tabselect" (wParam new, lParam old).
class CTabLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  // Puts pControl in the place of the item at iIndex, which is deleted; the selection and the
  // item's visibility stay as they were.
  bool ReplaceAt(int iIndex, CControlUI* pControl);
  int GetCurSel() const { return m_iCurSel; }
  virtual bool SelectItem(int iIndex, bool bTriggerEvent = true);
  virtual bool SelectItem(CControlUI* pControl, bool bTriggerEvent = true);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  int m_iCurSel = -1;
};

}  // namespace DuiLib
