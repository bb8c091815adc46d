#include "duilib/UIEdit.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QValidator>

#include <algorithm>
#include <cwchar>

#include "duilib/UICaretRest.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIWindowHost.h"

namespace DuiLib {

namespace {

bool HasAsciiDigit(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// Rewrites every change of a number field to its digits: the line edit hands each keystroke,
// paste, drop and input-method commit to the validator and takes the text it gives back.
// The field's own length limit would cut a paste before its letters are dropped ("-3.5" in a
// three-digit field would give "3"): the validator keeps the length instead, counted in digits.
// A change that brings no digit is refused whole, and the line edit then puts back the text and
// the selection it had: the letter typed over a selected "10" would otherwise only delete it.
class CDigitsOnly : public QValidator {
 public:
  // shown: the text the field shows before the change, as its control keeps it.
  CDigitsOnly(int maxDigits, const CDuiString* shown, QObject* parent)
      : QValidator(parent), _maxDigits(maxDigits), _shown(shown) {}
  int MaxDigits() const { return _maxDigits; }
  State validate(QString& input, int& pos) const override {
    QString digits;
    int caret = 0;
    bool foreign = false;
    for (int i = 0; i < input.size(); ++i) {
      // ASCII digits only: the owners read the text as a decimal number.
      if (input[i] < u'0' || input[i] > u'9') {
        foreign = true;
        continue;
      }
      digits += input[i];
      if (i < pos) ++caret;
    }
    // The owner's own text is taken as given; only what the user put in may be refused.
    const QString before = QString::fromStdWString(*_shown);
    if (foreign && input != before && OnlyCutsFrom(digits, before)) return Invalid;
    int zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == u'0') ++zeros;
    input = digits.mid(zeros, _maxDigits);
    pos = std::clamp(caret - zeros, 0, static_cast<int>(input.size()));
    return Acceptable;
  }

 private:
  // Whether digits is before with one stretch (perhaps none) taken out: all the change brought
  // in was refused, and what it took out was the selection it replaced.
  static bool OnlyCutsFrom(const QString& digits, const QString& before) {
    if (digits.size() > before.size()) return false;
    qsizetype head = 0;
    while (head < digits.size() && digits[head] == before[head]) ++head;
    qsizetype tail = 0;
    while (tail < digits.size() - head &&
           digits[digits.size() - 1 - tail] == before[before.size() - 1 - tail])
      ++tail;
    return head + tail == digits.size();
  }

  int _maxDigits;
  const CDuiString* _shown;
};

// The native widget and its signal connections; it lives in the window's host widget.
class CNativeEditHolder : public QObject {
 public:
  CNativeEditHolder(CEditUI* owner, QWidget* host) : _owner(owner), edit(new QLineEdit(host)) {
    CCaretRest::Install();
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit{border:none;background:transparent;}"));
    edit->installEventFilter(this);
    QObject::connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
      // The control's text first: a handler that lays the window out again must find it.
      _owner->m_sText = text.toStdWString();
      if (CPaintManagerUI* pm = _owner->GetManager())
        pm->SendNotify(_owner, DUI_MSGTYPE_TEXTCHANGED);
    });
    // Every change of the native text (typing, pasting, a cut to the maximum length) is the
    // control's text: nothing may write an older text back over it. The prompt is painted by
    // the control and shows only while the edit is empty.
    QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
      _owner->m_sText = text.toStdWString();
      _owner->KeepNumber();
      _owner->Invalidate();
    });
    QObject::connect(edit, &QLineEdit::returnPressed, this, [this]() {
      if (CPaintManagerUI* pm = _owner->GetManager()) pm->SendNotify(_owner, DUI_MSGTYPE_RETURN);
    });
  }
  ~CNativeEditHolder() override {
    // A focused edit loses its focus while it is deleted: no "wndkillfocus" from a control
    // that is going away, to a window that may be half destroyed.
    if (edit) edit->removeEventFilter(this);
    delete edit.data();
  }

  bool eventFilter(QObject*, QEvent* e) override {
    CPaintManagerUI* pm = _owner->GetManager();
    if (!pm) return false;
    if (e->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(e);
      const UINT vk = VirtualKeyFromQt(key->key());
      if (vk) pm->SendNotify(_owner, DUI_MSGTYPE_KEYDOWN, vk);
      if (const EditHistoryKey history = EditHistoryKeyOf(*key); history != EditHistoryKey::kNone) {
        if (edit && !edit->isReadOnly())
          history == EditHistoryKey::kUndo ? edit->undo() : edit->redo();
        return true;
      }
      // Tab belongs to the window: its owner may move the focus on the notification above;
      // where it did not, the window's focus order does.
      if (vk != VK_TAB) return false;
      if (pm->GetFocus() == _owner) {
        pm->SetNextTabControl(key->key() != Qt::Key_Backtab &&
                              !(key->modifiers() & Qt::ShiftModifier));
      }
      return true;
    }
    if (e->type() == QEvent::FocusIn) {
      pm->SetFocus(_owner);
    } else if (e->type() == QEvent::FocusOut) {
      // Before the owner reads the field: an emptied number field is no number, and its owner
      // would put in its least value.
      _owner->RestoreEmptyNumber();
      pm->SendNotify(_owner, DUI_MSGTYPE_WNDKILLFOCUS);
    } else if (_owner->m_bNumberOnly &&
               (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
      // A drop puts the caret at the drop point before its text is checked: a drag that brings
      // no digit is refused before it lands, so the selection stays.
      auto* drag = static_cast<QDropEvent*>(e);
      if (!drag->mimeData() || !HasAsciiDigit(drag->mimeData()->text())) {
        drag->ignore();
        return true;
      }
    }
    return false;
  }

  CEditUI* _owner;
  QPointer<QLineEdit> edit;
};

