/*
 * Declares a label that keeps its interaction state as bits beside an optional image or colour for
 * each look. Events change the bits, and the paint overrides read them to pick a look.
 */
#pragma once

#include "duilib/UILabel.h"

namespace DuiLib {

// A label that reacts to the mouse: state images and colours, "click" on release inside.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

  UINT GetButtonState() const { return m_uButtonState; }
  // The image setters ask for a repaint themselves, so callers need not.
  void SetNormalImage(LPCTSTR s) {
    m_sNormalImage = s;
    Invalidate();
  }
  void SetHotImage(LPCTSTR s) {
    m_sHotImage = s;
    Invalidate();
  }
  void SetPushedImage(LPCTSTR s) {
    m_sPushedImage = s;
    Invalidate();
  }
  void SetForeImage(LPCTSTR s) {
    m_sForeImage = s;
    Invalidate();
  }
  void SetHotForeImage(LPCTSTR s) {
    m_sHotForeImage = s;
    Invalidate();
  }

 protected:
  // Text colour for the current state; colour names beat literal colours.
  DWORD StateTextColor() const;

  // A set of UISTATE_ bits. The captured bit means a press began inside and has not been released;
  // the pushed bit may be off meanwhile, while the pointer is outside.
  UINT m_uButtonState = 0;
  // An empty string means the state has no image and the next choice is tried.
  CDuiString m_sNormalImage, m_sHotImage, m_sPushedImage, m_sFocusedImage, m_sDisabledImage;
  CDuiString m_sForeImage, m_sHotForeImage, m_sPushedForeImage;
  // In these colours 0 means "not set".
  DWORD m_dwHotBkColor = 0, m_dwPushedBkColor = 0, m_dwDisabledBkColor = 0;
  DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0;
  CDuiString m_sHotTextColorName, m_sPushedTextColorName;
};

}  // namespace DuiLib
