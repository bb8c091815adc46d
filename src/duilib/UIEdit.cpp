#include "duilib/UIEdit.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>

#include <algorithm>
#include <cwchar>

#include "duilib/UICaretRest.h"
#include "duilib/UIManager.h"
#include "duilib/UINumberInput.h"
#include "duilib/UIRender.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UIWindowHost.h"

namespace DuiLib {

namespace {

// A key that would type something other than a digit; shortcuts and control keys are no typing.
bool TypesNoDigit(const QKeyEvent& key) {
  const QString text = key.text();
  if (text.isEmpty() || !text.at(0).isPrint()) return false;
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  return WholeNumber(text).isEmpty();
}

}  // namespace

// The native widget and its signal connections; it lives in the window's host widget.
class CNativeEditHolder : public QObject {
 public:
  CNativeEditHolder(CEditUI* owner, QWidget* host) : _owner(owner), _edit(new QLineEdit(host)) {
    CCaretRest::Install();
    QLineEdit* edit = Edit();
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
    if (QLineEdit* edit = Edit()) edit->removeEventFilter(this);
    delete _edit.data();
  }

  // The line edit; null once it is gone and already while it is being destroyed (its host
  // window deletes it first, and it still sends its focus out from its destructor), when it is
  // a line edit no more.
  QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(_edit.data()); }

  bool eventFilter(QObject* watched, QEvent* e) override {
    CPaintManagerUI* pm = _owner->GetManager();
    QLineEdit* edit = Edit();
    if (!pm || !edit || watched != edit) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
        return OnKeyPress(*pm, *edit, *static_cast<QKeyEvent*>(e));
      case QEvent::FocusIn:
        pm->SetFocus(_owner);
        // The focus frame is drawn around the field, outside its own rectangle.
        pm->Invalidate();
        break;
      case QEvent::FocusOut:
        HideNumberTip(pm->GetPaintWindow());
        pm->Invalidate();
        // Before the owner reads the field: an emptied number field is no number, and its owner
        // would put in its least value.
        _owner->RestoreEmptyNumber();
        pm->SendNotify(_owner, DUI_MSGTYPE_WNDKILLFOCUS);
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return _owner->m_bNumberOnly && OnNumberDrag(*edit, *static_cast<QDropEvent*>(e));
      default:
        break;
    }
    return false;
  }

 private:
  bool OnKeyPress(CPaintManagerUI& pm, QLineEdit& edit, const QKeyEvent& key) {
    const UINT vk = VirtualKeyFromQt(key.key());
    if (vk) pm.SendNotify(_owner, DUI_MSGTYPE_KEYDOWN, vk);
    if (const EditHistoryKey history = EditHistoryKeyOf(key); history != EditHistoryKey::kNone) {
      if (!edit.isReadOnly()) history == EditHistoryKey::kUndo ? edit.undo() : edit.redo();
      return true;
    }
    if (_owner->m_bNumberOnly && !edit.isReadOnly() && TypesNoDigit(key)) {
      // Said at once, under the field: a point or comma dropped without a word would turn the
      // 0.5 typed next into 5.
      ShowNumberTip(pm.GetPaintWindow(), render::ToQRect(_owner->GetPos()));
      return true;
    }
    // Tab belongs to the window: its owner may move the focus on the notification above;
    // where it did not, the window's focus order does.
    if (vk != VK_TAB) return false;
    if (pm.GetFocus() == _owner) pm.Navigator().NextTabStop(TabGoesForward(key));
    return true;
  }

  // A drop replaces the number, as a copy: moved, the text would leave the editor it came from.
  // A drag that is not wholly a number is refused before it lands, so the selection stays.
  bool OnNumberDrag(QLineEdit& edit, QDropEvent& drag) {
    const QString number = drag.mimeData() ? WholeNumber(drag.mimeData()->text()) : QString();
    if (number.isEmpty() || edit.isReadOnly() || !(drag.possibleActions() & Qt::CopyAction)) {
      drag.ignore();
      return true;
    }
    drag.setDropAction(Qt::CopyAction);
    drag.accept();
    if (drag.type() == QEvent::Drop) {
      edit.selectAll();
      edit.insert(number);
    }
    return true;
  }

  CEditUI* _owner;
  QPointer<QObject> _edit;
};

