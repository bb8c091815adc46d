#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"
#include "duilib/UIDelegate.h"
#include "duilib/UIEvents.h"

namespace DuiLib {

class CPaintManagerUI;
class CControlUI;

// Where a float child sits as fractions of its parent's size ("float='0.5,0.5,0.5,0.5'"):
// its "pos" is then an offset from those points instead of from the parent's corner.
struct TPercentInfo {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, LPVOID);

// The base of every windowless control: a rectangle in its window's client area, painted by
// the window's paint manager and fed TEventUIs by it.
class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual CDuiString GetName() const { return m_sName; }
  virtual void SetName(LPCTSTR pstrName);
  virtual LPCTSTR GetClass() const;
  virtual LPVOID GetInterface(LPCTSTR pstrName);
  virtual UINT GetControlFlags() const { return 0; }
  virtual bool Activate();

  virtual CPaintManagerUI* GetManager() const { return m_pManager; }
  virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
  virtual CControlUI* GetParent() const { return m_pParent; }

  virtual CDuiString GetText() const { return m_sText; }
  virtual void SetText(LPCTSTR pstrText);

  DWORD GetBkColor() const { return m_dwBackColor; }
  void SetBkColor(DWORD dwBackColor);
  DWORD GetBkColor2() const { return m_dwBackColor2; }
  void SetBkColor2(DWORD dwBackColor);
  CDuiString GetBkImage() const { return m_sBkImage; }
  void SetBkImage(LPCTSTR pStrImage);
  DWORD GetBorderColor() const { return m_dwBorderColor; }
  void SetBorderColor(DWORD dwBorderColor);
  int GetBorderSize() const { return m_nBorderSize; }
  void SetBorderSize(int nSize);
  SIZE GetBorderRound() const { return m_cxyBorderRound; }
  void SetBorderRound(SIZE cxyRound);

  virtual const RECT& GetPos() const { return m_rcItem; }
  virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
  // Shifts the control (and what it holds) by an offset without laying it out again: for a
  // control whose size, and so whose layout, stays the same.
  virtual void Move(SIZE szOffset, bool bNeedInvalidate = true);
  virtual int GetWidth() const { return m_rcItem.Width(); }
  virtual int GetHeight() const { return m_rcItem.Height(); }
  virtual int GetX() const { return m_rcItem.left; }
  virtual int GetY() const { return m_rcItem.top; }
  virtual RECT GetPadding() const { return m_rcPadding; }
  virtual void SetPadding(RECT rcPadding);
  virtual SIZE GetFixedXY() const { return m_cXY; }
  virtual void SetFixedXY(SIZE szXY);
  virtual int GetFixedWidth() const { return m_cxyFixed.cx; }
  virtual void SetFixedWidth(int cx);
  virtual int GetFixedHeight() const { return m_cxyFixed.cy; }
  virtual void SetFixedHeight(int cy);
  virtual int GetMinWidth() const { return m_cxyMin.cx; }
  virtual void SetMinWidth(int cx);
  virtual int GetMaxWidth() const { return m_cxyMax.cx; }
  virtual void SetMaxWidth(int cx);
  virtual int GetMinHeight() const { return m_cxyMin.cy; }
  virtual void SetMinHeight(int cy);
  virtual int GetMaxHeight() const { return m_cxyMax.cy; }
  virtual void SetMaxHeight(int cy);
  // A float child is placed by its own "pos" relative to the parent instead of by the layout.
  virtual bool IsFloat() const { return m_bFloat; }
  virtual void SetFloat(bool bFloat = true);
  TPercentInfo GetFloatPercent() const { return m_piFloatPercent; }
  void SetFloatPercent(TPercentInfo piFloatPercent);

