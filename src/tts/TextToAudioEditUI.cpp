#include "tts/TextToAudioEditUI.h"

#include "duilib/UIManager.h"
#include "duilib/UIWindowHost.h"
#include "tts/TtsEditorRules.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QTextCursor>
#include <QTextEdit>

#include <cwchar>

using namespace DuiLib;

// Sits in front of the native editor (keys, input method) and its viewport (mouse) and runs
// every input through the control's swallow set, the owner's filter and the caret note.
class CTextToAudioEditEvents : public QObject {
 public:
  explicit CTextToAudioEditEvents(CTextToAudioEditUI* owner) : _owner(owner) {}

 protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    if (e == _forwarding) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
        return OnKeyPress(target, static_cast<QKeyEvent*>(e));
      case QEvent::KeyRelease:
        return OnKeyRelease(target, static_cast<QKeyEvent*>(e));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        return OnMouse(target, static_cast<QMouseEvent*>(e));
      case QEvent::InputMethod:
        return OnInputMethod(target, static_cast<QInputMethodEvent*>(e));
      default:
        return false;
    }
  }

 private:
  // Hands the event to the editor as if no filter stood in between. An event the editor
  // leaves unaccepted has gone on to the window already, so it is not passed on twice.
  void Forward(QObject* target, QEvent* e) {
    QEvent* outer = _forwarding;
    _forwarding = e;
    QCoreApplication::sendEvent(target, e);
    _forwarding = outer;
    e->accept();
  }

  static bool IsNavigationKey(UINT vk) { return vk >= VK_PRIOR && vk <= VK_DOWN; }

  bool OnKeyPress(QObject* target, QKeyEvent* k) {
    if (_owner->SwallowsKey(*k)) {
      k->accept();
      return true;
    }
    const UINT vk = VirtualKeyFromQt(k->key());
    // A held key repeats its press: the move is measured from where the first one found it.
    if (IsNavigationKey(vk) && !k->isAutoRepeat())
      _owner->_caretBeforeKey = _owner->CaretPosition();
    if (vk && _owner->RunFilter(WM_KEYDOWN, vk, KeyMessageParam(*k))) {
      k->accept();
      return true;
    }
    for (QChar c : k->text()) {
      if (c.isPrint() && _owner->RunFilter(WM_CHAR, c.unicode(), KeyMessageParam(*k))) {
        k->accept();
        return true;
      }
    }
    Forward(target, k);
    return true;
  }

  bool OnKeyRelease(QObject* target, QKeyEvent* k) {
    // Held keys repeat as release and press pairs here; Windows repeats only the key-down, so
    // a held arrow key notes the caret once, when it is let go.
    if (k->isAutoRepeat()) return false;
    if (_owner->SwallowsKey(*k)) {
      k->accept();
      return true;
    }
    const UINT vk = VirtualKeyFromQt(k->key());
    if (vk && _owner->RunFilter(WM_KEYUP, vk, KeyMessageParam(*k))) {
      k->accept();
      return true;
    }
    Forward(target, k);
    if (vk && _owner->IsCaretChangeMessage(WM_KEYUP, vk, 0)) {
      const long before = _owner->_caretBeforeKey;
      const long after = _owner->CaretPosition();
      // Only Left and Right walk the text: a tag they enter is passed in their direction, or
      // Left would be sent back behind the tag it entered. Up, Down, Home, End and the page
      // keys jump to a place, and a place inside a tag is behind it, as for a click.
      const bool walks = vk == VK_LEFT || vk == VK_RIGHT;
      _owner->_caretMove = !walks || before < 0 || before == after ? CaretMove::Unknown
                           : after < before                        ? CaretMove::Back
                                                                   : CaretMove::Forward;
      _owner->NotifyCaretChange();
      _owner->_caretMove = CaretMove::Unknown;
    }
    if (IsNavigationKey(vk)) _owner->_caretBeforeKey = -1;
    return true;
  }

  bool OnMouse(QObject* target, QMouseEvent* m) {
    UINT msg = 0;
    const bool left = m->button() == Qt::LeftButton;
    const bool right = m->button() == Qt::RightButton;
    if (!left && !right) return false;
    switch (m->type()) {
      case QEvent::MouseButtonPress:
        msg = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        break;
      case QEvent::MouseButtonRelease:
        msg = left ? WM_LBUTTONUP : WM_RBUTTONUP;
        break;
      default:
        msg = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
        break;
    }
    const QPoint p = m->position().toPoint();
    const LPARAM pos = MAKELPARAM(p.x(), p.y());
    if (_owner->RunFilter(msg, 0, pos)) {
      m->accept();
      return true;
    }
    Forward(target, m);
    if (_owner->IsCaretChangeMessage(msg, 0, pos)) _owner->NotifyCaretChange();
    return true;
  }

  // Input methods deliver whole strings: the swallowed characters are taken out of them, as
  // they would be when typed one by one.
  bool OnInputMethod(QObject* target, QInputMethodEvent* e) {
    const QString commit = e->commitString();
    QString kept;
    kept.reserve(commit.size());
    for (QChar c : commit) {
      if (!_owner->IsSwallowed(c.unicode())) kept += c;
    }
    if (kept.size() == commit.size()) return false;
    QInputMethodEvent stripped(e->preeditString(), e->attributes());
    stripped.setCommitString(kept, e->replacementStart(), e->replacementLength());
    Forward(target, &stripped);
    e->accept();
    return true;
  }

  CTextToAudioEditUI* _owner;
  QEvent* _forwarding = nullptr;
};

