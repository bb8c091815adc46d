#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QStyleHints>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestWindow.h"
#include "duilib/UICaretRest.h"
#include "duilib/UIEdit.h"
#include "duilib/UIRichEdit.h"
#include "platform/Unicode.h"

using namespace DuiLib;
using duitest::TestWindow;

namespace {

// A one-line and a multi-line edit holding "10", as the speech page's rate field does.
const wchar_t* kXml =
    LR"(<VerticalLayout name="page">
  <Edit name="edit" height="30" text="10"/>
  <RichEdit name="rich" height="60" text="10"/>
</VerticalLayout>)";

// The native field the user types into.
QWidget* NativeOf(TestWindow& w, CControlUI* c) {
  if (auto* rich = dynamic_cast<CRichEditUI*>(c)) return rich->GetTextEdit();
  return w.GetHWND()->findChild<QLineEdit*>();
}

QString NativeText(QWidget* native) {
  if (auto* line = qobject_cast<QLineEdit*>(native)) return line->text();
  return static_cast<QTextEdit*>(native)->toPlainText();
}

// Replaces the field's text by typing, as the user does after selecting it all.
void TypeOver(QWidget* native, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(native)) {
    line->selectAll();
  } else {
    static_cast<QTextEdit*>(native)->selectAll();
  }
  for (QChar ch : text) {
    QKeyEvent key(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
    QApplication::sendEvent(native, &key);
  }
}

