#include "duilib/UIRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cwchar>

#include "duilib/UICaretRest.h"
#include "duilib/UIManager.h"
#include "platform/Unicode.h"

namespace DuiLib {

namespace {

// "\r\n" and "\r" become the editor's "\n".
QString ToEditor(LPCTSTR text) {
  QString s = QString::fromStdWString(text ? text : L"");
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// The editor's block breaks (and a stray U+2029 of a copied selection) become "\r".
CDuiString FromEditor(QString s) {
  s.replace(QChar(0x2029), QLatin1Char('\r'));
  s.replace(QLatin1Char('\n'), QLatin1Char('\r'));
  return s.toStdWString();
}

}  // namespace

// A no-op entry of the undo stack. QTextDocument folds an insertion into the step before it
// whenever the two touch (typing, then a paste; a tag, then typing), so one undo would take
// both. Placed first and last inside a step's edit block, it keeps that step apart from its
// neighbours: an entry merges only with its own kind, and this one with none.
class CUndoStepSeal : public QAbstractUndoItem {
 public:
  void undo() override {}
  void redo() override {}
};

// The native editor: enforces the typing limit and turns Enter, focus and edits into the
// control's notifications.
class CNativeRichEdit : public QTextEdit {
 public:
  CNativeRichEdit(CRichEditUI* owner, QWidget* host) : QTextEdit(host), _owner(owner) {
    CCaretRest::Install();
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    setStyleSheet(QStringLiteral(
        "QTextEdit{border:none;background:transparent;}"
        "QScrollBar:vertical{width:6px;background:transparent;margin:2px 0;}"
        "QScrollBar::handle:vertical{background:#D5D9E0;border-radius:3px;min-height:24px;}"
        "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:transparent;}"));
    document()->setDocumentMargin(0);
    connect(document(), &QTextDocument::contentsChanged, this, [this]() {
      // What the editor holds is the control's text, also once the window has taken the
      // editor with it.
      _owner->m_sText = FromEditor(toPlainText());
      // The prompt behind the editor shows only while it is empty.
      _owner->Invalidate();
      if (_setting) return;
      if (CPaintManagerUI* pm = _owner->GetManager()) {
        pm->SendNotify(_owner, DUI_MSGTYPE_TEXTCHANGED);
      }
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF& size) {
              const int needed = static_cast<int>(size.height() + 0.5) +
                                 _owner->m_rcTextPadding.top + _owner->m_rcTextPadding.bottom;
              if (needed == _lastHeight) return;
              _lastHeight = needed;
              if (CPaintManagerUI* pm = _owner->GetManager()) {
                pm->SendNotify(_owner, L"requestresize", static_cast<WPARAM>(needed));
              }
            });
  }

  // Room left under the limit when the selection is replaced (unlimited: a large number).
  int Room() const {
    if (_owner->m_iLimitText <= 0) return INT32_MAX;
    const int selected = textCursor().selectionEnd() - textCursor().selectionStart();
    const int length = document()->characterCount() - 1;
    return std::max(_owner->m_iLimitText - (length - selected), 0);
  }

  // Runs `change` as one undo step of its own; joinPrevious puts it into the step before
  // instead (and leaves that step open to the typing that follows, as it was).
  template <class Change>
  void AsUndoStep(bool joinPrevious, Change&& change) {
    QTextCursor block(document());
    if (joinPrevious) {
      block.joinPreviousEditBlock();
    } else {
      block.beginEditBlock();
      document()->appendUndoItem(new CUndoStepSeal);
    }
    change();
    if (!joinPrevious) document()->appendUndoItem(new CUndoStepSeal);
    block.endEditBlock();
  }

  // What goes in of a text longer than the room left: the control decides.
  QString Fit(const QString& text, int room) const {
    const std::u16string whole = text.toStdU16String();
    return QString::fromStdU16String(
        std::u16string(_owner->FitToRoom(whole, static_cast<std::size_t>(room))));
  }

  bool _setting = false;
  int _lastHeight = -1;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    const bool isReturn = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (isReturn && (!_owner->m_bMultiLine || !_owner->m_bWantReturn)) {
      if (CPaintManagerUI* pm = _owner->GetManager()) pm->SendNotify(_owner, DUI_MSGTYPE_RETURN);
      e->accept();
      return;
    }
    if (const EditHistoryKey history = EditHistoryKeyOf(*e); history != EditHistoryKey::kNone) {
      if (!isReadOnly()) history == EditHistoryKey::kUndo ? undo() : redo();
      e->accept();
      return;
    }
    const bool isTab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (isTab && (!_owner->m_bWantTab || (e->modifiers() & Qt::ControlModifier))) {
      if (CPaintManagerUI* pm = _owner->GetManager())
        pm->Navigator().NextTabStop(TabGoesForward(*e));
      e->accept();
      return;
    }
    const QString text = e->text();
    const bool inserts =
        !text.isEmpty() && (text.at(0).isPrint() || isReturn || text.at(0) == QLatin1Char('\t'));
    if (inserts && !isReadOnly() && text.size() > Room()) {
      e->accept();
      return;
    }
    QTextEdit::keyPressEvent(e);
  }

