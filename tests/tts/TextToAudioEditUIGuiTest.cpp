#include "duilib/TestWindow.h"
#include "platform/Unicode.h"
#include "tts/MarkupEditorHooks.h"
#include "tts/SpeechMarkup.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TtsControls.h"
#include "ui/CustomCtrlBuildCallback.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace DuiLib;

namespace {

const wchar_t* kXml =
    LR"(<Window size="420,300">
  <VerticalLayout inset="10,10,10,10">
    <TextToAudioEditUI name="richedit_content" height="200"/>
  </VerticalLayout>
</Window>)";

class MarkupEditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterTtsControls(); }

  void SetUp() override {
    ASSERT_TRUE(w.Open(420, 300));
    edit = w.Find<CTextToAudioEditUI>(L"richedit_content");
    ASSERT_TRUE(edit && edit->GetTextEdit());
  }
  void TearDown() override { w.DestroyWindow(); }

  // The owner's side, as both editors wire it.
  void InstallRules() {
    CMarkupEditorHooks::Install(edit);
    edit->OnNotify += [this](void* p) {
      auto* msg = static_cast<TNotifyUI*>(p);
      if (msg->sType == L"my_caret_pos_change") CMarkupEditorHooks::ApplyCaretRule(edit);
      if (msg->sType == DUI_MSGTYPE_TEXTCHANGED) CMarkupEditorHooks::RemoveNestedTags(edit);
      return true;
    };
  }

  QTextEdit* Native() const { return edit->GetTextEdit(); }

  // Keys go to the window; the user has put the focus in the edit first.
  void Key(QEvent::Type type, int key, const QString& text = {}, bool repeat = false,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWindow* window = Native()->window()->windowHandle();
    ASSERT_TRUE(window);
    if (Native()->window()->focusWidget() != Native()) edit->SetFocus();
    QTest::simulateEvent(window, type == QEvent::KeyPress, key, mods, text, repeat);
  }
  // A key with ctrl (and shift) held, such as ctrl+z.
  void Chord(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
    Key(QEvent::KeyPress, key, {}, false, mods);
    Key(QEvent::KeyRelease, key, {}, false, mods);
  }
  void Press(int key, const QString& text = {}) {
    Key(QEvent::KeyPress, key, text);
    Key(QEvent::KeyRelease, key, text);
  }
  void Type(const QString& text) {
    for (QChar ch : text) Press(ch.toUpper().unicode(), QString(ch));
  }
  void Commit(const QString& text) {
    QInputMethodEvent e(QString(), {});
    e.setCommitString(text);
    QApplication::sendEvent(Native(), &e);
  }
  void Mouse(QEvent::Type type, long pos) {
    QTextCursor c(Native()->document());
    c.setPosition(static_cast<int>(pos));
    const QPoint at = Native()->cursorRect(c).center();
    if (type == QEvent::MouseButtonRelease) {
      duitest::Release(Native()->viewport(), at.x(), at.y());
    } else if (type == QEvent::MouseButtonPress) {
      duitest::Press(Native()->viewport(), at.x(), at.y());
    } else if (type == QEvent::MouseButtonDblClick) {
      duitest::DoubleClick(Native()->viewport(), at.x(), at.y());
    } else {
      duitest::MoveTo(Native()->viewport(), at.x(), at.y());
    }
  }
  void ClickAt(long pos) {
    Mouse(QEvent::MouseButtonPress, pos);
    Mouse(QEvent::MouseButtonRelease, pos);
  }
  // Text dragged in from elsewhere and let go at a position of the text.
  void Drop(long pos, const QString& text) {
    QTextCursor c(Native()->document());
    c.setPosition(static_cast<int>(pos));
    const QPoint at = Native()->cursorRect(c).center();
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Native()->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Native()->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Native()->viewport(), &drop);
  }
  int Notes(const wchar_t* type) const {
    int n = 0;
    for (const auto& note : w.notes) n += note.type == type ? 1 : 0;
    return n;
  }
  // The text with the selection from `anchor` to `caret`, the key pressed and let go `presses`
  // times: where the selection's ends are then, (anchor, caret).
  std::pair<long, long> MoveFrom(const std::wstring& text, long anchor, long caret, int key,
                                 Qt::KeyboardModifiers mods, int presses = 1) {
    edit->SetText(text.c_str());
    edit->SetSel(anchor, caret);
    for (int i = 0; i < presses; ++i) {
      Key(QEvent::KeyPress, key, {}, false, mods);
      Key(QEvent::KeyRelease, key, {}, false, mods);
    }
    edit->GetAnchorAndCaret(anchor, caret);
    return {anchor, caret};
  }
  std::pair<long, long> Sel() const {
    long s = 0, e = 0;
    edit->GetSel(s, e);
    return {s, e};
  }

  duitest::TestWindow w{kXml, CustomCtrlBuildCallback::Instance()};
  CTextToAudioEditUI* edit = nullptr;
};