CEditUI::CEditUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  m_rcTextPadding = {6, 0, 6, 0};
}

CEditUI::~CEditUI() = default;

LPCTSTR CEditUI::GetClass() const { return L"EditUI"; }

LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Edit") == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

void CEditUI::DoInit() {
  if (m_native || !m_pManager || !m_pManager->GetPaintWindow()) return;
  m_native = std::make_unique<CNativeEditHolder>(this, m_pManager->GetPaintWindow());
  SetNativeText();
  SyncNative();
}

void CEditUI::SetNativeText() {
  if (!m_native || !m_native->edit) return;
  QLineEdit* e = m_native->edit;
  const QSignalBlocker block(e);
  if (e->text().toStdWString() == m_sText) return;
  e->setText(QString::fromStdWString(m_sText));
  // The field keeps at most its maximum length; the control's text is what it shows.
  m_sText = e->text().toStdWString();
  KeepNumber();
}

void CEditUI::KeepNumber() {
  if (m_bNumberOnly && !m_sText.empty()) m_sLastNumber = m_sText;
}

bool CEditUI::RestoreEmptyNumber() {
  if (!m_bNumberOnly || !m_native || !m_native->edit || m_sLastNumber.empty()) return false;
  QLineEdit* e = m_native->edit;
  if (!e->text().isEmpty()) return false;
  SetText(m_sLastNumber.c_str());
  e->setCursorPosition(static_cast<int>(e->text().size()));
  // As if typed: owners that follow the text (a slider beside it) take the value back too.
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
  return true;
}

// Looks, state and place only: the text belongs to whoever changed it last, the user typing in
// the native field or SetText, and a layout must never put an older one back.
void CEditUI::SyncNative() {
  if (!m_native || !m_native->edit) return;
  QLineEdit* e = m_native->edit;
  // Setting the length, even to the same value, sets the text again and with it wipes the
  // field's undo history; a layout while the user types would take their ctrl+z away.
  const int limit = m_uMaxChar > 0 ? static_cast<int>(m_uMaxChar) : 32767;
  const int maxLength = m_bNumberOnly ? 32767 : limit;
  if (e->maxLength() != maxLength) e->setMaxLength(maxLength);
  e->setReadOnly(m_bReadOnly);
  e->setEchoMode(m_bPassword ? QLineEdit::Password : QLineEdit::Normal);
  const auto* digits = dynamic_cast<const CDigitsOnly*>(e->validator());
  if (m_bNumberOnly != (digits != nullptr) || (digits && digits->MaxDigits() != limit)) {
    e->setValidator(m_bNumberOnly ? new CDigitsOnly(limit, &m_sText, e) : nullptr);
    // Digits need no input method, and a composition would delete the selection before the
    // text it ends with is refused.
    e->setAttribute(Qt::WA_InputMethodEnabled, !m_bNumberOnly);
    delete digits;
  }
  if (m_pManager) e->setFont(m_pManager->GetFont(m_iFont));
  DWORD color = ResolveColor(m_sTextColorName, m_dwTextColor);
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  QPalette pal = e->palette();
  pal.setColor(QPalette::Text, QColor::fromRgba(color));
  e->setPalette(pal);
  e->setEnabled(IsEnabled());
  const RECT& rc = m_rcItem;
  e->setGeometry(rc.left + m_rcTextPadding.left, rc.top + m_rcTextPadding.top,
                 std::max<long>(rc.Width() - m_rcTextPadding.left - m_rcTextPadding.right, 0),
                 std::max<long>(rc.Height() - m_rcTextPadding.top - m_rcTextPadding.bottom, 0));
  e->setVisible(IsVisible() && !rc.IsEmpty());
}

CDuiString CEditUI::GetText() const {
  if (m_native && m_native->edit) return m_native->edit->text().toStdWString();
  return m_sText;
}

