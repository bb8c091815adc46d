// How rich-text markup measures and paints: spacing, line heights, paragraphs, inline images.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

using namespace DuiLib;

namespace {

// Each test gets a fresh folder with one known picture. The resource path is set through static
// calls, so SetUp must point it at the new folder before a test measures or draws.
class RichTextPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    ASSERT_TRUE(QDir().mkpath(_dir.path() + "/QvAudio"));
    // A strip of four 10x10 squares: red, green, blue, yellow.
    QImage strip(40, 10, QImage::Format_ARGB32);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) strip.setPixelColor(i * 10 + x, y, colors[i]);
      }
    }
    ASSERT_TRUE(strip.save(_dir.path() + "/QvAudio/strip.png"));
    CPaintManagerUI::SetResourcePath(_dir.path().toStdWString().c_str());
    CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  }

  SIZE Size(const wchar_t* text, UINT style = DT_SINGLELINE) {
    return CRenderEngine::GetTextSize(&_pm, text, -1, style, 1000, true);
  }

  QTemporaryDir _dir;
  CPaintManagerUI _pm;
};

TEST_F(RichTextPaint, SpacingAndLineHeightsMeasureAsWritten) {
  // Widths are compared with "ab" in the same font, so the checks do not depend on the fonts
  // installed.
  const SIZE plain = Size(L"ab");
  EXPECT_EQ(Size(L"a{x 20}b").cx, plain.cx + 20);
  EXPECT_EQ(Size(L"{y 40}ab").cy, 40);
  // A minimum below the font's height changes nothing.
  EXPECT_EQ(Size(L"{y 2}ab").cy, plain.cy);
  EXPECT_EQ(Size(L"{p}one{/p}{p}two{/p}", DT_WORDBREAK).cy, 2 * plain.cy);
  // Unknown one-letter tags take no room at all.
  EXPECT_EQ(Size(L"a{s}{/s}{q 3}b").cx, plain.cx);
}

TEST_F(RichTextPaint, CharactersBeyondTheBasicPlaneWrapAsWholeCharacters) {
  // Where wchar_t has 16 bits each emoji is two units, and a break between them would measure
  // broken halves.
  const std::wstring text = L"a \U0001F600\U0001F600 b";
  const SIZE wrapped = Size(text.c_str(), DT_WORDBREAK);
  EXPECT_GT(wrapped.cx, 0);
  const SIZE single = Size(text.c_str());
  EXPECT_NEAR(wrapped.cx, single.cx, 2);  // measured piecewise
}

TEST_F(RichTextPaint, InlineImagesTakeTheirPartOfTheStripAndSitOnTheLine) {
  // Four parts of a 40 pixel strip are 10 wide each; index 2, counted from 0, starts at x 20, the
  // blue square.
  const SIZE size = Size(L"{i strip.png 4 2}");
  EXPECT_EQ(size.cx, 10);
  EXPECT_GE(size.cy, 10);
  EXPECT_EQ(Size(L"{i strip.png}").cx, 40);
  EXPECT_EQ(Size(L"{i missing.png}x").cx, Size(L"x").cx);

  QImage canvas(100, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The inner block ends the painter before the canvas is read.
    QPainter p(&canvas);
    CRenderEngine::DrawHtmlText(&p, &_pm, {0, 0, 100, 40}, L"{x 5}{i strip.png 4 2}", 0xFF000000,
                                -1, DT_SINGLELINE | DT_TOP, nullptr);
  }
  // DT_TOP starts the line at y 0, so its height less the descent is the baseline the picture
  // stands on. The gap of 5 puts the picture at x 5 to 14: 10 hits it, 2 and 17 miss.
  const int bottom = static_cast<int>(size.cy) - QFontMetrics(_pm.GetFont(-1)).descent();
  EXPECT_EQ(canvas.pixelColor(10, bottom - 5), QColor(Qt::blue));
  EXPECT_EQ(canvas.pixelColor(2, bottom - 5), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(17, bottom - 5), QColor(Qt::white));
}

}  // namespace
