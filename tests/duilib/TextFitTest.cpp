#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "InkScan.h"
#include "TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIEdit.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIRichEdit.h"

using namespace DuiLib;

namespace {

QRect ToQRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.Width(), rc.Height()); }

const wchar_t* kLabelsXml =
    LR"(<Window size="420,360">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFFFFFFF" inset="10,10,10,10" childpadding="6">
    <Label name="lbl_ellipsis" height="24" width="150" textpadding="8,0,8,0" textcolor="#FF000000" endellipsis="true" text="导出全部字幕与配音文件到桌面文件夹"/>
    <Label name="lbl_plain" height="24" width="150" textpadding="8,0,8,0" textcolor="#FF000000" text="导出全部字幕与配音文件到桌面文件夹"/>
    <Button name="btn_centred" height="30" width="150" textpadding="8,0,8,0" textcolor="#FF000000" bkcolor="#FFFFFFFF" hotbkcolor="#FFFFFFFF" text="导出全部字幕与配音文件到桌面文件夹"/>
    <Button name="btn_short" height="30" width="150" textpadding="8,0,8,0" textcolor="#FF000000" bkcolor="#FFFFFFFF" endellipsis="true" text="确定"/>
    <List name="list_file" height="80" itemtextcolor="#FF000000" itemtextpadding="8,0,8,0">
      <ListHeaderItem text="文件名" width="120"/>
      <ListHeaderItem text="" />
      <ListLabelElement name="row_long" height="30" text="培训课程第三讲声音表现力与情感配音实战"/>
    </List>
    <Edit name="edit_contact" height="32" prompttext="手机号或邮箱" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
    <RichEdit name="richedit_content" height="40" prompttext="请描述您遇到的问题" bkcolor="#FFFFFFFF" textcolor="#FF000000"/>
  </VerticalLayout>
</Window>)";

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w.Open(420, 360)); }
  void TearDown() override { w.DestroyWindow(); }
  QImage Shot() { return w.GetHWND()->grab().toImage(); }
  // The text box of a label: its rectangle less its text padding.
  QRect TextBox(const wchar_t* name) {
    auto* label = w.Find<CLabelUI>(name);
    RECT rc = label->GetPos();
    const RECT pad = label->GetTextPadding();
    rc.left += pad.left;
    rc.right -= pad.right;
    return ToQRect(rc);
  }
  duitest::TestWindow w{kLabelsXml};
};

TEST_F(TextFitTest, TextThatDoesNotFitEndsWithAnEllipsisOnlyWhenItsStyleAsks) {
  const QImage shot = Shot();
  const QRect ellipsis = TextBox(L"lbl_ellipsis");
  EXPECT_TRUE(duitest::EndsWithEllipsis(shot, ellipsis));
  EXPECT_FALSE(duitest::EndsWithEllipsis(shot, TextBox(L"lbl_plain")));
  // The ellipsis stays inside the padding.
  const auto runs = duitest::InkRuns(shot, ToQRect(w.Find<CControlUI>(L"lbl_ellipsis")->GetPos()));
  ASSERT_FALSE(runs.empty());
  EXPECT_LE(runs.back().right, ellipsis.right());
  // Text that fits is drawn whole, without dots.
  EXPECT_FALSE(duitest::EndsWithEllipsis(shot, TextBox(L"btn_short")));
}

