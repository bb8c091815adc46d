#pragma once

#include "duilib/UIControl.h"
#include "duilib/UIListRow.h"

namespace DuiLib {

// A plain list row: selection and hot state, "itemclick" on press, drawn by the list's rules.
class CListElementUI : public CListRowUI<CControlUI> {
 public:
  CListElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void DoEvent(TEventUI& event) override;
};

// A row showing its text with the list's item style; its own "font" beats the list's (a font
// list shows each name in its font).
class CListLabelElementUI : public CListElementUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetFont(int index);
  int GetFont() const { return m_iFont; }
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 private:
  int m_iFont = -1;
};

}  // namespace DuiLib