CTextToAudioEditUI::CTextToAudioEditUI() = default;

CTextToAudioEditUI::~CTextToAudioEditUI() = default;

LPCTSTR CTextToAudioEditUI::GetClass() const { return L"TextToAudioEditUI"; }

LPVOID CTextToAudioEditUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TextToAudioEdit") == 0) return this;
  return CRichEditUI::GetInterface(pstrName);
}

void CTextToAudioEditUI::DoInit() {
  CRichEditUI::DoInit();
  QTextEdit* edit = GetTextEdit();
  if (!edit || _events) return;
  _events = std::make_unique<CTextToAudioEditEvents>(this);
  edit->installEventFilter(_events.get());
  edit->viewport()->installEventFilter(_events.get());
}

bool CTextToAudioEditUI::IsCaretChangeMessage(UINT uMsg, WPARAM wParam, LPARAM) const {
  switch (uMsg) {
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return true;
    case WM_KEYUP:
      return wParam >= VK_PRIOR && wParam <= VK_DOWN;
    default:
      return false;
  }
}

std::wstring CTextToAudioEditUI::FilterIncomingText(std::wstring text) const {
  return RemoveControlCharacters(std::move(text));
}

std::u16string_view CTextToAudioEditUI::FitToRoom(std::u16string_view text,
                                                  std::size_t room) const {
  return text.substr(0, FitMarkupToRoom(text, room));
}

long CTextToAudioEditUI::DropPosition(long position) {
  // The dragged selection stays as it was: a move takes it away after the drop is placed.
  long start = 0;
  long end = 0;
  GetSel(start, end);
  SetSel(position, position);
  NotifyCaretChange();
  long placed = position;
  long ignored = 0;
  GetSel(placed, ignored);
  SetSel(start, end);
  return placed;
}

void CTextToAudioEditUI::GetAnchorAndCaret(long& anchor, long& caret) const {
  anchor = caret = 0;
  if (QTextEdit* edit = GetTextEdit()) {
    const QTextCursor c = edit->textCursor();
    anchor = c.anchor();
    caret = c.position();
  }
}

long CTextToAudioEditUI::CaretPosition() const {
  long anchor = 0;
  long caret = 0;
  GetAnchorAndCaret(anchor, caret);
  return caret;
}

bool CTextToAudioEditUI::IsSwallowed(DWORD code) const { return _swallowKeys.count(code) != 0; }

bool CTextToAudioEditUI::SwallowsKey(const QKeyEvent& key) const {
  // Qt names a character key by its character, so '[' arrives as 0x5B; keys without a
  // character (the system keys among them) lie above the Unicode range and never match.
  if (key.key() > 0 && key.key() <= 0x10FFFF && IsSwallowed(static_cast<DWORD>(key.key()))) {
    return true;
  }
  for (QChar c : key.text()) {
    if (IsSwallowed(c.unicode())) return true;
  }
  return false;
}

bool CTextToAudioEditUI::RunFilter(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (!_msgFilter) return false;
  bool handled = false;
  _msgFilter(uMsg, wParam, lParam, &handled, _msgFilterParam);
  return handled;
}

void CTextToAudioEditUI::NotifyCaretChange() {
  if (m_pManager) m_pManager->SendNotify(this, L"my_caret_pos_change", 0, 0, false);
}
