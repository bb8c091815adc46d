#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "InkScan.h"
#include "TestWindow.h"
#include "duilib/UICaretRest.h"
#include "duilib/UIEdit.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UIRichEdit.h"
#include "platform/Unicode.h"
#include "support/ClientSkins.h"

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

namespace {

// Puts text in the way a drag from another field drops it at the field's middle, offered to be
// moved as a drag within the program is; the action the field took, none when it refused it.
Qt::DropAction Drop(QLineEdit* native, const QString& text) {
  QMimeData data;
  data.setText(text);
  const QPoint at = native->rect().center();
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(native, &enter);
  if (!enter.isAccepted()) return Qt::IgnoreAction;
  QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(native, &move);
  if (!move.isAccepted()) return Qt::IgnoreAction;
  QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(native, &drop);
  return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

void Commit(QLineEdit* native, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QApplication::sendEvent(native, &commit);
}

QWidget* NumberTip(TestWindow& w) {
  return w.GetHWND()->findChild<QWidget*>(QStringLiteral("number_tip"));
}

// The field of kNumberXml in an active window, its native field with the keys.
struct NumberField {
  TestWindow w{kNumberXml};
  CEditUI* edit = nullptr;
  QLineEdit* native = nullptr;

  void Open() {
    // The refusal's tip says what the client's skin says.
    testing_support::UseClientSkins();
    ASSERT_TRUE(w.Open(200, 100));
    QApplication::setActiveWindow(w.GetHWND());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
    edit = w.Find<CEditUI>(L"number");
    ASSERT_TRUE(edit->IsNumberOnly());
    native = static_cast<QLineEdit*>(NativeOf(w, edit));
    ASSERT_TRUE(native);
    native->setFocus();
  }
};

}  // namespace

// A number field takes whole numbers only, however they arrive. Typed keys that are no digit
// are refused with a tip under the field; a paste, drop or composition that is not wholly a
// number is refused whole, and the field keeps its number and its selection. Full-width digits
// count as digits. A drop replaces the number and copies it, leaving the text it came from.
TEST(EditText, ANumberFieldTakesWholeNumbersOnly) {
  enum class How { kTyped, kPasted, kDropped, kComposed };
  struct Case {
    const char* what;
    const char* start;
    int selStart, selEnd;
    How how;
    const char* input;
    const char* shown;
    int keptStart, keptEnd;  // the selection after; -1: none, the caret at keptEnd
    bool tip;
  } cases[] = {
      {"a letter typed over it all", "10", 0, 2, How::kTyped, "a", "10", 0, 2, true},
      {"a letter typed over its end", "10", 1, 2, How::kTyped, "a", "10", 1, 2, true},
      {"a letter typed at the caret", "10", 2, 2, How::kTyped, "a", "10", -1, 2, true},
      {"a space typed", "10", 0, 2, How::kTyped, " ", "10", 0, 2, true},
      {"0.5 typed: the point is refused aloud", "10", 0, 2, How::kTyped, "0.5", "5", -1, 1, true},
      {"a comma typed after 0", "10", 0, 2, How::kTyped, "0,", "0", -1, 1, true},
      {"a digit typed over it all", "10", 0, 2, How::kTyped, "7", "7", -1, 1, false},
      {"full-width digits typed", "10", 0, 2, How::kTyped, "１２", "12", -1, 2, false},
      {"leading zeros typed", "10", 0, 2, How::kTyped, "007", "7", -1, 1, false},
      {"a lone zero typed", "10", 0, 2, How::kTyped, "0", "0", -1, 1, false},
      {"more digits than its length", "10", 0, 2, How::kTyped, "12345", "123", -1, 3, false},
      {"x1 pasted over 7", "7", 0, 1, How::kPasted, "x1", "7", 0, 1, false},
      {"1a2 pasted", "7", 0, 1, How::kPasted, "1a2", "7", 0, 1, false},
      {"3 4 pasted", "7", 0, 1, How::kPasted, "3 4", "7", 0, 1, false},
      {"0.5 pasted", "0", 0, 1, How::kPasted, "0.5", "0", 0, 1, false},
      {"50.5 pasted", "100", 0, 3, How::kPasted, "50.5", "100", 0, 3, false},
      {"a sign pasted", "10", 0, 1, How::kPasted, "-3", "10", 0, 1, false},
      {"letters pasted at the caret", "10", 2, 2, How::kPasted, "abc", "10", -1, 2, false},
      {"a number pasted at the caret", "7", 1, 1, How::kPasted, "12", "712", -1, 3, false},
      {"full-width digits pasted", "10", 0, 2, How::kPasted, "１２", "12", -1, 2, false},
      {"a number dropped onto 7", "7", 1, 1, How::kDropped, "12", "12", -1, 2, false},
      {"x1 dropped", "10", 0, 2, How::kDropped, "x1", "10", 0, 2, false},
      {"0.5 dropped", "10", 0, 2, How::kDropped, "0.5", "10", 0, 2, false},
      {"full-width digits dropped", "10", 0, 2, How::kDropped, "１５", "15", -1, 2, false},
      {"a word composed", "10", 0, 2, How::kComposed, "你好", "10", 0, 2, false},
      {"a mix composed", "10", 0, 2, How::kComposed, "第3", "10", 0, 2, false},
      {"a full-width digit composed", "10", 0, 2, How::kComposed, "５", "5", -1, 1, false},
  };
  NumberField field;
  ASSERT_NO_FATAL_FAILURE(field.Open());
  TestWindow& w = field.w;
  CEditUI* edit = field.edit;
  QLineEdit* native = field.native;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (QWidget* tip = NumberTip(w)) tip->hide();
    edit->SetText(platform::Utf8ToWideString(c.start).c_str());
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
      case How::kDropped: {
        const Qt::DropAction action = Drop(native, input);
        if (c.keptStart < 0) {
          EXPECT_EQ(action, Qt::CopyAction) << "a drop must not take the text from its source";
        } else {
          EXPECT_EQ(action, Qt::IgnoreAction);
        }
        break;
      }
      case How::kComposed:
        Commit(native, input);
        break;
    }
    EXPECT_EQ(edit->GetText(), platform::Utf8ToWideString(c.shown));
    EXPECT_EQ(native->text(), QString::fromUtf8(c.shown));
    if (c.keptStart >= 0) {
      EXPECT_EQ(native->selectionStart(), c.keptStart);
      EXPECT_EQ(native->selectionEnd(), c.keptEnd);
    } else {
      EXPECT_FALSE(native->hasSelectedText());
      EXPECT_EQ(native->cursorPosition(), c.keptEnd);
    }
    QWidget* tip = NumberTip(w);
    EXPECT_EQ(tip && tip->isVisible(), c.tip);
    if (c.tip && tip) {
      const auto* label = qobject_cast<QLabel*>(tip);
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text(), QStringLiteral("只能输入整数"));
      // Under the field, where the eye already is.
      const QPoint fieldBottomLeft =
          w.GetHWND()->mapToGlobal(QPoint(edit->GetPos().left, edit->GetPos().bottom));
      EXPECT_GE(tip->geometry().top(), fieldBottomLeft.y());
      EXPECT_LE(tip->geometry().top(), fieldBottomLeft.y() + 20);
      EXPECT_NEAR(tip->geometry().left(), fieldBottomLeft.x(), 10);
    }
  }
  w.DestroyWindow();
}