TEST_F(MarkupEditTest, TheSkinClassMakesTheControl) {
  EXPECT_STREQ(edit->GetClass(), L"TextToAudioEditUI");
  EXPECT_TRUE(edit->GetInterface(L"RichEdit"));
  EXPECT_TRUE(edit->_swallowKeys.empty());
  EXPECT_EQ(edit->_msgFilter, nullptr);
}

TEST_F(MarkupEditTest, SwallowedDelimitersInsertNothingAndSendNothing) {
  InstallRules();
  edit->SetSel(-1, -1);
  Type(QStringLiteral("a[b]c<d>e"));
  EXPECT_EQ(edit->GetText(), L"abcde");
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 0);
  EXPECT_EQ(Notes(L"textchanged"), 5);
  // An input method's string loses them too; the rest arrives.
  Commit(QStringLiteral("你[好]<>"));
  EXPECT_EQ(edit->GetText(), L"abcde你好");
  // Pasted text is not filtered here: markup arrives by paste on purpose.
  QApplication::clipboard()->setText(QStringLiteral("[break=500]"));
  Native()->paste();
  EXPECT_EQ(edit->GetText(), L"abcde你好[break=500]");
}

TEST_F(MarkupEditTest, CaretNotesComeOnlyFromTheUsersMoves) {
  edit->SetText(L"abcdef");
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 0);
  Mouse(QEvent::MouseButtonPress, 2);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 0);
  Mouse(QEvent::MouseButtonRelease, 2);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 1);
  EXPECT_EQ(Sel().first, 2);
  // A double click is a click, then the double-click press and its release: up, double
  // click and up each note.
  Mouse(QEvent::MouseButtonDblClick, 2);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 4);
  // An arrow key moves on key-down and notes on key-up; a held key notes once, at the end.
  edit->SetSel(0, 0);
  Key(QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 4);
  Key(QEvent::KeyRelease, Qt::Key_Right, {}, true);
  Key(QEvent::KeyPress, Qt::Key_Right, {}, true);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 4);
  Key(QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 5);
  EXPECT_EQ(Sel().first, 2);
  // Typing and programmatic moves send none.
  Type(QStringLiteral("x"));
  edit->SetSel(1, 1);
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 5);
}

LRESULT TakeEveryKeyDown(UINT msg, WPARAM, LPARAM, bool* handled, void* param) {
  if (msg == WM_KEYDOWN) {
    *handled = true;
    ++*static_cast<int*>(param);
  }
  return 0;
}

TEST_F(MarkupEditTest, AFilterThatTakesAKeyStopsTheEditAndTheNote) {
  int taken = 0;
  edit->_msgFilter = &TakeEveryKeyDown;
  edit->_msgFilterParam = &taken;
  edit->SetText(L"abc");
  edit->SetSel(3, 3);
  Key(QEvent::KeyPress, Qt::Key_Backspace);
  Key(QEvent::KeyPress, Qt::Key_Left);
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(edit->GetText(), L"abc");
  EXPECT_EQ(Sel().first, 3);
  EXPECT_EQ(Notes(L"textchanged"), 0);
}

