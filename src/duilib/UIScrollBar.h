#pragma once

#include <string>

#include "duilib/UIControl.h"

namespace DuiLib {

class CContainerUI;

// A scroll bar: a track and a draggable thumb, and optional end buttons; the owner container
// scrolls with it. Without images it is a thin pill; a skin dresses it with images for the
// background, the buttons, the thumb and the thumb's grip ("rail"), each per state (normal,
// hot, pushed, disabled): "bknormalimage", "button1hotimage", "thumbpushedimage", ...
class CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CContainerUI* GetOwner() const { return m_pOwner; }
  void SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int nRange);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int nPos);
  int GetLineSize() const { return m_nLineSize; }
  void SetLineSize(int nSize) { m_nLineSize = nSize > 0 ? nSize : 1; }
  RECT GetThumbRect() const { return m_rcThumb; }
  RECT GetButton1Rect() const { return m_rcButton1; }
  RECT GetButton2Rect() const { return m_rcButton2; }
  // The end buttons show when the skin gives them an image or "showbuttonN" true.
  bool IsShowButton1() const;
  bool IsShowButton2() const;

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 private:
  // One part's images: normal, hot, pushed, disabled.
  struct TPartImages {
    CDuiString state[4];
    bool IsEmpty() const;
    const CDuiString& For(UINT uState, bool bEnabled) const;
  };
  // The part an attribute such as "thumbhotimage" names, and the state slot; false if none.
  bool SetPartImage(const std::wstring& name, LPCTSTR pstrValue);
  void UpdateThumb();
  void ScrollOwnerTo(int nPos);
  void LineBy(int nDirection);

  CContainerUI* m_pOwner = nullptr;
  bool m_bHorizontal = false;
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  RECT m_rcThumb;
  POINT m_ptLastMouse;
  int m_nLastScrollPos = 0;
  UINT m_uThumbState = 0;
  UINT m_uButton1State = 0;
  UINT m_uButton2State = 0;
  UINT m_uBkState = 0;
  RECT m_rcButton1;
  RECT m_rcButton2;
  int m_nShowButton1 = -1;  // -1: when it has an image
  int m_nShowButton2 = -1;
  TPartImages m_bkImages, m_button1Images, m_button2Images, m_thumbImages, m_railImages;
  DWORD m_dwThumbColor = 0x66000000;
  DWORD m_dwThumbHotColor = 0x99000000;
};

}  // namespace DuiLib
