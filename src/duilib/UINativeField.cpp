/*
 * Keeps a native Qt field in step with the control it stands for. Each change of place, visibility
 * or state goes to CLabelUI first and then to SyncNative, because SyncLooksAndPlace reads back
 * what the label has just stored. Focus given to the control is passed on to the field, while the
 * prompt is painted by the control itself. The key helpers at the top hold no state.
 */
#include "duilib/UINativeField.h"

#include <QKeySequence>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cwchar>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIRenderShared.h"

namespace DuiLib {

EditHistoryKey EditHistoryKeyOf(const QKeyEvent& e) {
  // The platform's own keys are asked first, so a scheme that gives ctrl+y another history meaning
  // keeps it.
  if (e.matches(QKeySequence::Undo)) return EditHistoryKey::kUndo;
  if (e.matches(QKeySequence::Redo)) return EditHistoryKey::kRedo;
  // The desktop's scheme may know only ctrl+shift+z; people coming from elsewhere press ctrl+y.
  const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                      Qt::AltModifier | Qt::MetaModifier);
  // The match is exact, so ctrl+shift+y is not redo; the keypad flag was masked out and does not
  // spoil it.
  if (e.key() == Qt::Key_Y && mods == Qt::ControlModifier) return EditHistoryKey::kRedo;
  return EditHistoryKey::kNone;
}

// Expects a key already known to be a tab: any other key without shift also gives true. Qt usually
// reports shift+Tab as the back-tab key, hence the two tests.
bool TabGoesForward(const QKeyEvent& e) {
  return e.key() != Qt::Key_Backtab && !(e.modifiers() & Qt::ShiftModifier);
}

LPVOID CNativeFieldUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"NativeField") == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

void CNativeFieldUI::SetPromptText(LPCTSTR text) {
  m_sPrompt = text ? text : L"";
  Invalidate();
}

void CNativeFieldUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CLabelUI::SetPos(rc, bNeedInvalidate);
  SyncNative();
}

void CNativeFieldUI::SetVisible(bool bVisible) {
  CLabelUI::SetVisible(bVisible);
  SyncNative();
}

void CNativeFieldUI::SetInternVisible(bool bVisible) {
  CLabelUI::SetInternVisible(bVisible);
  SyncNative();
}

void CNativeFieldUI::SetEnabled(bool bEnable) {
  CLabelUI::SetEnabled(bEnable);
  SyncNative();
}

void CNativeFieldUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    // A field that already has the focus is left alone, so focus that began in the field is not
    // set a second time.
    if (QWidget* field = NativeField(); field && !field->hasFocus()) {
      field->setFocus(Qt::OtherFocusReason);
    }
  } else if (event.Type == UIEVENT_SETCURSOR) {
    // Ends here, so the label gets no chance to choose another cursor.
    if (m_pManager) m_pManager->SetCursor(UICURSOR_IBEAM);
    return;
  }
  CLabelUI::DoEvent(event);
}

void CNativeFieldUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"prompttext") == 0) {
    SetPromptText(pstrValue);
    // The prompt is no property of the native field, so a repaint is enough. Other attributes may
    // change the font, colour or padding and need the sync below.
    return;
  }
  CLabelUI::SetAttribute(pstrName, pstrValue);
  SyncNative();
}

void CNativeFieldUI::SyncLooksAndPlace(QWidget& field) const {
  if (m_pManager) field.setFont(m_pManager->GetFont(m_iFont));
  DWORD color = ResolveColor(m_sTextColorName, m_dwTextColor);
  // Zero stands for no colour set, so the window's default is used.
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  QPalette pal = field.palette();
  // Reading it with fromRgba keeps the alpha byte, which the plain QColor constructor would
  // ignore.
  pal.setColor(QPalette::Text, QColor::fromRgba(color));
  field.setPalette(pal);
  field.setEnabled(IsEnabled());
  const RECT& rc = m_rcItem;
  // A control from x 10 to 210 with padding 5 and 8 gives a field at 15, 187 wide. Padding wider
  // than the control gives 0, not a negative width.
  field.setGeometry(rc.left + m_rcTextPadding.left, rc.top + m_rcTextPadding.top,
                    std::max<long>(rc.Width() - m_rcTextPadding.left - m_rcTextPadding.right, 0),
                    std::max<long>(rc.Height() - m_rcTextPadding.top - m_rcTextPadding.bottom, 0));
  // A control without an area hides its field, even when the control counts as visible.
  field.setVisible(IsVisible() && !rc.IsEmpty());
}

// Does not ask whether the field is empty; the caller must, or the prompt is painted along with
// typed text.
void CNativeFieldUI::PaintPrompt(HDC hDC, DWORD color, UINT uStyle) const {
  const QWidget* field = NativeField();
  if (m_sPrompt.IsEmpty() || !field) return;
  RECT rcText = render::ToRect(field->geometry());
  // Past the field's caret, which sits where the native placeholder's first glyph would: a caret
  // over the first glyph would cut it.
  const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  // A caret at x 2, one wide, has right() 2, so the prompt starts 5 in. With no caret rectangle
  // right() is -1 and only the gap of 2 is left.
  rcText.left += std::max(caret.right() + 1, 0) + 2;
  CRenderEngine::DrawText(hDC, m_pManager, rcText, m_sPrompt, color, m_iFont, uStyle);
}

}  // namespace DuiLib