void Type(QWidget* native, QChar ch) {
  QKeyEvent key(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  QApplication::sendEvent(native, &key);
}

struct Change {
  const char* name;
  std::function<void(TestWindow&, CControlUI*)> apply;
};

const Change kChanges[] = {
    {"moved",
     [](TestWindow&, CControlUI* c) {
       c->SetPos({5, 100, 180, 140});
     }},
    {"laid out again",
     [](TestWindow& w, CControlUI* c) {
       c->SetFixedHeight(c->GetFixedHeight() + 4);
       w.pm.UpdateLayout();
     }},
    {"disabled and enabled",
     [](TestWindow&, CControlUI* c) {
       c->SetEnabled(false);
       c->SetEnabled(true);
     }},
    {"hidden and shown",
     [](TestWindow&, CControlUI* c) {
       c->SetVisible(false);
       c->SetVisible(true);
     }},
    {"its page hidden and shown",
     [](TestWindow& w, CControlUI*) {
       w.Find<CControlUI>(L"page")->SetVisible(false);
       w.Find<CControlUI>(L"page")->SetVisible(true);
       w.pm.UpdateLayout();
     }},
    {"recoloured", [](TestWindow&, CControlUI* c) { c->SetAttribute(L"textcolor", L"#FF203040"); }},
};

void Chord(QWidget* native, Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(native, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(native, &release);
}

// A field laid out, enabled or shown again while the user types keeps the typing, takes it back
// on ctrl+z and puts it in again on ctrl+y or ctrl+shift+z.
TEST(EditText, TypedTextIsKeptThroughLayoutEnablingAndVisibility) {
  for (const wchar_t* name : {L"edit", L"rich"}) {
    for (const Change& change : kChanges) {
      SCOPED_TRACE(testing::Message() << (name[0] == L'e' ? "edit " : "rich edit ") << change.name);
      TestWindow w(kXml);
      ASSERT_TRUE(w.Open(200, 200));
      CControlUI* c = w.Find<CControlUI>(name);
      QWidget* native = NativeOf(w, c);
      ASSERT_TRUE(native);
      TypeOver(native, QStringLiteral("15"));
      ASSERT_EQ(c->GetText(), L"15");
      change.apply(w, c);
      EXPECT_EQ(c->GetText(), L"15");
      EXPECT_EQ(NativeText(native), QStringLiteral("15"));
      Chord(native, Qt::Key_Z);
      EXPECT_EQ(c->GetText(), L"10");
      Chord(native, Qt::Key_Y);
      EXPECT_EQ(c->GetText(), L"15");
      Chord(native, Qt::Key_Z);
      EXPECT_EQ(c->GetText(), L"10");
      Chord(native, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      EXPECT_EQ(c->GetText(), L"15");
      w.DestroyWindow();
    }
  }
}

// The subtitle list lays itself out again on every change of a row's text: each key is kept.
TEST(EditText, EveryKeyIsKeptWhenEachChangeLaysTheWindowOut) {
  TestWindow w(kXml);
  ASSERT_TRUE(w.Open(200, 200));
  auto* edit = w.Find<CEditUI>(L"edit");
  edit->SetText(L"");
  edit->OnNotify += [&](void* p) {
    auto* msg = static_cast<TNotifyUI*>(p);
    if (msg->sType == DUI_MSGTYPE_TEXTCHANGED) edit->SetFixedHeight(edit->GetFixedHeight() + 1);
    return true;
  };
  QWidget* native = NativeOf(w, edit);
  ASSERT_TRUE(native);
  native->setFocus();
  for (QChar ch : QStringLiteral("ABC")) {
    Type(native, ch);
    // What the next paint does first.
    w.pm.UpdateLayout();
  }
  EXPECT_EQ(edit->GetText(), L"ABC");
  EXPECT_EQ(NativeText(native), QStringLiteral("ABC"));
  int changes = 0;
  for (const auto& note : w.notes) changes += note.type == DUI_MSGTYPE_TEXTCHANGED ? 1 : 0;
  EXPECT_EQ(changes, 3);
  w.DestroyWindow();
}

// A dialog's caller reads its fields once the dialog is closed, when the native fields have
// gone with the window.
TEST(EditText, TypedTextOutlivesTheNativeField) {
  for (const wchar_t* name : {L"edit", L"rich"}) {
    SCOPED_TRACE(testing::Message() << (name[0] == L'e' ? "edit" : "rich edit"));
    auto w = std::make_unique<TestWindow>(kXml);
    ASSERT_TRUE(w->Open(200, 200));
    CControlUI* c = w->Find<CControlUI>(name);
    QWidget* native = NativeOf(*w, c);
    ASSERT_TRUE(native);
    TypeOver(native, QStringLiteral("15"));
    w->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(c->GetText(), L"15");
  }
}

// Timers the window's widgets and their helpers hold, a blinking caret's among them.
int TimersIn(TestWindow& w) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  int count = static_cast<int>(dispatcher->registeredTimers(w.GetHWND()).size());
  for (QObject* object : w.GetHWND()->findChildren<QObject*>()) {
    count += static_cast<int>(dispatcher->registeredTimers(object).size());
  }
  return count;
}

// A focused field left alone must not keep the program waking for its caret; the next key
// makes the caret blink again.
TEST(EditText, ACaretStopsBlinkingAWhileAfterTheLastInput) {
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  ASSERT_GT(flashTime, 0);
  for (const wchar_t* name : {L"edit", L"rich"}) {
    SCOPED_TRACE(testing::Message() << (name[0] == L'e' ? "edit" : "rich edit"));
    TestWindow w(kXml);
    ASSERT_TRUE(w.Open(200, 200));
    CCaretRest::SetBlinkTime(std::chrono::milliseconds(100));
    QWidget* native = NativeOf(w, w.Find<CControlUI>(name));
    ASSERT_TRUE(native);
    w.GetHWND()->activateWindow();
    native->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return native->hasFocus(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TimersIn(w) == 0; }, 10000))
        << TimersIn(w) << " timers still running in a window left alone";

    Type(native, QChar('7'));
    EXPECT_EQ(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    EXPECT_GT(TimersIn(w), 0) << "the caret blinks again after a key";
    CCaretRest::SetBlinkTime(std::chrono::milliseconds(10000));
    w.DestroyWindow();
  }
}

}  // namespace

