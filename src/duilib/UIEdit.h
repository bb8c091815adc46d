#pragma once

#include <memory>

#include <QKeyEvent>

#include "duilib/UILabel.h"

class QLineEdit;

namespace DuiLib {

class CNativeEditHolder;

// The undo and redo keys of every text field: the platform's standard keys for undo and redo,
// and ctrl+y for redo whatever the desktop's key scheme says.
enum class EditHistoryKey { kNone, kUndo, kRedo };
EditHistoryKey EditHistoryKeyOf(const QKeyEvent& e);

// Draws the prompt of an empty native edit into rcText (the native widget's rectangle in the
// window), starting past the widget's caret: a caret over the first glyph would cut it.
void PaintEditPrompt(HDC hDC, CPaintManagerUI* pManager, const QWidget* native, RECT rcText,
                     const CDuiString& prompt, DWORD color, int iFont, UINT uStyle);

// A one-line edit: a native line edit placed over the control's rectangle. User typing sends
// "textchanged"; Enter sends "return"; every key press sends "keydown" (wParam = key code);
// losing the keyboard sends "wndkillfocus".
class CEditUI : public CLabelUI {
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
  void SetPromptText(LPCTSTR text);
  void SetSel(long nStartChar, long nEndChar);
  void SetSelAll();
  void SetReplaceSel(LPCTSTR lpszReplace);

  void DoInit() override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 private:
  static constexpr DWORD kPromptColor = 0xFF9E9EA0;
  friend class CNativeEditHolder;
  // Null without a window and while the window's host widget is taking the field down.
  QLineEdit* NativeEdit() const;
  void SetNativeText();
  void SyncNative();
  void KeepNumber();
  bool RestoreEmptyNumber();
  std::unique_ptr<CNativeEditHolder> m_native;
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPassword = false;
  bool m_bNumberOnly = false;
  CDuiString m_sLastNumber;
  CDuiString m_sPrompt;
};

}  // namespace DuiLib