TEST_F(MarkupEditTest, BackspaceAndDeleteTakeWholeTagsAndUndoBringsThemBack) {
  InstallRules();
  edit->SetText(L"ab[break=500]c重[=zhong4]要");
  // Backspace just after a tag.
  edit->SetSel(13, 13);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(edit->GetText(), L"abc重[=zhong4]要");
  EXPECT_EQ(Sel(), std::make_pair(2L, 2L));
  EXPECT_EQ(Notes(L"my_caret_pos_change"), 0);
  // Delete on the character that carries a reading takes the reading with it.
  edit->SetSel(3, 3);
  Press(Qt::Key_Delete);
  EXPECT_EQ(edit->GetText(), L"abc要");
  edit->Undo();
  EXPECT_EQ(edit->GetText(), L"abc重[=zhong4]要");
  edit->Undo();
  EXPECT_EQ(edit->GetText(), L"ab[break=500]c重[=zhong4]要");
  // Away from tags the keys stay the editor's own.
  edit->SetSel(1, 1);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(edit->GetText(), L"b[break=500]c重[=zhong4]要");
  // A selection that starts inside a tag removes that whole tag.
  edit->SetSel(4, 12);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(edit->GetText(), L"bc重[=zhong4]要");
}

TEST_F(MarkupEditTest, CaretRuleKeepsTheCaretOutOfTags) {
  InstallRules();
  edit->SetText(L"ab[break=500]cd");
  ClickAt(5);
  EXPECT_EQ(Sel(), std::make_pair(13L, 13L));
  edit->SetSel(0, 0);
  for (int i = 0; i < 3; ++i) Press(Qt::Key_Right);
  EXPECT_EQ(Sel(), std::make_pair(13L, 13L));
}

TEST_F(MarkupEditTest, TheKeysPassATagAsOneUnitWithAndWithoutShift) {
  InstallRules();
  // 甲0 乙1 [2 ... ]12 丙13 丁14
  const std::wstring text = L"甲乙[break=500]丙丁";
  struct Case {
    const char* what;
    long anchor;
    long caret;
    int key;
    Qt::KeyboardModifiers mods;
    int presses;
    long newAnchor;
    long newCaret;
  } cases[] = {
      {"Left from the end reaches the text before the tag", 15, 15, Qt::Key_Left, {}, 4, 1, 1},
      {"Left right after the tag passes it", 13, 13, Qt::Key_Left, {}, 1, 2, 2},
      {"Right right before the tag passes it", 2, 2, Qt::Key_Right, {}, 1, 13, 13},
      {"ctrl+Left passes it too", 13, 13, Qt::Key_Left, Qt::ControlModifier, 1, 2, 2},
      {"ctrl+Right passes it too", 2, 2, Qt::Key_Right, Qt::ControlModifier, 1, 13, 13},
      {"shift+Left selects the whole tag", 13, 13, Qt::Key_Left, Qt::ShiftModifier, 1, 13, 2},
      {"shift+Left goes on before it", 15, 15, Qt::Key_Left, Qt::ShiftModifier, 4, 15, 1},
      {"shift+Right selects the whole tag", 2, 2, Qt::Key_Right, Qt::ShiftModifier, 1, 2, 13},
      {"shift+Left gives the whole tag back", 0, 13, Qt::Key_Left, Qt::ShiftModifier, 1, 0, 2},
      {"shift+Right gives the whole tag back", 15, 2, Qt::Key_Right, Qt::ShiftModifier, 1, 15, 13},
      {"ctrl+shift+Left selects it whole", 13, 13, Qt::Key_Left,
       Qt::ControlModifier | Qt::ShiftModifier, 1, 13, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MoveFrom(text, c.anchor, c.caret, c.key, c.mods, c.presses),
              std::make_pair(c.newAnchor, c.newCaret));
  }
  // A held Left (or presses coming so fast that they look held) passes the tag at once and
  // goes on: no press is spent inside it.
  edit->SetSel(14, 14);
  Key(QEvent::KeyPress, Qt::Key_Left);
  Key(QEvent::KeyRelease, Qt::Key_Left, {}, true);
  Key(QEvent::KeyPress, Qt::Key_Left, {}, true);
  Key(QEvent::KeyRelease, Qt::Key_Left, {}, true);
  Key(QEvent::KeyPress, Qt::Key_Left, {}, true);
  Key(QEvent::KeyRelease, Qt::Key_Left);
  EXPECT_EQ(Sel(), std::make_pair(1L, 1L));
  // Held shift+Right takes the tag whole on the way.
  edit->SetSel(1, 1);
  Key(QEvent::KeyPress, Qt::Key_Right, {}, false, Qt::ShiftModifier);
  Key(QEvent::KeyRelease, Qt::Key_Right, {}, true, Qt::ShiftModifier);
  Key(QEvent::KeyPress, Qt::Key_Right, {}, true, Qt::ShiftModifier);
  Key(QEvent::KeyRelease, Qt::Key_Right, {}, true, Qt::ShiftModifier);
  Key(QEvent::KeyPress, Qt::Key_Right, {}, true, Qt::ShiftModifier);
  Key(QEvent::KeyRelease, Qt::Key_Right, {}, false, Qt::ShiftModifier);
  long anchor = 0;
  long caret = 0;
  edit->GetAnchorAndCaret(anchor, caret);
  EXPECT_EQ(anchor, 1);
  EXPECT_EQ(caret, 14);
}