TEST_F(TextFitTest, ClippedTextKeepsItsStartAndIsCutOnlyAtThePadding) {
  const QImage shot = Shot();
  for (const wchar_t* name : {L"lbl_plain", L"btn_centred"}) {
    const QRect box = TextBox(name);
    const QRect whole = ToQRect(w.Find<CControlUI>(name)->GetPos());
    const auto runs = duitest::InkRuns(shot, whole.adjusted(0, 1, 0, -1));
    ASSERT_FALSE(runs.empty()) << name;
    // A centred text too wide for its box starts at the left padding like any other...
    EXPECT_GE(runs.front().left, box.left()) << name;
    EXPECT_LE(runs.front().left, box.left() + 2) << name;
    // ...and no ink passes the right padding.
    EXPECT_LE(runs.back().right, box.right()) << name;
    EXPECT_GE(runs.back().right, box.right() - 2) << name;
  }
  // The centred text's first glyphs are whole: they ink exactly as the left-aligned copy's do.
  const QRect plain = TextBox(L"lbl_plain");
  const QRect centred = TextBox(L"btn_centred");
  const auto a = duitest::InkRuns(shot, plain.adjusted(0, 1, 0, -1));
  const auto b = duitest::InkRuns(shot, centred.adjusted(0, 1, 0, -1));
  ASSERT_GE(a.size(), 3u);
  ASSERT_GE(b.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a[i].left - plain.left(), b[i].left - centred.left()) << i;
    EXPECT_EQ(a[i].right - plain.left(), b[i].right - centred.left()) << i;
  }
}

TEST_F(TextFitTest, ListCellsClipToTheirColumn) {
  auto* list = w.Find<CListUI>(L"list_file");
  const RECT row = w.Find<CControlUI>(L"row_long")->GetPos();
  const RECT column = list->GetListInfo()->rcColumn[0];
  ASSERT_EQ(column.Width(), 120);
  const QImage shot = Shot();
  const auto runs = duitest::InkRuns(shot, ToQRect(row).adjusted(0, 1, 0, -2));
  ASSERT_FALSE(runs.empty());
  EXPECT_GE(runs.front().left, column.left + 8);
  EXPECT_LE(runs.back().right, column.right - 8 - 1);
}

TEST_F(TextFitTest, TheCaretOfAnEmptyEditSitsBeforeThePromptsFirstGlyph) {
  auto* line = w.Find<CEditUI>(L"edit_contact");
  auto* rich = w.Find<CRichEditUI>(L"richedit_content");
  QWidget* lineNative = w.GetHWND()->findChild<QLineEdit*>();
  QWidget* richNative = rich->GetTextEdit();
  ASSERT_TRUE(lineNative);
  ASSERT_TRUE(richNative);
  struct Case {
    CControlUI* control;
    QWidget* native;
    std::function<void(const QString&)> type;
  };
  const Case cases[] = {
      {line, lineNative,
       [&](const QString& t) { static_cast<QLineEdit*>(lineNative)->setText(t); }},
      {rich, richNative, [&](const QString& t) { rich->GetTextEdit()->setPlainText(t); }},
  };
  for (const Case& c : cases) {
    c.control->SetFocus();
    const QRect caret =
        c.native->inputMethodQuery(Qt::ImCursorRectangle).toRect().translated(c.native->pos());
    // The prompt alone, without the native caret over it.
    const QRect box = ToQRect(c.control->GetPos()).adjusted(1, 2, -1, -2);
    c.native->hide();
    const QImage shot = Shot();
    c.native->show();
    const auto runs = duitest::InkRuns(shot, box, 230);
    ASSERT_FALSE(runs.empty()) << QString::fromStdWString(c.control->GetName()).toStdString();
    EXPECT_GT(runs.front().left, caret.right() + 1)
        << QString::fromStdWString(c.control->GetName()).toStdString();
    // Typed text hides the prompt.
    c.type(QStringLiteral("a"));
    c.native->hide();
    const QImage typed = Shot();
    c.native->show();
    EXPECT_TRUE(duitest::InkRuns(typed, box, 230).empty())
        << QString::fromStdWString(c.control->GetName()).toStdString();
  }
}

// Rows of the image that hold ink, as bands of adjacent rows: one band per line of text.
int InkBands(const QImage& image) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 150;
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