// The history keys of every field: whatever the platform calls undo and redo, ctrl+y besides,
// and nothing that merely looks like them. The platform's own bindings come from the running
// key scheme, so a binding another desktop adds is covered without being listed here.
TEST(EditText, TheHistoryKeysAreThePlatformsUndoAndRedoAndCtrlY) {
  const auto of = [](const QKeySequence& sequence) {
    const QKeyCombination combo = sequence[0];
    const QKeyEvent e(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
    return EditHistoryKeyOf(e);
  };
  for (const QKeySequence& s : QKeySequence::keyBindings(QKeySequence::Undo)) {
    EXPECT_EQ(of(s), EditHistoryKey::kUndo) << s.toString().toStdString();
  }
  for (const QKeySequence& s : QKeySequence::keyBindings(QKeySequence::Redo)) {
    EXPECT_EQ(of(s), EditHistoryKey::kRedo) << s.toString().toStdString();
  }
  const struct {
    const char* keys;
    EditHistoryKey expected;
  } cases[] = {
      {"Ctrl+Z", EditHistoryKey::kUndo},       {"Ctrl+Y", EditHistoryKey::kRedo},
      {"Ctrl+Shift+Z", EditHistoryKey::kRedo}, {"Z", EditHistoryKey::kNone},
      {"Ctrl+Alt+Z", EditHistoryKey::kNone},   {"Ctrl+Shift+Y", EditHistoryKey::kNone},
      {"Ctrl+Alt+Y", EditHistoryKey::kNone},   {"Ctrl+X", EditHistoryKey::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(of(QKeySequence(QString::fromLatin1(c.keys))), c.expected) << c.keys;
  }
}

namespace {

const wchar_t* kNumberXml =
    LR"(<VerticalLayout>
  <Edit name="number" height="30" numberonly="true" maxchar="3" text="10"/>
</VerticalLayout>)";

}  // namespace

// A number field takes digits only, however they arrive, and shows the number they make.
TEST(EditText, ANumberFieldTakesDigitsOnlyTypedOrPasted) {
  struct Case {
    const char* what;
    const char* typed;   // typed over the selected field, key by key
    const char* pasted;  // then pasted at the caret
    const char* shown;
    int caret;
  } cases[] = {
      {"letters typed", "abc", "", "", 0},
      {"a letter before a digit", "x9", "", "9", 1},
      {"digits between letters", "1a2b", "", "12", 2},
      {"a pasted mix", "", "x9y", "9", 1},
      {"a pasted sign and point", "", "-3.5", "35", 2},
      {"a paste after typed digits", "1", "0z", "10", 2},
      {"full-width digits are no digits here", "", "１２", "", 0},
      {"leading zeros", "007", "", "7", 1},
      {"a lone zero stays", "0", "", "0", 1},
      {"no more than its length", "12345", "", "123", 3},
  };
  TestWindow w(kNumberXml);
  ASSERT_TRUE(w.Open(200, 100));
  auto* edit = w.Find<CEditUI>(L"number");
  ASSERT_TRUE(edit->IsNumberOnly());
  auto* native = static_cast<QLineEdit*>(NativeOf(w, edit));
  ASSERT_TRUE(native);
  native->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    native->selectAll();
    native->del();
    for (QChar ch : QString::fromUtf8(c.typed)) Type(native, ch);
    if (*c.pasted) {
      QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
      Chord(native, Qt::Key_V);
    }
    EXPECT_EQ(edit->GetText(), platform::Utf8ToWideString(c.shown));
    EXPECT_EQ(native->cursorPosition(), c.caret);
  }
  // The owner's own text goes in as it is given.
  edit->SetText(L"25");
  EXPECT_EQ(native->text(), QStringLiteral("25"));
  w.DestroyWindow();
}