// Keys that move the caret into a tag. Left and Right walk the text and pass the tag in their
// direction; Up, Down, Home, End and the page keys jump to a place, and a place inside a tag is
// behind it (the typing that follows goes after the tag), with a selection grown to hold the
// tag whole.
TEST_F(MarkupEditTest, CaretMovesIntoATagFollowTheCaretRule) {
  InstallRules();
  // The second line's brackets stand where the first line's tag does, so the caret keeps its
  // column. 0 a, 2 [, 12 ], 15 the line break, 16 the second line.
  const std::wstring tagAbove = L"ab[break=500]cd\rab(break=500)cd";
  const std::wstring tagBelow = L"ab(break=500)cd\rab[break=500]cd";
  // A tag longer than a line wraps inside itself; 乙 follows it.
  const std::wstring longTag = L"[break=" + std::wstring(150, L'5') + L"]乙";
  const long behind = static_cast<long>(longTag.size()) - 1;
  const long end = behind + 1;
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const struct {
    const char* what;
    const std::wstring& text;
    long anchor;
    long caret;
    int key;
    Qt::KeyboardModifiers mods;
    long newAnchor;
    long newCaret;
  } cases[] = {
      {"Up from the second line lands behind the tag", tagAbove, 23, 23, Qt::Key_Up, none, 13, 13},
      {"PageUp too", tagAbove, 23, 23, Qt::Key_PageUp, none, 13, 13},
      {"Down from the first line lands behind it", tagBelow, 7, 7, Qt::Key_Down, none, 29, 29},
      {"shift+Up selects the tag whole", tagAbove, 23, 23, Qt::Key_Up, shift, 23, 2},
      {"shift+Down selects it whole", tagBelow, 7, 7, Qt::Key_Down, shift, 7, 29},
      {"Left passes it going back", tagAbove, 13, 13, Qt::Key_Left, none, 2, 2},
      {"Right passes it going on", tagAbove, 2, 2, Qt::Key_Right, none, 13, 13},
      {"Home into a wrapped tag lands behind it", longTag, end, end, Qt::Key_Home, none, behind,
       behind},
      {"End into a wrapped tag lands behind it", longTag, 0, 0, Qt::Key_End, none, behind, behind},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MoveFrom(c.text, c.anchor, c.caret, c.key, c.mods),
              std::make_pair(c.newAnchor, c.newCaret));
  }
  // What a person sees: the letter typed after Up follows the tag.
  edit->SetText(tagAbove.c_str());
  edit->SetSel(23, 23);
  Press(Qt::Key_Up);
  Type(QStringLiteral("x"));
  EXPECT_EQ(std::wstring(edit->GetText()).substr(0, 16), L"ab[break=500]xcd");
}