  virtual CDuiString GetToolTip() const { return m_sToolTip; }
  virtual void SetToolTip(LPCTSTR pstrText) { m_sToolTip = pstrText; }
  virtual CDuiString GetUserData() const { return m_sUserData; }
  virtual void SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText; }
  virtual UINT_PTR GetTag() const { return m_pTag; }
  virtual void SetTag(UINT_PTR pTag) { m_pTag = pTag; }

  virtual bool IsVisible() const { return m_bVisible && m_bInternVisible && m_bSearcherVisible; }
  virtual void SetVisible(bool bVisible = true);
  // The control's own visible flag, whatever its parents impose.
  bool IsVisibleFlag() const { return m_bVisible; }
  // Visibility imposed by a parent (a tab page not selected, a collapsed tree node).
  virtual void SetInternVisible(bool bVisible = true);
  // A second visibility bit that search filters own, so they never undo a window's own hiding.
  virtual void SetSearcherVisible(bool bVisible);
  virtual bool IsEnabled() const { return m_bEnabled; }
  virtual void SetEnabled(bool bEnable = true);
  virtual bool IsMouseEnabled() const { return m_bMouseEnabled; }
  virtual void SetMouseEnabled(bool bEnable = true);
  virtual bool IsFocused() const { return m_bFocused; }
  // A list or grid that the keyboard reaches as one stop ("tabgroup"): Tab enters and leaves it
  // as a whole, arrows move between its items, Return or space activates the focused one.
  bool IsTabGroup() const { return m_bTabGroup; }
  void SetTabGroup(bool bTabGroup) { m_bTabGroup = bTabGroup; }
  // The item of a group that the keyboard left last, where Tab enters it again.
  int GetTabGroupItem() const { return m_iTabGroupItem; }
  void SetTabGroupItem(int iIndex) { m_iTabGroupItem = iIndex; }
  // Where a click on the control sends the keys ("clickfocus"): "true", the default, to the
  // control itself (or the group item it lies in); "false" nowhere, the keys staying where they
  // are (a title bar's buttons, a tool bar's button that acts on the field that has them); else
  // the name of the control that takes them instead (清空 gives them to the text it empties).
  // Tab still reaches the control itself. Read by the keyboard navigator's ClickTarget alone.
  const CDuiString& GetClickFocus() const { return m_sClickFocus; }
  void SetClickFocus(LPCTSTR pstrWhere) { m_sClickFocus = pstrWhere ? pstrWhere : L"true"; }
  // A region of the window that F6 and shift+F6 move between ("keyregion"), in the order of
  // the numbers; 0 for none.
  int GetKeyRegion() const { return m_iKeyRegion; }
  void SetKeyRegion(int iOrder) { m_iKeyRegion = iOrder; }
  // A list or track whose items the keys walk ("focusanchor", a control's name): when the item
  // with the keys goes, they go to the next item, else the previous, else to this control (the
  // add button of a list, a track's play head), never out of the box to its neighbours.
  const CDuiString& GetFocusAnchor() const { return m_sFocusAnchor; }
  void SetFocusAnchor(LPCTSTR pstrName) { m_sFocusAnchor = pstrName ? pstrName : L""; }
  // A windowless control other than a button that takes keys of its own: Tab stops on it.
  virtual bool IsKeyboardStop() const { return false; }
  // The keys given to the control go on to a native widget over it (a text field, a web page),
  // which shows its own caret: Tab stops on it, and the window's own widget does not take the
  // keys back while it has them.
  virtual bool PassesKeysToNativeWidget() const { return false; }
  // Where the focus frame is drawn: the control, or the part of it that the keys act on.
  virtual RECT GetFocusCueRect() const { return m_rcItem; }
  virtual void SetFocus();

  virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

  void Invalidate();
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  void NeedUpdate();
  void NeedParentUpdate();

  virtual void Init();
  virtual void DoInit() {}
  virtual void Event(TEventUI& event);
  virtual void DoEvent(TEventUI& event);

  virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
  CControlUI* ApplyAttributeList(LPCTSTR pstrList);

  // The size the control wants inside the available space; 0 means "share the rest".
  virtual SIZE EstimateSize(SIZE szAvailable);

  virtual bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr);
  virtual bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl);
  virtual void PaintBkColor(HDC hDC);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC) { (void)hDC; }
  virtual void PaintText(HDC hDC) { (void)hDC; }
  virtual void PaintBorder(HDC hDC);

  // Draws an image description ("file='..' corner='..'" or a bare path) into the control.
  bool DrawImage(HDC hDC, const CDuiString& image, const RECT* dest = nullptr);

  CEventSource OnInit;
  CEventSource OnDestroy;
  // Told when the size changes.
  CEventSource OnSize;
  // Told whenever the rectangle changes, a move without a change of size included: for what
  // sits beside a control and must follow it.
  CEventSource OnPosChanged;
  CEventSource OnEvent;
  CEventSource OnNotify;

 protected:
  friend class CPaintManagerUI;
  // Told on the control and on each of its parents whenever the control is invalidated: a
  // control that keeps a picture of what it holds learns that the picture may be stale.
  virtual void OnLookChanged() {}
  // Makes the float "pos" (offset and size from the parent) describe the current rectangle.
  void KeepFloatPos();

  CPaintManagerUI* m_pManager = nullptr;
  CControlUI* m_pParent = nullptr;
  CDuiString m_sName;
  CDuiString m_sText;
  CDuiString m_sToolTip;
  CDuiString m_sUserData;
  UINT_PTR m_pTag = 0;
  RECT m_rcItem;
  RECT m_rcPadding;
  SIZE m_cXY;
  SIZE m_cxyFixed;
  SIZE m_cxyMin;
  SIZE m_cxyMax{9999, 9999};
  bool m_bVisible = true;
  bool m_bInternVisible = true;
  bool m_bSearcherVisible = true;
  bool m_bEnabled = true;
  bool m_bMouseEnabled = true;
  bool m_bFocused = false;
  bool m_bTabGroup = false;
  int m_iTabGroupItem = 0;
  CDuiString m_sClickFocus = L"true";
  int m_iKeyRegion = 0;
  CDuiString m_sFocusAnchor;
  bool m_bFloat = false;
  bool m_bUpdateNeeded = true;
  DWORD m_dwBackColor = 0;
  DWORD m_dwBackColor2 = 0;
  DWORD m_dwBorderColor = 0;
  int m_nBorderSize = 0;
  SIZE m_cxyBorderRound;
  CDuiString m_sBkImage;
  RECT m_rcPaint;
  TPercentInfo m_piFloatPercent;
};

// Attribute value helpers shared by the controls. Numbers are bounded so that no skin value
// can overflow the layout arithmetic.
int ParseInt(LPCTSTR value);
RECT ParseRect(LPCTSTR value);
SIZE ParseSize(LPCTSTR value);
bool ParseBool(LPCTSTR value);
// A skin author's typo should be visible: the first use of each unknown attribute per control
// class is logged at debug level.
void LogUnknownAttribute(LPCTSTR controlClass, LPCTSTR name);
// "#AARRGGBB", "#RRGGBB" (opaque) or "0x..."; returns 0 for an unreadable value.
DWORD ParseColor(LPCTSTR value);

}  // namespace DuiLib
