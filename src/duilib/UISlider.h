#pragma once

#include "duilib/UIProgress.h"

namespace DuiLib {

// A progress bar with a thumb to drag or a track to click; "valuechanged" when the value was
// set by the mouse (on release) or the keys. With "keyboard" set it is a Tab stop: the arrows
// move it a step, PageUp and PageDown a tenth of its range, Home and End to its ends.
class CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override { return IsEnabled() ? 1u : 0u; }

  void SetChangeStep(int step) { m_nStep = step; }
  int GetChangeStep() const { return m_nStep; }
  RECT GetThumbRect() const;
  bool IsKeyboardStop() const override { return m_bKeyboard && IsEnabled(); }
  // Wide of the track, so that the ring never runs through the thumb at either end.
  RECT GetFocusCueRect() const override;
  bool IsDragThumb() const { return (m_uButtonState & UISTATE_CAPTURED) != 0; }

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 private:
  int ValueAt(POINT pt) const;
  // The value a key moves to; false for a key the slider does not take.
  bool KeyValue(UINT key, int& value) const;

  UINT m_uButtonState = 0;
  SIZE m_szThumb{14, 14};
  int m_nStep = 1;
  bool m_bKeyboard = false;
  CDuiString m_sThumbImage, m_sThumbHotImage;
  DWORD m_dwThumbColor = 0xFF2D7FF9;
};

}  // namespace DuiLib
