#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UIRichEdit.h"

using namespace DuiLib;

namespace {

const wchar_t* kRichEditXml =
    LR"(<Window size="400,300">
  <VerticalLayout inset="10,10,10,10" childpadding="10">
    <RichEdit name="richedit_content" height="120" prompttext="请输入"/>
    <RichEdit name="richedit_line" height="32" multiline="false"/>
    <RichEdit name="richedit_ro" height="32" readonly="true" text="固定"/>
  </VerticalLayout>
</Window>)";

class RichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.Open(400, 300));
    edit = w.Find<CRichEditUI>(L"richedit_content");
    ASSERT_TRUE(edit && edit->GetTextEdit());
  }
  void TearDown() override { w.DestroyWindow(); }

  // Puts the focus in the edit and types into the window.
  static void Type(CRichEditUI* e, const QString& text) {
    QWindow* window = e->GetTextEdit()->window()->windowHandle();
    ASSERT_TRUE(window);
    e->SetFocus();
    for (QChar ch : text) {
      const bool enter = ch == QLatin1Char('\n');
      const auto key = enter ? Qt::Key_Return : static_cast<Qt::Key>(ch.toUpper().unicode());
      const QString typed = enter ? QStringLiteral("\r") : QString(ch);
      QTest::sendKeyEvent(QTest::Click, window, key, typed, Qt::NoModifier);
    }
  }
  int Count(const wchar_t* type, const wchar_t* sender) const {
    int n = 0;
    for (const auto& note : w.notes) n += note.type == type && note.sender == sender ? 1 : 0;
    return n;
  }

  duitest::TestWindow w{kRichEditXml};
  CRichEditUI* edit = nullptr;
};

TEST_F(RichEditTest, LineBreaksComeOutAsCarriageReturnsWithMatchingPositions) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {L"a\r\nb", L"a\rb"},
      {L"a\rb", L"a\rb"},
      {L"a\nb", L"a\rb"},
      {L"\r\n\r\n", L"\r\r"},
      {L"你好\r世界", L"你好\r世界"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    edit->SetText(c.in);
    EXPECT_EQ(edit->GetText(), c.out) << edit->GetText().size();
    EXPECT_EQ(edit->GetTextLength(), static_cast<int>(std::wcslen(c.out)));
  }
  // A position counts one unit per break, as the text that comes out does.
  edit->SetText(L"ab\rcd");
  edit->SetSel(3, -1);
  long start = 0, end = 0;
  edit->GetSel(start, end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 5);
  edit->ReplaceSel(L"X");
  EXPECT_EQ(edit->GetText(), L"ab\rX");
}

TEST_F(RichEditTest, SetTextStaysUndoableAndSendsNoChangeNote) {
  edit->SetText(L"first");
  edit->SetText(L"second");
  EXPECT_EQ(Count(L"textchanged", L"richedit_content"), 0);
  ASSERT_TRUE(edit->CanUndo());
  edit->Undo();
  EXPECT_EQ(edit->GetText(), L"first");
  EXPECT_TRUE(edit->CanRedo());
  edit->Redo();
  EXPECT_EQ(edit->GetText(), L"second");
  // A clean-up merged into the last step undoes together with it.
  edit->SetText(L"third");
  edit->SetText(L"third!", false);
  edit->Undo();
  EXPECT_EQ(edit->GetText(), L"second");
}

TEST_F(RichEditTest, TypingSendsTextChangedAndStopsAtTheLimit) {
  edit->SetLimitText(5);
  edit->SetSel(-1, -1);
  Type(edit, QStringLiteral("abcdefg"));
  EXPECT_EQ(edit->GetText(), L"abcde");
  EXPECT_EQ(Count(L"textchanged", L"richedit_content"), 5);
  // Replacing a selection makes room for what replaces it, no more.
  edit->SetSel(0, 2);
  Type(edit, QStringLiteral("xyz"));
  EXPECT_EQ(edit->GetText(), L"xycde");
  // Pasting is cut at the limit, and the owner hears of the cut; a paste that fits says
  // nothing.
  EXPECT_EQ(Count(L"maxtext", L"richedit_content"), 0);
  edit->SetText(L"ab");
  edit->SetSel(-1, -1);
  QApplication::clipboard()->setText(QStringLiteral("12345"));
  edit->GetTextEdit()->paste();
  EXPECT_EQ(edit->GetText(), L"ab123");
  EXPECT_EQ(Count(L"maxtext", L"richedit_content"), 1);
  edit->SetText(L"ab");
  edit->SetSel(-1, -1);
  QApplication::clipboard()->setText(QStringLiteral("123"));
  edit->GetTextEdit()->paste();
  EXPECT_EQ(edit->GetText(), L"ab123");
  EXPECT_EQ(Count(L"maxtext", L"richedit_content"), 1);
  // A longer text may still be set: the window shows it as too long.
  edit->SetText(L"abcdefgh");
  EXPECT_EQ(edit->GetTextLength(), 8);
}

TEST_F(RichEditTest, EnterBreaksTheLineOrSendsReturn) {
  edit->SetSel(-1, -1);
  Type(edit, QStringLiteral("a\nb"));
  EXPECT_EQ(edit->GetText(), L"a\rb");
  EXPECT_EQ(Count(L"return", L"richedit_content"), 0);

  auto* line = w.Find<CRichEditUI>(L"richedit_line");
  Type(line, QStringLiteral("a\nb"));
  EXPECT_EQ(line->GetText(), L"ab");
  EXPECT_EQ(Count(L"return", L"richedit_line"), 1);

  edit->SetWantReturn(false);
  Type(edit, QStringLiteral("\n"));
  EXPECT_EQ(edit->GetText(), L"a\rb");
  EXPECT_EQ(Count(L"return", L"richedit_content"), 1);
}

TEST_F(RichEditTest, ReadOnlyKeepsItsTextAndFocusReachesTheManager) {
  auto* ro = w.Find<CRichEditUI>(L"richedit_ro");
  EXPECT_EQ(ro->GetText(), L"固定");
  Type(ro, QStringLiteral("x"));
  EXPECT_EQ(ro->GetText(), L"固定");
  EXPECT_EQ(Count(L"textchanged", L"richedit_ro"), 0);
  // The native editor sits inside the control's padding and follows its visibility.
  QTextEdit* native = edit->GetTextEdit();
  const RECT& rc = edit->GetPos();
  EXPECT_TRUE(
      QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top).contains(native->geometry()));
  // The control paints the prompt behind the editor (TextFitTest checks where).
  EXPECT_TRUE(native->placeholderText().isEmpty());
  edit->SetVisible(false);
  EXPECT_FALSE(native->isVisible());
  edit->SetVisible(true);
  edit->SetFocus();
  EXPECT_EQ(w.pm.GetFocus(), edit);
}

}  // namespace
