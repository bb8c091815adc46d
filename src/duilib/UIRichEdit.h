#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "duilib/UINativeField.h"

class QTextEdit;

namespace DuiLib {

class CNativeRichEdit;
class CRichEditHolder;

// A multi-line plain-text editor: a native text edit placed over the control's rectangle.
// Texts go in with "\r", "\n" or "\r\n" line breaks and come out with "\r", the rich edit's own
// break, so positions (UTF-16 units, one per break) match both ways. User edits send
// "textchanged"; Enter sends "return" when the edit does not want returns (or is single-line);
// a content height change sends "requestresize" (wParam = the height the text needs). Tab moves
// on to the window's next control unless the edit wants tabs ("wanttab"); there ctrl+Tab and
// ctrl+shift+Tab move on, as in any field that takes Tab.
class CRichEditUI : public CNativeFieldUI {
 public:
  CRichEditUI();
  ~CRichEditUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CDuiString GetText() const override;
  // Replaces the whole text as one undoable step.
  void SetText(LPCTSTR pstrText) override;
  // bNewUndoStep false merges the replacement into the previous undo step (a clean-up of what
  // the user just typed undoes together with the typing).
  void SetText(LPCTSTR pstrText, bool bNewUndoStep);
  int GetTextLength() const;

  // Typing, pasting and input-method commits stop at the limit; SetText does not (a longer text
  // may arrive from a file, and the window shows it as too long). A paste or drop that the
  // limit cut sends "maxtext" once the part that fits is in.
  void SetLimitText(int iChars);
  int GetLimitText() const { return m_iLimitText; }
  void SetReadOnly(bool bReadOnly);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetMultiLine(bool bMultiLine);
  bool IsMultiLine() const { return m_bMultiLine; }
  void SetWantReturn(bool bWantReturn) { m_bWantReturn = bWantReturn; }
  bool IsWantReturn() const { return m_bWantReturn; }
  void SetWantTab(bool bWantTab) { m_bWantTab = bWantTab; }
  bool IsWantTab() const { return m_bWantTab; }

  // Selection and caret in UTF-16 units; -1 as the end means the end of the text.
  void GetSel(long& nStartChar, long& nEndChar) const;
  void SetSel(long nStartChar, long nEndChar);
  void SetSelAll() { SetSel(0, -1); }
  void ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo = true);
  // The caret comes back on its own when the edit regains the keyboard.
  void ShowCaret(bool bShow);

  bool CanUndo() const;
  bool CanRedo() const;
  void Undo();
  void Redo();
  // The text as it stands becomes where undo stops: a text loaded into an editor that opens is
  // no step a user could take back.
  void EmptyUndoBuffer();

  // The native editor (null until the control is in a window).
  QTextEdit* GetTextEdit() const;

  void DoInit() override;
  // A text box has no natural height: without a fixed one it shares the rest.
  SIZE EstimateSize(SIZE szAvailable) override { return CControlUI::EstimateSize(szAvailable); }
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  // Text that arrives other than by typing (set, replaced, pasted or dropped), before it goes
  // in; a control that holds only some characters takes the others out.
  virtual std::wstring FilterIncomingText(std::wstring text) const { return text; }
  // The start of a pasted, dropped or input-method text (UTF-16) that goes in when only `room`
  // units are left under the limit; by default as much as fits without splitting a character.
  virtual std::u16string_view FitToRoom(std::u16string_view text, std::size_t room) const;
  // Where dropped text goes when it is let go at `position` (UTF-16 units); a control that
  // keeps its caret out of some places moves it as it would move the caret.
  virtual long DropPosition(long position) { return position; }

 private:
  static constexpr DWORD kPromptColor = 0xFFB8B8B9;
  friend class CNativeRichEdit;
  void SyncNative() override;
  QWidget* NativeField() const override;
  CNativeRichEdit* Edit() const;
  std::unique_ptr<CRichEditHolder> m_native;
  int m_iLimitText = 0;
  bool m_bReadOnly = false;
  bool m_bMultiLine = true;
  bool m_bWantReturn = true;
  bool m_bWantTab = false;
  bool m_bVScrollBar = true;
};

}  // namespace DuiLib
