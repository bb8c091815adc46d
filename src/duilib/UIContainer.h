#pragma once

#include <vector>

#include "duilib/UIControl.h"

namespace DuiLib {

class CScrollBarUI;

// A control holding child controls; each child fills its rectangle minus the inset, within the
// child's min and max sizes. Subclasses lay them out; a scroll bar appears when the content is
// taller ("vscrollbar") or wider ("hscrollbar") than the view.
class CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CControlUI* GetItemAt(int iIndex) const;
  int GetItemIndex(CControlUI* pControl) const;
  virtual bool SetItemIndex(CControlUI* pControl, int iNewIndex);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  virtual bool Add(CControlUI* pControl);
  virtual bool AddAt(CControlUI* pControl, int iIndex);
  // Removes and deletes the child unless bDoNotDestroy; deletion waits when it is in use.
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false);
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false);
  virtual void RemoveAll();

  RECT GetInset() const { return m_rcInset; }
  void SetInset(RECT rcInset);
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int iPadding);
  // Where a layout puts its children when they leave room: DT_LEFT/DT_CENTER/DT_RIGHT
  // ("childalign") and DT_TOP/DT_VCENTER/DT_BOTTOM ("childvalign").
  UINT GetChildAlign() const { return m_uChildAlign; }
  void SetChildAlign(UINT uAlign);
  UINT GetChildVAlign() const { return m_uChildVAlign; }
  void SetChildVAlign(UINT uAlign);
  bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
  void SetMouseChildEnabled(bool bEnable = true) { m_bMouseChildEnabled = bEnable; }
  void SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }

  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetSearcherVisible(bool bVisible) override;
  void SetEnabled(bool bEnable = true) override;
  void SetMouseEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  // The children and scroll bars move along as they are: a layout that depends only on the
  // container's size would put them where they already are, relative to it.
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

  // Finds a descendant by name (this container's subtree only).
  CControlUI* FindSubControl(LPCTSTR pstrSubControlName);

  SIZE GetScrollPos() const;
  SIZE GetScrollRange() const;
  virtual void SetScrollPos(SIZE szPos);
  void LineUp();
  void LineDown();
  void PageUp();
  void PageDown();
  void HomeUp();
  void EndDown();
  void LineLeft();
  void LineRight();
  virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
  virtual CScrollBarUI* GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
  virtual CScrollBarUI* GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }
  // The least width the content scrolls over, whatever the children ask (a list's body is as
  // wide as its header).
  void SetMinContentWidth(long cx) { m_cxMinContent = cx; }

 protected:
  // Places a float child by its fixed XY and size (and its float percentages) in this
  // container's whole rectangle; the inset does not apply to floats.
  void SetFloatPos(int iIndex);
  // Shows or hides the scroll bars for content cxRequired wide and cyRequired high and places
  // them beside rc (the content area).
  void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);
  // The content area: position minus inset and the visible scroll bars.
  RECT ContentRect() const;
  // The offset of the content that the scroll bars make.
  SIZE ScrollOffset() const;
  // Moves a child to its place after a scroll step.
  virtual void PlaceScrolledChild(CControlUI* child, const RECT& rc);
  // Lays the children out in one row (or column): fixed sizes first, the rest shared by the
  // others, the last sharer taking whatever the others left; then the scroll bars.
  void LayoutLine(bool bHorizontal);

  std::vector<CControlUI*> m_items;
  RECT m_rcInset;
  int m_iChildPadding = 0;
  UINT m_uChildAlign = DT_LEFT;
  UINT m_uChildVAlign = DT_TOP;
  long m_cxMinContent = 0;
  bool m_bAutoDestroy = true;
  bool m_bMouseChildEnabled = true;
  CScrollBarUI* m_pVerticalScrollBar = nullptr;
  CScrollBarUI* m_pHorizontalScrollBar = nullptr;

 private:
  // The skin's default bar style ("VScrollBar"/"HScrollBar"), then the container's own.
  void ApplyScrollBarStyle(CScrollBarUI* pBar);
  void SetScrollBarStyle(bool bVertical, LPCTSTR pstrValue);
  void ScrollBy(long dx, long dy);

  CDuiString m_sVScrollBarStyle;
  CDuiString m_sHScrollBarStyle;
  int m_nScrollRelayouts = 0;
};

}  // namespace DuiLib