TEST(MultiLineText, CarriageReturnsBreakLinesAsOnWindows) {
  const struct Case {
    const wchar_t* text;
    UINT style;
    int lines;
  } cases[] = {
      {L"步骤1\r\r步骤2", DT_TOP | DT_WORDBREAK, 2},
      {L"步骤1\r\n步骤2", DT_TOP | DT_WORDBREAK, 2},
      {L"步骤1\n步骤2", DT_TOP | DT_WORDBREAK, 2},
      {L"步骤1 步骤2", DT_TOP | DT_WORDBREAK, 1},
  };
  for (const Case& c : cases) {
    QImage image(400, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      CRenderEngine::DrawText(&painter, nullptr, RECT{0, 0, 400, 120}, c.text, 0xFF000000, -1,
                              c.style);
    }
    EXPECT_EQ(InkBands(image), c.lines) << QString::fromStdWString(c.text).toStdString();
  }
}

const wchar_t* kFitComboXml =
    LR"(<Window size="400,300">
  <VerticalLayout inset="20,20,20,20" childpadding="10">
    <Combo name="combo_skin" height="32" width="200" textpadding="14,0,28,0" itemtextpadding="10,0,10,0" borderround="8,8" selectedid="0">
      <ListLabelElement text="中文" height="26"/>
      <ListLabelElement text="English" height="26"/>
    </Combo>
    <Combo name="combo_plain" height="32" width="200" selectedid="0">
      <ListLabelElement text="中文" height="26"/>
    </Combo>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST(ComboFitTest, TheDropDownTextLinesUpWithTheCombosOwnText) {
  duitest::TestWindow w{kFitComboXml};
  ASSERT_TRUE(w.Open(400, 300));
  struct Case {
    const wchar_t* name;
    int comboPadding;
    int rowPadding;
  };
  // The skin's paddings, then the defaults (10 for the combo, 9 for its rows).
  for (const Case& c : {Case{L"combo_skin", 14, 10}, Case{L"combo_plain", 10, 9}}) {
    auto* combo = w.Find<CComboUI>(c.name);
    duitest::ClickControl(w.GetHWND(), combo);
    HWND drop = combo->GetDropWindow();
    ASSERT_TRUE(drop) << c.name;
    const int comboText =
        w.GetHWND()->mapToGlobal(QPoint(combo->GetPos().left + c.comboPadding, 0)).x();
    CControlUI* row = combo->GetItemAt(0);
    EXPECT_EQ(drop->mapToGlobal(QPoint(row->GetPos().left + c.rowPadding, 0)).x(), comboText)
        << c.name;
    // The rows stay inside the drop-down's one-pixel border.
    EXPECT_GE(row->GetPos().left, 1) << c.name;
    EXPECT_LE(row->GetPos().right, drop->width() - 1) << c.name;
    CWindowWnd::FromHWND(drop)->Close(0);
    ASSERT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
  }
  w.DestroyWindow();
}

}  // namespace