namespace {

// Puts text in the way a drag from another program drops it at the field's middle; false when
// the field refused the drag before it landed.
bool Drop(QLineEdit* native, const QString& text) {
  QMimeData data;
  data.setText(text);
  const QPoint at = native->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(native, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(native, &drop);
  return true;
}

void Commit(QLineEdit* native, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(native, &commit);
}

}  // namespace

// Input that brings no digit is refused, however it comes, and the field stays as it was: its
// number and its selection. Digits that come with it go in as before.
TEST(EditText, ANumberFieldKeepsItsNumberAndSelectionWhenInputIsRefused) {
  enum class How { kTyped, kPasted, kDropped, kComposed };
  struct Case {
    const char* what;
    int selStart, selEnd;  // of "10"
    How how;
    const char* input;
    const char* shown;
    int keptStart, keptEnd;  // the selection after; -1: none, the caret at keptEnd
  } cases[] = {
      {"a letter typed over it all", 0, 2, How::kTyped, "a", "10", 0, 2},
      {"a letter typed over its end", 1, 2, How::kTyped, "a", "10", 1, 2},
      {"a letter typed at the caret", 2, 2, How::kTyped, "a", "10", -1, 2},
      {"a space typed over it all", 0, 2, How::kTyped, " ", "10", 0, 2},
      {"letters pasted over it all", 0, 2, How::kPasted, "abc", "10", 0, 2},
      {"a sign pasted over its start", 0, 1, How::kPasted, "-", "10", 0, 1},
      {"full-width digits pasted", 0, 2, How::kPasted, "１２", "10", 0, 2},
      {"letters dropped", 0, 2, How::kDropped, "abc", "10", 0, 2},
      {"a word composed over it all", 0, 2, How::kComposed, "你好", "10", 0, 2},
      {"a full-width digit composed", 0, 2, How::kComposed, "５", "10", 0, 2},
      // Input with digits still puts its digits in.
      {"a digit typed over it all", 0, 2, How::kTyped, "7", "7", -1, 1},
      {"a mix pasted over it all", 0, 2, How::kPasted, "x9y", "9", -1, 1},
      {"a mix composed over it all", 0, 2, How::kComposed, "第3", "3", -1, 1},
  };
  TestWindow w(kNumberXml);
  ASSERT_TRUE(w.Open(200, 100));
  auto* edit = w.Find<CEditUI>(L"number");
  auto* native = static_cast<QLineEdit*>(NativeOf(w, edit));
  ASSERT_TRUE(native);
  native->setFocus();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit->SetText(L"10");
    native->setSelection(c.selStart, c.selEnd - c.selStart);
    const QString input = QString::fromUtf8(c.input);
    switch (c.how) {
      case How::kTyped:
        for (QChar ch : input) Type(native, ch);
        break;
      case How::kPasted:
        QApplication::clipboard()->setText(input);
        Chord(native, Qt::Key_V);
        break;
      case How::kDropped:
        // A drop lands at the drop point; without a digit it is refused before it lands.
        if (Drop(native, input)) native->setSelection(c.keptStart, c.keptEnd - c.keptStart);
        break;
      case How::kComposed:
        Commit(native, input);
        break;
    }
    EXPECT_EQ(edit->GetText(), platform::Utf8ToWideString(c.shown));
    if (c.keptStart >= 0) {
      EXPECT_EQ(native->selectionStart(), c.keptStart);
      EXPECT_EQ(native->selectionEnd(), c.keptEnd);
    } else {
      EXPECT_FALSE(native->hasSelectedText());
      EXPECT_EQ(native->cursorPosition(), c.keptEnd);
    }
  }
  // A refused input leaves nothing to take back: ctrl+z undoes the digit typed before it.
  edit->SetText(L"10");
  native->end(false);
  Type(native, '5');
  Type(native, 'a');
  EXPECT_EQ(edit->GetText(), L"105");
  Chord(native, Qt::Key_Z);
  EXPECT_EQ(edit->GetText(), L"10");
  w.DestroyWindow();
}

// A number field emptied and left takes back the number it showed last, and tells its owner
// before it tells it that the field lost the keys: the owner never reads an empty field.
TEST(EditText, ANumberFieldLeftEmptyTakesBackItsNumber) {
  struct Case {
    const char* what;
    const char* typed;  // after "10" is selected and deleted
    bool deletedAgain;  // backspace after the typing
    const char* shown;  // once the field is left
  } cases[] = {
      {"emptied", "", false, "10"},
      {"emptied, then letters typed", "abc", false, "10"},
      {"a new number typed", "7", false, "7"},
      {"a new number typed and deleted again", "7", true, "7"},
  };
  const wchar_t* xml =
      LR"(<VerticalLayout>
  <Edit name="number" height="30" numberonly="true" maxchar="3" text="10"/>
  <Edit name="other" height="30"/>
</VerticalLayout>)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w(xml);
    ASSERT_TRUE(w.Open(200, 100));
    auto* edit = w.Find<CEditUI>(L"number");
    auto* native = static_cast<QLineEdit*>(NativeOf(w, edit));
    ASSERT_EQ(native->text(), QStringLiteral("10"));
    edit->SetFocus();
    native->selectAll();
    native->del();
    for (QChar ch : QString::fromUtf8(c.typed)) Type(native, ch);
    if (c.deletedAgain) native->backspace();
    // What the owner reads from the field at each of its notes while the keys leave it.
    std::vector<std::wstring> seen;
    edit->OnNotify += [&](void* param) {
      seen.push_back(static_cast<TNotifyUI*>(param)->sType + L"=" + edit->GetText());
      return true;
    };
    w.Find<CEditUI>(L"other")->SetFocus();
    const std::wstring shown = platform::Utf8ToWideString(c.shown);
    EXPECT_EQ(edit->GetText(), shown);
    ASSERT_FALSE(seen.empty());
    for (const std::wstring& note : seen)
      EXPECT_EQ(note.substr(note.find(L'=') + 1), shown) << platform::WideToUtf8String(note);
    w.DestroyWindow();
  }
}
