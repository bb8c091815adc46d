#pragma once

#include <memory>

#include "duilib/UINativeField.h"

class QLineEdit;

namespace DuiLib {

class CNativeEditHolder;

// A one-line edit: a native line edit placed over the control's rectangle. User typing sends
// "textchanged"; Enter sends "return"; every key press sends "keydown" (wParam = key code);
// losing the keyboard sends "wndkillfocus".
class CEditUI : public CNativeFieldUI {
 public:
  CEditUI();
  ~CEditUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CDuiString GetText() const override;
  void SetText(LPCTSTR pstrText) override;
  void SetMaxChar(UINT uMax);
  UINT GetMaxChar() const { return m_uMaxChar; }
  void SetReadOnly(bool bReadOnly);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetPasswordMode(bool bPasswordMode);
  // A number field ("numberonly") takes whole numbers only: a typed key that is no digit is
  // refused with a short tip under the field, and a paste, drop or composition that is not
  // wholly a number is refused whole, leaving the field as it was, selection and all. Full-width
  // digits count as digits; a drop replaces the number, as a copy. A number shows no leading
  // zeros, so the field shows the value its owner reads; a field left empty takes back the last
  // number it showed (with "textchanged") before it sends "wndkillfocus". The owner keeps the
  // value in its range.
  void SetNumberOnly(bool bNumberOnly);
  bool IsNumberOnly() const { return m_bNumberOnly; }
  void SetSel(long nStartChar, long nEndChar);
  void SetSelAll();
  void SetReplaceSel(LPCTSTR lpszReplace);

  void DoInit() override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 private:
  static constexpr DWORD kPromptColor = 0xFF9E9EA0;
  friend class CNativeEditHolder;
  // Null without a window and while the window's host widget is taking the field down.
  QLineEdit* NativeEdit() const;
  QWidget* NativeField() const override;
  void SetNativeText();
  void SyncNative() override;
  void KeepNumber();
  bool RestoreEmptyNumber();
  std::unique_ptr<CNativeEditHolder> m_native;
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPassword = false;
  bool m_bNumberOnly = false;
  CDuiString m_sLastNumber;
};

}  // namespace DuiLib