// The tip's words are the skin's, from its text table: another skin says them otherwise, and one
// without them shows no tip (the key is refused all the same).
TEST(EditText, TheNumberTipSaysWhatTheSkinSays) {
  struct Case {
    const char* what;
    const char* table;
    const char* tip;  // null: none shown
  } cases[] = {
      {"the skin's own words", R"(<Text id="number_field_tip" value="Digits only"/>)",
       "Digits only"},
      {"a table without them", R"(<Text id="other" value="x"/>)", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/skin"));
    QFile table(dir.path() + "/skin/TextCode.xml");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(QByteArray("<TextCode>") + c.table + "</TextCode>");
    table.close();
    CPaintManagerUI::SetResourcePath(dir.path().toStdWString().c_str());
    CPaintManagerUI::SetResourceZipBaseDepth(L"skin");
    CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    TestWindow w(kNumberXml);
    ASSERT_TRUE(w.Open(200, 100));
    QApplication::setActiveWindow(w.GetHWND());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
    auto* edit = w.Find<CEditUI>(L"number");
    auto* native = static_cast<QLineEdit*>(NativeOf(w, edit));
    ASSERT_TRUE(native);
    native->setFocus();
    Type(native, 'a');
    EXPECT_EQ(edit->GetText(), L"10");
    const auto* tip = qobject_cast<QLabel*>(NumberTip(w));
    if (c.tip) {
      ASSERT_TRUE(tip && tip->isVisible());
      EXPECT_EQ(tip->text(), QString::fromUtf8(c.tip));
    } else {
      EXPECT_FALSE(tip && tip->isVisible());
    }
    w.DestroyWindow();
  }
  testing_support::UseClientSkins();
}

// The owner's own text goes into a number field as it is given.
TEST(EditText, ANumberFieldShowsItsOwnersText) {
  NumberField field;
  ASSERT_NO_FATAL_FAILURE(field.Open());
  field.edit->SetText(L"25");
  EXPECT_EQ(field.native->text(), QStringLiteral("25"));
  field.w.DestroyWindow();
}

// A key a number field refuses leaves nothing to take back: ctrl+z undoes the digit typed
// before it.
TEST(EditText, AKeyANumberFieldRefusesLeavesNothingToUndo) {
  NumberField field;
  ASSERT_NO_FATAL_FAILURE(field.Open());
  field.edit->SetText(L"10");
  field.native->end(false);
  Type(field.native, '5');
  Type(field.native, 'a');
  EXPECT_EQ(field.edit->GetText(), L"105");
  Chord(field.native, Qt::Key_Z);
  EXPECT_EQ(field.edit->GetText(), L"10");
  field.w.DestroyWindow();
}

// The tip of a refused key goes when the keys leave the number field.
TEST(EditText, ANumberFieldsTipGoesWithTheKeys) {
  NumberField field;
  ASSERT_NO_FATAL_FAILURE(field.Open());
  Type(field.native, 'a');
  ASSERT_TRUE(NumberTip(field.w) && NumberTip(field.w)->isVisible());
  field.native->clearFocus();
  EXPECT_FALSE(NumberTip(field.w)->isVisible());
  field.w.DestroyWindow();
}

// A field with the keys shows the focus frame as every other control does, whether the keys
// came by Tab or by a click; a caret alone is too thin to find. The frame goes with the keys.
TEST(EditText, AFieldWithTheKeysIsFramed) {
  const wchar_t* xml =
      LR"(<VerticalLayout inset="20,20,20,20" bkcolor="#FFFFFFFF" childpadding="20">
  <Edit name="number" height="30" width="60" numberonly="true" maxchar="3" text="10"/>
  <Button name="ok" height="30" width="60" text="ok"/>
</VerticalLayout>)";
  for (const bool byTab : {true, false}) {
    SCOPED_TRACE(byTab ? "by Tab" : "by a click");
    TestWindow w(xml);
    ASSERT_TRUE(w.Open(200, 140));
    QApplication::setActiveWindow(w.GetHWND());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
    auto* edit = w.Find<CEditUI>(L"number");
    const auto framed = [&] {
      return duitest::FramedAt(w.GetHWND()->grab().toImage(), render::ToQRect(edit->GetPos()),
                               Qt::LeftEdge);
    };
    // The keys on the button first: the window may have handed them to the field on opening.
    auto* ok = w.Find<CControlUI>(L"ok");
    w.GetHWND()->setFocus();
    w.pm.SetFocus(ok);
    ASSERT_EQ(w.pm.GetFocus(), ok);
    EXPECT_FALSE(framed());
    if (byTab) {
      ASSERT_TRUE(w.pm.Navigator().NextTabStop(false));
    } else {
      duitest::ClickControl(w.GetHWND(), edit);
    }
    ASSERT_EQ(w.pm.GetFocus(), edit);
    ASSERT_EQ(QApplication::focusWidget(), NativeOf(w, edit));
    EXPECT_TRUE(w.pm.Navigator().IsCueDrawn());
    EXPECT_TRUE(framed());
    duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
    ASSERT_EQ(w.pm.GetFocus(), ok);
    EXPECT_FALSE(framed());
    w.DestroyWindow();
  }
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