TEST_F(MarkupEditTest, DroppedTextLandsWhereTheCaretRulePutsTheCaret) {
  InstallRules();
  const std::wstring text = L"你好[break=500]世界重[=zhong4]要";
  struct Case {
    const char* what;
    long at;
    std::wstring expected;
  } cases[] = {
      {"inside a pause", 9, L"你好[break=500]xyz世界重[=zhong4]要"},
      {"just inside its bracket", 3, L"你好[break=500]xyz世界重[=zhong4]要"},
      {"before a tag", 2, L"你好xyz[break=500]世界重[=zhong4]要"},
      {"after a tag", 13, L"你好[break=500]xyz世界重[=zhong4]要"},
      {"inside a reading", 20, L"你好[break=500]世界重[=zhong4]xyz要"},
      {"plain text", 1, L"你xyz好[break=500]世界重[=zhong4]要"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit->SetText(text.c_str());
    Drop(c.at, QStringLiteral("xyz"));
    EXPECT_EQ(edit->GetText(), c.expected);
    const long after = static_cast<long>(c.expected.find(L"xyz")) + 3;
    EXPECT_EQ(Sel(), std::make_pair(after, after));
    // The drop is one step, as a paste is.
    edit->Undo();
    EXPECT_EQ(edit->GetText(), text);
  }
}

TEST_F(MarkupEditTest, ControlCharactersNeverEnterTheText) {
  InstallRules();
  // As Word and other programs hand text over: manual line and page breaks, escapes, C1 codes.
  const std::wstring dirty = std::wstring(L"\x01甲\x0B乙\t丙\x7F\x85丁\x1B\x0C戊\r\n己\x9F") +
                             L"\x2028庚[break=5\x08" + L"00]";
  const std::wstring clean = L"甲\r乙\t丙\r丁\r戊\r己\r庚[break=500]";
  const QString dirtyText = QString::fromStdWString(dirty);
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"set", [&] { edit->SetText(dirty.c_str()); }},
      {"replace the selection", [&] { edit->ReplaceSel(dirty.c_str()); }},
      {"paste",
       [&] {
         QApplication::clipboard()->setText(dirtyText);
         Native()->paste();
       }},
      {"drop", [&] { Drop(0, dirtyText); }},
  };
  for (const auto& [what, way] : ways) {
    SCOPED_TRACE(what);
    edit->SetText(L"");
    way();
    EXPECT_EQ(edit->GetText(), clean);
  }
}

TEST_F(MarkupEditTest, NestedTagsFromAPasteComeApartInOneUndoStep) {
  InstallRules();
  edit->SetText(L"x");
  edit->SetSel(1, 1);
  QApplication::clipboard()->setText(QStringLiteral("[a[break=5]c]"));
  Native()->paste();
  EXPECT_EQ(edit->GetText(), L"x[ac]");
  // The clean-up is no step of its own: undo never shows the nested tags again.
  edit->Undo();
  EXPECT_EQ(edit->GetText().find(L"[a[break"), std::wstring::npos);
  edit->Redo();
  EXPECT_EQ(edit->GetText(), L"x[ac]");
}

