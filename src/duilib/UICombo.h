#pragma once

#include "duilib/UIContainer.h"
#include "duilib/UIListItem.h"

namespace DuiLib {

class CComboWnd;

// A drop-down list: its rows (list elements) are kept by the combo and shown in a pop-up
// window below it while it is open. The combo itself shows the selected row's text.
// Selecting a row sends "itemselect" (wParam new index, lParam old index); opening sends
// "dropdown".
class CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  bool Activate() override;

  // The selected row's text ("" when nothing is selected).
  CDuiString GetText() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  TListInfoUI* GetListInfo() override { return &m_ListInfo; }
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  // The pages' name for a selection made in code; with bTriggerEvent false no notification.
  bool SelectItemV2(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) {
    return SelectItem(iIndex, bTakeFocus, bTriggerEvent);
  }
  bool IsDropped() const { return m_pWindow != nullptr; }
  // The open drop-down's window (null while closed).
  HWND GetDropWindow() const;
  SIZE GetDropBoxSize() const { return m_szDropBox; }
  void SetDropBoxSize(SIZE sz) { m_szDropBox = sz; }

  void DoEvent(TEventUI& event) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

 private:
  friend class CComboWnd;
  bool DropDown(bool bByKeys);
  void Reindex(int from);

  CComboWnd* m_pWindow = nullptr;
  int m_iCurSel = -1;
  UINT m_uButtonState = 0;
  SIZE m_szDropBox{0, 160};
  RECT m_rcTextPadding{10, 0, 28, 0};
  DWORD m_dwArrowColor = 0xFF737374;
  CDuiString m_sNormalImage, m_sHotImage, m_sPushedImage, m_sDisabledImage;
  TListInfoUI m_ListInfo;
};

}  // namespace DuiLib
