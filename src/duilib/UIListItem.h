#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

class CControlUI;

// How a list draws its rows (shared by every row of one list).
struct TListInfoUI {
  int nColumns = 0;
  RECT rcColumn[32];
  int nFont = -1;
  UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT rcTextPadding{8, 0, 8, 0};
  DWORD dwTextColor = 0;
  DWORD dwBkColor = 0;
  DWORD dwSelectedTextColor = 0;
  DWORD dwSelectedBkColor = 0xFFE8F1FE;
  DWORD dwHotTextColor = 0;
  DWORD dwHotBkColor = 0xFFF4F6F9;
  DWORD dwLineColor = 0;
};

// The "item..." skin attributes that lists and combos share; false when the name is not one.
bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue);

// A row's background as its list draws it: its own colour or the list's, the selected or hot
// colour over that, and the separator line at the bottom.
void PaintListRowBk(HDC hDC, const RECT& rcItem, const TListInfoUI& info, DWORD dwOwnBkColor,
                    bool bSelected, bool bHot);

// What a row knows of its list, and what the list asks of a row.
class IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual TListInfoUI* GetListInfo() = 0;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) = 0;
  virtual void DoEvent(struct TEventUI& event) = 0;
};

class IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual IListOwnerUI* GetOwner() = 0;
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool bSelect = true, bool bTriggerEvent = true) = 0;
};

}  // namespace DuiLib