TEST_F(MarkupEditTest, EachPasteTagAndRunOfTypingIsOneUndoStepOfItsOwn) {
  InstallRules();
  const auto text = [this] { return QString::fromStdWString(edit->GetText()); };
  Type(QStringLiteral("Title: "));
  QApplication::clipboard()->setText(QStringLiteral("今天的天气很好。"));
  Chord(Qt::Key_V);
  ASSERT_EQ(text(), QStringLiteral("Title: 今天的天气很好。"));
  Chord(Qt::Key_Z);
  EXPECT_EQ(text(), QStringLiteral("Title: "));
  Chord(Qt::Key_Z);
  EXPECT_EQ(text(), QString());
  // Both redo keys, the Windows one and the desktop one.
  Chord(Qt::Key_Y);
  EXPECT_EQ(text(), QStringLiteral("Title: "));
  Chord(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(text(), QStringLiteral("Title: 今天的天气很好。"));

  // Typing, a pause put in as the picker puts it, typing again: three steps.
  edit->SetText(L"");
  Type(QStringLiteral("mno"));
  CMarkupEditorHooks::InsertTag(edit, 3, 3, MakeBreakTag(L"1000").c_str());
  Type(QStringLiteral("Z"));
  ASSERT_EQ(text(), QStringLiteral("mno[break=1000]Z"));
  Chord(Qt::Key_Z);
  EXPECT_EQ(text(), QStringLiteral("mno[break=1000]"));
  Chord(Qt::Key_Z);
  EXPECT_EQ(text(), QStringLiteral("mno"));
  Chord(Qt::Key_Y);
  Chord(Qt::Key_Y);
  EXPECT_EQ(text(), QStringLiteral("mno[break=1000]Z"));

  // A run of typing stays one step.
  edit->SetText(L"");
  Type(QStringLiteral("hello"));
  Chord(Qt::Key_Z);
  EXPECT_EQ(text(), QString());
}

TEST_F(MarkupEditTest, LimitsCountUtf16AndNeverSplitACharacter) {
  InstallRules();
  edit->SetLimitText(4);
  edit->SetText(L"ab");
  edit->SetSel(-1, -1);
  // One unit of room left: a character outside the BMP needs two and does not go in half.
  edit->SetText(L"abc");
  edit->SetSel(-1, -1);
  QApplication::clipboard()->setText(QString::fromStdWString(L"𠀀x"));
  Native()->paste();
  EXPECT_EQ(edit->GetText(), L"abc");
  Commit(QString::fromStdWString(L"𠀀"));
  EXPECT_EQ(edit->GetText(), L"abc");
  Type(QStringLiteral("yz"));
  EXPECT_EQ(edit->GetText(), L"abcy");
  // A tag the limit would cut stays out whole (its half would be read out as text); the
  // owner hears of every cut paste.
  edit->SetText(L"");
  const int cutBefore = Notes(L"maxtext");
  QApplication::clipboard()->setText(QStringLiteral("ab[break=500]"));
  Native()->paste();
  EXPECT_EQ(edit->GetText(), L"ab");
  EXPECT_EQ(Notes(L"maxtext"), cutBefore + 1);
  // Set-text is not limited.
  edit->SetText(L"abcdefgh");
  EXPECT_EQ(edit->GetTextLength(), 8);
}

TEST_F(MarkupEditTest, LongCjkTextWithSurrogatesKeepsPositionsInUnits) {
  InstallRules();
  std::wstring text;
  for (int i = 0; i < 1000; ++i) text += i % 7 == 0 ? L"𠀀" : L"中";
  text += L"[break=500]";
  for (int i = 0; i < 1000; ++i) text += L"文";
  edit->SetText(text.c_str());
  const long units = static_cast<long>(platform::Utf16Length(text));
  EXPECT_EQ(edit->GetTextLength(), units);
  const long tagEnd = static_cast<long>(platform::Utf16Length(text.substr(0, 1000))) + 11;
  edit->SetSel(tagEnd, tagEnd);
  Press(Qt::Key_Backspace);
  EXPECT_EQ(edit->GetTextLength(), units - 11);
  EXPECT_EQ(edit->GetText().find(L"[break"), std::wstring::npos);
}

TEST_F(MarkupEditTest, RandomKeysNeverBreakTheTextOrTheRequest) {
  InstallRules();
  edit->SetLimitText(300);
  std::mt19937 rng(126);
  const QString pieces[] = {QStringLiteral("[break=5]"), QStringLiteral("重[=zhong4]"),
                            QStringLiteral("[a[b]c]"), QStringLiteral("&<'\""),
                            QString::fromStdWString(L"𠀀")};
  for (int step = 0; step < 600; ++step) {
    switch (rng() % 7) {
      case 0:
        Press(Qt::Key_Backspace);
        break;
      case 1:
        Press(Qt::Key_Delete);
        break;
      case 2:
        Press(rng() % 2 ? Qt::Key_Left : Qt::Key_Right);
        break;
      case 3:
        QApplication::clipboard()->setText(pieces[rng() % 5]);
        Native()->paste();
        break;
      case 4: {
        const long len = edit->GetTextLength();
        const long a = len ? static_cast<long>(rng() % (len + 1)) : 0;
        const long b = len ? static_cast<long>(rng() % (len + 1)) : 0;
        edit->SetSel(std::min(a, b), std::max(a, b));
        Press(rng() % 2 ? Qt::Key_Backspace : Qt::Key_Delete);
        break;
      }
      case 5:
        ClickAt(edit->GetTextLength() ? static_cast<long>(rng() % edit->GetTextLength()) : 0);
        break;
      default:
        Type(QStringLiteral("x["));
        break;
    }
    const std::wstring now = edit->GetText();
    for (wchar_t c : now) ASSERT_FALSE(c >= 0xD800 && c <= 0xDFFF) << step;
    ASSERT_EQ(RemoveNestedMarkup(now), now) << step;
  }
}

}  // namespace