// One line of text drawn by the render engine lands on exactly the pixels QPainter's rectangle
// drawing gives it, whichever way it is aligned, however tight its box, at fractional offsets,
// in bold, latin or CJK; and text that does not fit still ends with the ellipsis.
TEST(TextDrawTest, OneLineLandsOnThePixelsOfQPaintersRectangleDrawing) {
  CPaintManagerUI pm;
  pm.AddFont(0, L"Noto Sans CJK SC", 12, false, false, false);
  pm.AddFont(1, L"Noto Sans CJK SC", 14, true, false, false);
  pm.AddFont(2, L"DejaVu Sans", 13, false, false, false);
  pm.AddFont(3, L"Noto Sans CJK SC", 12, true, false, false);
  struct Case {
    const wchar_t* text;
    int font;
    UINT style;
    RECT rc;
    // When set, the box ends this many pixels short of the text's own width.
    int shortOfText = -1;
  };
  const UINT line = DT_SINGLELINE;
  const Case cases[] = {
      {L"主播12 温柔女声", 0, line | DT_LEFT | DT_VCENTER, {3, 2, 200, 27}},
      {L"试听", 0, line | DT_CENTER | DT_VCENTER, {10, 5, 66, 31}},
      {L"使用", 1, line | DT_CENTER | DT_VCENTER, {11, 4, 66, 30}},
      // The same text in other fonts, bold of the same size among them: shaped for each.
      {L"试听", 1, line | DT_CENTER | DT_VCENTER, {10, 5, 66, 31}},
      {L"试听", 3, line | DT_CENTER | DT_VCENTER, {10, 5, 66, 31}},
      {L"选情绪", 0, line | DT_RIGHT | DT_BOTTOM, {0, 0, 91, 33}},
      {L"Voice 42 · calm", 2, line | DT_LEFT | DT_TOP, {7, 9, 180, 20}},
      // Right-to-left text finds its own direction.
      {L"שלום abc", 2, line | DT_RIGHT | DT_VCENTER, {5, 3, 170, 30}},
      // Taller than its box: clipped top and bottom, as QPainter clips it.
      {L"Ag主播", 1, line | DT_CENTER | DT_VCENTER, {4, 4, 90, 12}},
      // Exactly as wide as the box, and one pixel too narrow for it.
      {L"温柔女声 · 新闻播报", 0, line | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS, {2, 2, 0, 24}, 0},
      {L"温柔女声 · 新闻播报", 0, line | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS, {2, 2, 0, 24}, 1},
      {L"Wide text that cannot fit", 2, line | DT_CENTER | DT_VCENTER, {0, 0, 60, 24}},
      // Left to QPainter: trailing spaces, breaks and tabs.
      {L"trailing  ", 2, line | DT_RIGHT | DT_VCENTER, {0, 0, 150, 24}},
      {L"a\tb\nc", 2, line | DT_CENTER | DT_VCENTER, {0, 0, 150, 24}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Case c = cases[i];
    if (c.shortOfText >= 0) {
      const QFontMetrics metrics(pm.GetFont(c.font));
      c.rc.right =
          c.rc.left + metrics.horizontalAdvance(QString::fromWCharArray(c.text)) - c.shortOfText;
      if (c.shortOfText > 0) {
        // The box really is too narrow: the text is elided in it, not drawn whole.
        const QString whole = QString::fromWCharArray(c.text);
        EXPECT_NE(metrics.elidedText(whole, Qt::ElideRight, c.rc.right - c.rc.left), whole);
      }
    }
    for (const qreal shift : {0.0, 0.5}) {
      QImage ours(220, 40, QImage::Format_ARGB32_Premultiplied);
      QImage qt(ours.size(), ours.format());
      ours.fill(Qt::white);
      qt.fill(Qt::white);
      {
        QPainter p(&ours);
        p.translate(shift, shift);
        CRenderEngine::DrawText(&p, &pm, c.rc, c.text, 0xFF202124, c.font, c.style);
      }
      {
        QPainter p(&qt);
        p.translate(shift, shift);
        const QFont& font = pm.GetFont(c.font);
        p.setFont(font);
        p.setPen(QColor(0x20, 0x21, 0x24));
        QString text = QString::fromWCharArray(c.text);
        const QRect r(c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top);
        int flags = Qt::TextSingleLine |
                    (c.style & DT_CENTER  ? Qt::AlignHCenter
                     : c.style & DT_RIGHT ? Qt::AlignRight
                                          : Qt::AlignLeft) |
                    (c.style & DT_VCENTER  ? Qt::AlignVCenter
                     : c.style & DT_BOTTOM ? Qt::AlignBottom
                                           : Qt::AlignTop);
        if (QFontMetrics(font).horizontalAdvance(text) > r.width()) {
          if (c.style & DT_END_ELLIPSIS) {
            text = QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width());
          } else {
            flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
          }
        }
        p.drawText(r, flags, text);
      }
      EXPECT_EQ(ours, qt) << "case " << i << " shifted by " << shift;
    }
  }
}