  void inputMethodEvent(QInputMethodEvent* e) override {
    const int room = Room();
    if (e->commitString().size() <= room) {
      QTextEdit::inputMethodEvent(e);
      return;
    }
    QInputMethodEvent cut(e->preeditString(), e->attributes());
    cut.setCommitString(Fit(e->commitString(), room), e->replacementStart(),
                        e->replacementLength());
    QTextEdit::inputMethodEvent(&cut);
  }

  void insertFromMimeData(const QMimeData* source) override {
    if (!source->hasText()) return;
    QString text =
        QString::fromStdWString(_owner->FilterIncomingText(source->text().toStdWString()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!_owner->m_bMultiLine) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int room = Room();
    const bool cut = text.size() > room;
    if (cut) text = Fit(text, room);
    if (!text.isEmpty()) AsUndoStep(false, [&] { insertPlainText(text); });
    if (cut) {
      if (CPaintManagerUI* pm = _owner->GetManager()) pm->SendNotify(_owner, L"maxtext");
    }
  }

  void dropEvent(QDropEvent* e) override {
    if (isReadOnly() || !canInsertFromMimeData(e->mimeData())) {
      QTextEdit::dropEvent(e);
      return;
    }
    const int at = cursorForPosition(e->position().toPoint()).position();
    const long length = document()->characterCount() - 1;
    const int wanted = static_cast<int>(std::clamp(_owner->DropPosition(at), 0L, length));
    if (wanted == at) {
      QTextEdit::dropEvent(e);
      return;
    }
    // As the base drops, at the place the control chose: the drop caret goes, a text moved
    // within the editor leaves its old place, and both are one undoable step.
    QDragLeaveEvent leave;
    QTextEdit::dragLeaveEvent(&leave);
    QTextCursor insertion(document());
    insertion.setPosition(wanted);
    insertion.beginEditBlock();
    if (e->dropAction() == Qt::MoveAction && e->source() == viewport()) {
      textCursor().removeSelectedText();
    }
    setTextCursor(insertion);
    insertFromMimeData(e->mimeData());
    insertion.endEditBlock();
    ensureCursorVisible();
    e->acceptProposedAction();
  }

  void focusInEvent(QFocusEvent* e) override {
    setCursorWidth(1);
    QTextEdit::focusInEvent(e);
    if (CPaintManagerUI* pm = _owner->GetManager()) pm->SetFocus(_owner);
  }

 private:
  CRichEditUI* _owner;
};

// The window's host widget owns the editor and may go first; the holder notices that.
class CRichEditHolder {
 public:
  explicit CRichEditHolder(CNativeRichEdit* e) : edit(e) {}
  ~CRichEditHolder() { delete edit.data(); }
  QPointer<CNativeRichEdit> edit;
};

CRichEditUI::CRichEditUI() {
  m_uTextStyle = DT_LEFT | DT_TOP | DT_WORDBREAK;
  m_rcTextPadding = {8, 6, 8, 6};
}

CRichEditUI::~CRichEditUI() = default;

CNativeRichEdit* CRichEditUI::Edit() const { return m_native ? m_native->edit.data() : nullptr; }

QWidget* CRichEditUI::NativeField() const { return Edit(); }

LPCTSTR CRichEditUI::GetClass() const { return L"RichEditUI"; }

LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"RichEdit") == 0) return this;
  return CNativeFieldUI::GetInterface(pstrName);
}

QTextEdit* CRichEditUI::GetTextEdit() const { return Edit(); }

void CRichEditUI::DoInit() {
  if (m_native || !m_pManager || !m_pManager->GetPaintWindow()) return;
  m_native =
      std::make_unique<CRichEditHolder>(new CNativeRichEdit(this, m_pManager->GetPaintWindow()));
  CNativeRichEdit* e = Edit();
  e->_setting = true;
  e->setPlainText(ToEditor(m_sText.c_str()));
  e->_setting = false;
  SyncNative();
}

