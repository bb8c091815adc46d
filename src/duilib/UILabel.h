#pragma once

#include "duilib/UIControl.h"

namespace DuiLib {

// Text in one style: font index, colours (or a colour name of "Color.xml" through
// "xmltextcolor"), alignment, text padding; "showhtml" reads {f}{c} markup, "<" tags too.
class CLabelUI : public CControlUI {
 public:
  CLabelUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const { return m_dwTextColor; }
  // The colour-table name given by "xmltextcolor"; it wins over the literal colour.
  const CDuiString& GetTextColorName() const { return m_sTextColorName; }
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetFont(int index);
  int GetFont() const { return m_iFont; }
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool bShowHtml = true);
  bool IsReplaceText() const { return m_bReplaceText; }
  void SetReplaceText(bool bReplace);
  // The text as drawn: a "replacetext" label shows the "TextCode.xml" entry its text names.
  virtual CDuiString GetDisplayText() const;
  // Width and height of the text laid out in the label's current width.
  SIZE GetTextSize();

  // Without a fixed height a text control is one line of its font tall plus a small margin;
  // without a fixed width it shares the rest (or fits its text with "autocalcwidth").
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // The colour in effect: a colour name of the table wins over a literal colour.
  DWORD ResolveColor(const CDuiString& name, DWORD literal) const;
  // `text` as drawn, "replacetext" applied.
  CDuiString DisplayTextOf(const CDuiString& text) const;
  // The height of one line of the control's font plus `margin`.
  int LineHeight(int margin) const;

  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  CDuiString m_sTextColorName;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding;
  bool m_bShowHtml = false;
  bool m_bReplaceText = false;
  bool m_bAutoCalcWidth = false;
};

}  // namespace DuiLib