void CEditUI::SetText(LPCTSTR pstrText) {
  m_sText = pstrText ? pstrText : L"";
  KeepNumber();
  SetNativeText();
  Invalidate();
}

void CEditUI::SetMaxChar(UINT uMax) {
  m_uMaxChar = uMax;
  SyncNative();
}

void CEditUI::SetReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  SyncNative();
}

void CEditUI::SetPasswordMode(bool bPasswordMode) {
  m_bPassword = bPasswordMode;
  SyncNative();
}

void CEditUI::SetNumberOnly(bool bNumberOnly) {
  m_bNumberOnly = bNumberOnly;
  KeepNumber();
  SyncNative();
}

void CEditUI::SetPromptText(LPCTSTR text) {
  m_sPrompt = text;
  SyncNative();
}

void CEditUI::SetSel(long nStartChar, long nEndChar) {
  if (!m_native || !m_native->edit) return;
  QLineEdit* e = m_native->edit;
  const int len = static_cast<int>(e->text().size());
  const int start = nStartChar < 0 ? len : std::min<int>(nStartChar, len);
  const int end = nEndChar < 0 ? len : std::min<int>(nEndChar, len);
  e->setSelection(start, end - start);
}

void CEditUI::SetSelAll() {
  if (m_native && m_native->edit) m_native->edit->selectAll();
}

void CEditUI::SetReplaceSel(LPCTSTR lpszReplace) {
  if (m_native && m_native->edit) m_native->edit->insert(QString::fromStdWString(lpszReplace));
}

void CEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CLabelUI::SetPos(rc, bNeedInvalidate);
  SyncNative();
}

void CEditUI::SetVisible(bool bVisible) {
  CLabelUI::SetVisible(bVisible);
  SyncNative();
}

void CEditUI::SetInternVisible(bool bVisible) {
  CLabelUI::SetInternVisible(bVisible);
  SyncNative();
}

void CEditUI::SetEnabled(bool bEnable) {
  CLabelUI::SetEnabled(bEnable);
  SyncNative();
}

SIZE CEditUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CControlUI::EstimateSize(szAvailable);
  if (sz.cy == 0) sz.cy = LineHeight(6);
  return sz;
}

void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    if (m_native && m_native->edit && !m_native->edit->hasFocus()) {
      m_native->edit->setFocus(Qt::OtherFocusReason);
    }
  } else if (event.Type == UIEVENT_KILLFOCUS) {
    // The window moves its focus before the native field loses the keys, and says so first.
    RestoreEmptyNumber();
  } else if (event.Type == UIEVENT_SETCURSOR) {
    if (m_pManager) m_pManager->SetCursor(UICURSOR_IBEAM);
    return;
  }
  CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"readonly") {
    SetReadOnly(ParseBool(pstrValue));
  } else if (name == L"password") {
    SetPasswordMode(ParseBool(pstrValue));
  } else if (name == L"maxchar") {
    SetMaxChar(static_cast<UINT>(std::wcstoul(pstrValue, nullptr, 10)));
  } else if (name == L"prompttext") {
    SetPromptText(pstrValue);
  } else if (name == L"numberonly") {
    SetNumberOnly(ParseBool(pstrValue));
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
    SyncNative();
  }
}

EditHistoryKey EditHistoryKeyOf(const QKeyEvent& e) {
  if (e.matches(QKeySequence::Undo)) return EditHistoryKey::kUndo;
  if (e.matches(QKeySequence::Redo)) return EditHistoryKey::kRedo;
  // The desktop's scheme may know only ctrl+shift+z; people coming from elsewhere press ctrl+y.
  const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                      Qt::AltModifier | Qt::MetaModifier);
  if (e.key() == Qt::Key_Y && mods == Qt::ControlModifier) return EditHistoryKey::kRedo;
  return EditHistoryKey::kNone;
}

void PaintEditPrompt(HDC hDC, CPaintManagerUI* pManager, const QWidget* native, RECT rcText,
                     const CDuiString& prompt, DWORD color, int iFont, UINT uStyle) {
  if (prompt.IsEmpty()) return;
  if (native) {
    // The native caret sits where the native placeholder's first glyph would.
    const QRect caret = native->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    rcText.left += std::max(caret.right() + 1, 0) + 2;
  }
  CRenderEngine::DrawText(hDC, pManager, rcText, prompt, color, iFont, uStyle);
}

void CEditUI::PaintText(HDC hDC) {
  // The native widget shows the text; without one (no window yet) paint it ourselves.
  if (!m_native) {
    CLabelUI::PaintText(hDC);
    return;
  }
  QLineEdit* e = m_native->edit;
  if (!e || !e->text().isEmpty()) return;
  const QRect g = e->geometry();
  PaintEditPrompt(hDC, m_pManager, e,
                  {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, m_sPrompt,
                  kPromptColor, m_iFont, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

}  // namespace DuiLib