void CRichEditUI::SyncNative() {
  CNativeRichEdit* e = Edit();
  if (!e) return;
  e->setReadOnly(m_bReadOnly);
  e->setLineWrapMode(m_bMultiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  e->setVerticalScrollBarPolicy(m_bMultiLine && m_bVScrollBar ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
  e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SyncLooksAndPlace(*e);
}

CDuiString CRichEditUI::GetText() const {
  if (Edit()) return FromEditor(Edit()->toPlainText());
  return FromEditor(ToEditor(m_sText.c_str()));
}

int CRichEditUI::GetTextLength() const {
  if (Edit()) return Edit()->document()->characterCount() - 1;
  return static_cast<int>(ToEditor(m_sText.c_str()).size());
}

void CRichEditUI::SetText(LPCTSTR pstrText) { SetText(pstrText, true); }

void CRichEditUI::SetText(LPCTSTR pstrText, bool bNewUndoStep) {
  m_sText = FilterIncomingText(pstrText ? pstrText : L"");
  if (!Edit()) {
    Invalidate();
    return;
  }
  // Select-all and insert keep the undo history that a plain "set" would wipe.
  QTextCursor c(Edit()->document());
  Edit()->_setting = true;
  Edit()->AsUndoStep(!bNewUndoStep, [&] {
    c.select(QTextCursor::Document);
    c.insertText(ToEditor(m_sText.c_str()));
  });
  Edit()->_setting = false;
  Edit()->setTextCursor(c);
}

void CRichEditUI::SetLimitText(int iChars) { m_iLimitText = std::max(iChars, 0); }

std::u16string_view CRichEditUI::FitToRoom(std::u16string_view text, std::size_t room) const {
  return platform::Utf16Prefix(text, room);
}

void CRichEditUI::SetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  SyncNative();
}

void CRichEditUI::SetMultiLine(bool bMultiLine) {
  m_bMultiLine = bMultiLine;
  SyncNative();
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = nEndChar = 0;
  if (!Edit()) return;
  const QTextCursor c = Edit()->textCursor();
  nStartChar = c.selectionStart();
  nEndChar = c.selectionEnd();
}

void CRichEditUI::SetSel(long nStartChar, long nEndChar) {
  if (!Edit()) return;
  const long len = GetTextLength();
  const long start = nStartChar < 0 ? len : std::min(nStartChar, len);
  const long end = nEndChar < 0 ? len : std::min(nEndChar, len);
  QTextCursor c(Edit()->document());
  c.setPosition(static_cast<int>(start));
  c.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
  Edit()->setTextCursor(c);
}

void CRichEditUI::ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo) {
  if (!Edit()) return;
  QTextCursor c = Edit()->textCursor();
  Edit()->AsUndoStep(!bCanUndo, [&] {
    c.insertText(ToEditor(FilterIncomingText(lpszNewText ? lpszNewText : L"").c_str()));
  });
  Edit()->setTextCursor(c);
}

void CRichEditUI::ShowCaret(bool bShow) {
  if (Edit()) Edit()->setCursorWidth(bShow ? 1 : 0);
}

bool CRichEditUI::CanUndo() const { return Edit() && Edit()->document()->isUndoAvailable(); }
bool CRichEditUI::CanRedo() const { return Edit() && Edit()->document()->isRedoAvailable(); }

void CRichEditUI::Undo() {
  if (Edit()) Edit()->undo();
}

void CRichEditUI::Redo() {
  if (Edit()) Edit()->redo();
}

void CRichEditUI::EmptyUndoBuffer() {
  if (Edit()) Edit()->document()->clearUndoRedoStacks();
}

void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"readonly") {
    SetReadOnly(ParseBool(pstrValue));
  } else if (name == L"maxchar") {
    SetLimitText(ParseInt(pstrValue));
  } else if (name == L"multiline") {
    SetMultiLine(ParseBool(pstrValue));
  } else if (name == L"wantreturn") {
    SetWantReturn(ParseBool(pstrValue));
  } else if (name == L"wanttab") {
    SetWantTab(ParseBool(pstrValue));
  } else if (name == L"vscrollbar") {
    m_bVScrollBar = ParseBool(pstrValue);
    SyncNative();
  } else {
    CNativeFieldUI::SetAttribute(pstrName, pstrValue);
  }
}

void CRichEditUI::PaintText(HDC hDC) {
  // The native widget shows the text; without one (no window yet) paint it ourselves.
  CNativeRichEdit* e = Edit();
  if (!e) {
    CLabelUI::PaintText(hDC);
    return;
  }
  if (!e->document()->isEmpty()) return;
  PaintPrompt(hDC, kPromptColor,
              m_bMultiLine ? (DT_TOP | DT_WORDBREAK) : (DT_SINGLELINE | DT_END_ELLIPSIS));
}

}  // namespace DuiLib