CEditUI::CEditUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  m_rcTextPadding = {6, 0, 6, 0};
}

CEditUI::~CEditUI() = default;

QLineEdit* CEditUI::NativeEdit() const { return m_native ? m_native->Edit() : nullptr; }

QWidget* CEditUI::NativeField() const { return NativeEdit(); }

LPCTSTR CEditUI::GetClass() const { return L"EditUI"; }

LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Edit") == 0) return this;
  return CNativeFieldUI::GetInterface(pstrName);
}

void CEditUI::DoInit() {
  if (m_native || !m_pManager || !m_pManager->GetPaintWindow()) return;
  m_native = std::make_unique<CNativeEditHolder>(this, m_pManager->GetPaintWindow());
  SetNativeText();
  SyncNative();
}

void CEditUI::SetNativeText() {
  QLineEdit* e = NativeEdit();
  if (!e) return;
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
  QLineEdit* e = NativeEdit();
  if (!m_bNumberOnly || !e || m_sLastNumber.empty()) return false;
  if (!e->text().isEmpty()) return false;
  SetText(m_sLastNumber.c_str());
  e->setCursorPosition(static_cast<int>(e->text().size()));
  // As if typed: owners that follow the text (a slider beside it) take the value back too.
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
  return true;
}

void CEditUI::SyncNative() {
  QLineEdit* e = NativeEdit();
  if (!e) return;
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
  SyncLooksAndPlace(*e);
}

CDuiString CEditUI::GetText() const {
  if (QLineEdit* e = NativeEdit()) return e->text().toStdWString();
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

void CEditUI::SetSel(long nStartChar, long nEndChar) {
  QLineEdit* e = NativeEdit();
  if (!e) return;
  const int len = static_cast<int>(e->text().size());
  const int start = nStartChar < 0 ? len : std::min<int>(nStartChar, len);
  const int end = nEndChar < 0 ? len : std::min<int>(nEndChar, len);
  e->setSelection(start, end - start);
}

void CEditUI::SetSelAll() {
  if (QLineEdit* e = NativeEdit()) e->selectAll();
}

void CEditUI::SetReplaceSel(LPCTSTR lpszReplace) {
  if (QLineEdit* e = NativeEdit()) e->insert(QString::fromStdWString(lpszReplace));
}

SIZE CEditUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CControlUI::EstimateSize(szAvailable);
  if (sz.cy == 0) sz.cy = LineHeight(6);
  return sz;
}

void CEditUI::DoEvent(TEventUI& event) {
  // The window moves its focus before the native field loses the keys, and says so first.
  if (event.Type == UIEVENT_KILLFOCUS) RestoreEmptyNumber();
  CNativeFieldUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"readonly") {
    SetReadOnly(ParseBool(pstrValue));
  } else if (name == L"password") {
    SetPasswordMode(ParseBool(pstrValue));
  } else if (name == L"maxchar") {
    SetMaxChar(static_cast<UINT>(std::wcstoul(pstrValue, nullptr, 10)));
  } else if (name == L"numberonly") {
    SetNumberOnly(ParseBool(pstrValue));
  } else {
    CNativeFieldUI::SetAttribute(pstrName, pstrValue);
  }
}

void CEditUI::PaintText(HDC hDC) {
  // The native widget shows the text; without one (no window yet) paint it ourselves.
  if (!m_native) {
    CLabelUI::PaintText(hDC);
    return;
  }
  QLineEdit* e = m_native->Edit();
  if (!e || !e->text().isEmpty()) return;
  PaintPrompt(hDC, kPromptColor, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

}  // namespace DuiLib
