#pragma once

#include "duilib/UIButton.h"

namespace DuiLib {

// A button with a selected state; options of one "group" in a window exclude each other.
// Every change sends "selectchanged" (wParam = the new state); in a group the option losing
// the selection is told before the one gaining it. A click (or Return or space on it) sends
// "click" first, as a button's does, also where it changes nothing.
class COptionUI : public CButtonUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CDuiString GetGroup() const { return m_sGroupName; }
  void SetGroup(LPCTSTR pStrGroupName) { m_sGroupName = pStrGroupName; }
  bool IsSelected() const { return m_bSelected; }
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);

  bool Activate() override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintBkImage(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;
  // "selectedtext": what the option shows while selected; GetText stays the normal text.
  CDuiString GetSelectedText() const { return m_sSelectedText; }
  void SetSelectedText(LPCTSTR pstrText);
  CDuiString GetDisplayText() const override;

 protected:
  bool m_bSelected = false;
  CDuiString m_sGroupName;
  CDuiString m_sSelectedImage, m_sSelectedHotImage, m_sSelectedForeImage;
  // Replaces the background image while selected; the normal image is still drawn over it.
  CDuiString m_sSelectedBkImage;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  CDuiString m_sSelectedTextColorName;
  CDuiString m_sSelectedText;
};

}  // namespace DuiLib
