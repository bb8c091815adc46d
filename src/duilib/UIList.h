#pragma once

#include "duilib/UIListItem.h"
#include "duilib/UIVerticalLayout.h"

namespace DuiLib {

class CListHeaderUI;

// A header and a scrolling body of rows. Rows are added to the body; selecting one sends
// "itemselect" (wParam new index, lParam old index); rows send "itemclick" themselves.
class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  CListUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CControlUI* GetItemAt(int iIndex) const;
  int GetItemIndex(CControlUI* pControl) const;
  int GetCount() const;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  CListHeaderUI* GetHeader() const { return m_pHeader; }
  CVerticalLayoutUI* GetList() const { return m_pList; }
  TListInfoUI* GetListInfo() override { return &m_ListInfo; }
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
  // How often the selection moved: the keyboard compares it to know whether a row was chosen
  // another way while its keys were elsewhere, even one that came back to the row it left.
  unsigned GetSelectionMoves() const { return m_uSelectionMoves; }
  void DoEvent(TEventUI& event) override;
  void EnsureVisible(int iIndex);
  // Called by the body when its rows scrolled.
  void OnBodyScrolled() { PlaceHeader(); }
  void Scroll(int dx, int dy);

  void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false) override;
  // The bars belong to the body of rows, so that the header stays put.
  CScrollBarUI* GetVerticalScrollBar() const override;
  CScrollBarUI* GetHorizontalScrollBar() const override;
  SIZE GetScrollPos() const;
  SIZE GetScrollRange() const;
  void SetScrollPos(SIZE szPos) override;
  void PageUp();
  void PageDown();
  void HomeUp();
  void EndDown();

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  void Reindex(int from);
  // Puts the header over the body's columns, scrolled sideways with the body.
  void PlaceHeader();
  long m_cxHeader = 0;
  CVerticalLayoutUI* m_pList;
  CListHeaderUI* m_pHeader;
  int m_iCurSel = -1;
  unsigned m_uSelectionMoves = 0;
  TListInfoUI m_ListInfo;
};

}  // namespace DuiLib
