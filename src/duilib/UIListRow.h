#pragma once

#include <cwchar>

#include "duilib/UIControl.h"
#include "duilib/UIListItem.h"

namespace DuiLib {

// The row logic behind CListRowUI, kept out of the template.
IListOwnerUI* ListOwnerOf(CControlUI* pOwner);
// Gives a row just added at `index` its owner; a row the skin selected before it had one
// becomes the owner's selection, quietly.
void AdoptListRow(CControlUI* pOwner, CControlUI* pRow, int index);
bool SelectListRow(CControlUI& row, IListOwnerUI* owner, int index, bool& selected, bool bSelect,
                   bool bTriggerEvent);
bool HandleListRowEvent(CControlUI& row, IListOwnerUI* owner, UINT& buttonState, TEventUI& event,
                        bool bNotifyHover);

// What every list row shares, whatever control it is built on: its index, owner list,
// selection and hot state, the list's background rules, and the press, double-click, hover
// and key handling of a row.
template <class Base>
class CListRowUI : public Base, public IListItemUI {
 public:
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  IListOwnerUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CControlUI* pOwner) override { m_pOwner = ListOwnerOf(pOwner); }
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool bSelect = true, bool bTriggerEvent = true) override {
    return SelectListRow(*this, m_pOwner, m_iIndex, m_bSelected, bSelect, bTriggerEvent);
  }

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override {
    // A row selected in the skin becomes its list's selection once it is added.
    if (std::wcscmp(pstrName, L"selected") == 0) {
      Select(ParseBool(pstrValue), false);
    } else {
      Base::SetAttribute(pstrName, pstrValue);
    }
  }

  void PaintBkColor(HDC hDC) override {
    if (!m_pOwner) {
      Base::PaintBkColor(hDC);
      return;
    }
    PaintListRowBk(hDC, this->m_rcItem, *m_pOwner->GetListInfo(), this->m_dwBackColor, m_bSelected,
                   (m_uButtonState & UISTATE_HOT) != 0);
  }

 protected:
  // The row's own handling; false leaves the event to the control the row is built on.
  bool DoRowEvent(TEventUI& event, bool bNotifyHover) {
    return HandleListRowEvent(*this, m_pOwner, m_uButtonState, event, bNotifyHover);
  }

  int m_iIndex = -1;
  bool m_bSelected = false;
  UINT m_uButtonState = 0;
  IListOwnerUI* m_pOwner = nullptr;
};

}  // namespace DuiLib
