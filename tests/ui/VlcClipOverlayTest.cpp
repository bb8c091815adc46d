/*
 * Checks caption placement, font fitting, editing by id, scaling and drawing without a window or a
 * playing video. A test sets the font, display size and video area on an overlay, adds captions in
 * display coordinates, then reads the stored elements or the drawn picture. Display size and video
 * area together give the scale, so both are set before a caption is added.
 */
#include "ui/VlcClipOverlay.h"

#include "support/TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using DuiLib::RECT;

// Passed to SetTextFont where a family name would otherwise go; the test using it stops at once if
// the file is absent.
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Counts pixels more than half opaque, whatever their colour. The box is cut to the image, so a
// box reaching outside it is allowed, and an image without size gives 0. QRect's bottom and right
// are the last row and column inside it, hence the inclusive loops.
int CountBright(const QImage& image, const QRect& box) {
  int n = 0;
  for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y) {
    for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x) {
      if (qAlpha(image.pixel(x, y)) > 128) ++n;
    }
  }
  return n;
}

}  // namespace

TEST(VlcClipOverlay, DisplayRectanglesBecomeThousandthsOfTheVideoArea) {
  struct Case {
    int areaW, areaH, displayW, displayH;
    RECT in;
    RECT out;
  };
  // In the first case the area is half the display, so left 100 becomes 50 pixels, or 50000
  // thousandths. In the second, right 700 would become 350000 and is cut to 320000, the full 320
  // pixels, while left -20 stays at -10000.
  const Case cases[] = {
      {320, 240, 640, 480, {100, 50, 200, 100}, {50000, 25000, 100000, 50000}},
      // Right and bottom are cut at the area's edge; left and top are not clamped.
      {320, 240, 640, 480, {-20, -10, 700, 500}, {-10000, -5000, 320000, 240000}},
      {640, 480, 640, 480, {1, 2, 3, 4}, {1000, 2000, 3000, 4000}},
      // A display without size puts everything at the corner instead of dividing by zero.
      {320, 240, 0, 0, {10, 10, 20, 20}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VlcClipOverlay overlay;
    overlay.SetVideoArea(c.areaW, c.areaH);
    overlay.SetDisplaySize(c.displayW, c.displayH);
    EXPECT_EQ(overlay.VideoRectToClip(c.in), c.out) << c.in.left << "," << c.in.right;
  }
}

TEST(VlcClipOverlay, FontFitsTheOnScreenScale) {
  VlcClipOverlay overlay;
  overlay.SetTextFont(L"DejaVu Sans", 40, 0xFFFFFF, 255);
  overlay.SetDisplaySize(640, 480);
  overlay.SetVideoArea(640, 480);
  overlay.AddClipText({0, 400, 640, 460}, L"Hello captions");
  const int full = overlay.Elements().front()->displayFontSize;
  // A range rather than one value, as the fitted size need not equal the 40 asked for.
  EXPECT_GE(full, 38);
  EXPECT_LE(full, 48);

  VlcClipOverlay half;
  half.SetTextFont(L"DejaVu Sans", 40, 0xFFFFFF, 255);
  half.SetDisplaySize(640, 480);
  half.SetVideoArea(320, 240);
  half.AddClipText({0, 400, 640, 460}, L"Hello captions");
  const int halfSize = half.Elements().front()->displayFontSize;
  // Half the area in each direction should about halve the size: were full 44, sizes from 19 to 23
  // would pass.
  EXPECT_GE(halfSize, full / 2 - 3);
  EXPECT_LE(halfSize, full / 2 + 1);

  // So small an area that the start size is 0: accepted as 0 and never drawn.
  VlcClipOverlay tiny;
  tiny.SetTextFont(L"DejaVu Sans", 40, 0xFFFFFF, 255);
  tiny.SetDisplaySize(640, 480);
  tiny.SetVideoArea(1, 1);
  tiny.AddClipText({0, 0, 640, 480}, L"x");
  EXPECT_EQ(tiny.Elements().front()->displayFontSize, 0);
  tiny.Draw(1, 1);
  EXPECT_EQ(CountBright(tiny.Picture(), QRect(0, 0, 1, 1)), 0);
}

TEST(VlcClipOverlay, SettingsChangeOnlyWhenTheyDiffer) {
  VlcClipOverlay overlay;
  overlay.SetDisplaySize(640, 480);
  overlay.SetVideoArea(640, 480);
  EXPECT_EQ(overlay.MeasureText(L"abc"), QSize(0, 0));  // no size set yet
  EXPECT_TRUE(overlay.SetTextFont(L"DejaVu Sans", 30, 0xFFFFFF, 255));
  const std::string id = overlay.AddClipText({0, 0, 640, 60}, L"abc");
  const int size = overlay.Elements().front()->displayFontSize;
  EXPECT_FALSE(overlay.SetTextFont(L"DejaVu Sans", 30, 0xFFFFFF, 255));
  // A new colour and alpha count as a change and reach the caption already added, but its fitted
  // size must stay as it was.
  EXPECT_TRUE(overlay.SetTextFont(L"DejaVu Sans", 30, 0x00FF00, 128));
  EXPECT_EQ(overlay.Elements().front()->displayFontSize, size);
  EXPECT_EQ(overlay.Elements().front()->colour, 0x00FF00);
  EXPECT_EQ(overlay.Elements().front()->alpha, 128);
  EXPECT_TRUE(overlay.SetClipElementText(id, L"abcdef"));
  EXPECT_EQ(overlay.GetClipElementText(id), L"abcdef");
  // Once removed, the id is dead: removing it again or setting its text or rectangle reports
  // false.
  EXPECT_TRUE(overlay.RemoveClipElement(id));
  EXPECT_EQ(overlay.GetClipElementText(id), L"");
  EXPECT_FALSE(overlay.RemoveClipElement(id));
  EXPECT_FALSE(overlay.SetClipElementText(id, L"x"));
  EXPECT_FALSE(overlay.SetClipElementRect(id, {0, 0, 1, 1}));
}

TEST(VlcClipOverlay, FontFromAFileOrAFallbackFamily) {
  ASSERT_TRUE(std::filesystem::exists(kDejaVu));
  VlcClipOverlay fromFile;
  fromFile.SetTextFont(platform::Utf8ToWideString(kDejaVu), 20, 0xFFFFFF, 255);
  EXPECT_GT(fromFile.MeasureText(L"abc").width(), 0);

  testing_support::TempFolder folder;
  folder.Write("broken.ttf", "not a font");
  VlcClipOverlay broken;
  // A file that is no font leaves nothing to measure with, unlike the unknown family name below,
  // which still gets a usable font.
  broken.SetTextFont(folder.Wide("broken.ttf"), 20, 0xFFFFFF, 255);
  EXPECT_EQ(broken.MeasureText(L"abc"), QSize(0, 0));

  VlcClipOverlay unknown;
  unknown.SetTextFont(L"No Such Family 123", 20, 0xFFFFFF, 255);
  EXPECT_GT(unknown.MeasureText(L"abc").width(), 0);
}

TEST(VlcClipOverlay, ResizeScalesByTheWidthRatioRoundingHalfAway) {
  VlcClipOverlay overlay;
  overlay.SetTextFont(L"DejaVu Sans", 20, 0xFFFFFF, 255);
  // A 1-pixel area on a 1000-pixel display keeps positions in thousandths as given, so a
  // ratio of 1.5 puts every side on a half: away from zero, not down, up or to even.
  overlay.SetDisplaySize(1000, 1000);
  overlay.SetVideoArea(1, 1);
  overlay.AddClipText({1, 3, 5, 7}, L"a");
  overlay.AddClipText({-3, -1, 1, 3}, L"b");
  ASSERT_EQ(overlay.Elements().size(), 2u);
  // The caption added first is at the back of the list and the newest at the front.
  ASSERT_EQ(overlay.Elements().back()->rect, (RECT{1, 3, 5, 7}));
  // The old width comes first and the new one second, a ratio of 1.5. The sides 1, 3, 5, 7 become
  // 1.5, 4.5, 7.5, 10.5 and round to 2, 5, 8, 11; -3 and -1 become -4.5 and -1.5 and round to -5
  // and -2.
  overlay.ScaleElements(2, 3);
  EXPECT_EQ(overlay.Elements().back()->rect, (RECT{2, 5, 8, 11}));
  EXPECT_EQ(overlay.Elements().front()->rect, (RECT{-5, -2, 2, 5}));
  overlay.ScaleElements(0, 3);  // a width below 1 leaves the positions alone
  EXPECT_EQ(overlay.Elements().back()->rect, (RECT{2, 5, 8, 11}));
}

TEST(VlcClipOverlay, DrawsTheCaptionInsideItsBox) {
  VlcClipOverlay overlay;
  overlay.SetTextFont(L"Noto Sans CJK SC", 24, 0xFFFFFF, 255);
  overlay.SetDisplaySize(320, 240);
  overlay.SetVideoArea(320, 240);
  overlay.AddClipText({20, 180, 300, 220}, L"中文字幕 {\\b1}");
  overlay.Draw(320, 240);
  // One count for the one Draw call: setting up and adding the caption must not draw by
  // themselves.
  EXPECT_EQ(overlay.DrawCount(), 1);
  // QRect takes a width and height where the caption's RECT takes right and bottom, so this is the
  // same box: 300 - 20 = 280 and 220 - 180 = 40.
  EXPECT_GT(CountBright(overlay.Picture(), QRect(20, 180, 280, 40)), 50);
  // Rows 0 to 169 must stay empty; the ten rows just above the box are left out of the check.
  EXPECT_EQ(CountBright(overlay.Picture(), QRect(0, 0, 320, 170)), 0);
}
