/*
 * Exercises CxImage through real picture files in a temporary folder and through canvases made in
 * memory. Qt encodes the input files, CxImage loads, resamples, mixes or saves, and the results
 * are read back as pixel colours, sizes, depths and type codes. Pixel coordinates in the checks
 * follow QImage, with row 0 at the top, while MixFrom offsets count from the bottom. Failure cases
 * sit beside the successes: content that is not a picture, zero sizes, an unsupported format and
 * an unwritable path must all give false.
 */
#include "imaging/CxImage.h"

#include "support/TempFolder.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using testing_support::TempFolder;

// A picture of distinct colours, one per pixel, so a resample or a mix shows where each went.
QImage Numbered(int w, int h) {
  QImage image(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    // QColor channels end at 255, so the factor 40 allows indices up to 6: a picture wider or
    // taller than 7 would ask for 280 or more.
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor(x * 40, y * 40, 7));
  }
  return image;
}

TEST(CxImage, LoadTellsTypeFromTheContentAndTheDepth) {
  TempFolder folder;
  // An alpha of 100 makes the PNG carry transparency, which is what should bring it back at 32
  // bits; the grey picture below should come back at 8.
  QImage alpha(4, 3, QImage::Format_ARGB32);
  alpha.fill(QColor(1, 2, 3, 100));
  QImage grey(5, 2, QImage::Format_Grayscale8);
  grey.fill(9);
  // The extensions lie on purpose: the content decides.
  ASSERT_TRUE(Numbered(6, 4).save(QString::fromStdString(folder.Utf8("a.jpg")), "png"));
  ASSERT_TRUE(Numbered(6, 4).save(QString::fromStdString(folder.Utf8("b.png")), "jpeg"));
  ASSERT_TRUE(alpha.save(QString::fromStdString(folder.Utf8("c.bmp")), "png"));
  ASSERT_TRUE(grey.save(QString::fromStdString(folder.Utf8("d.png")), "jpeg"));
  ASSERT_TRUE(Numbered(3, 3).save(QString::fromStdString(folder.Utf8("e")), "bmp"));
  const struct {
    const char* name;
    int type;
    int width;
    int height;
    int bpp;
  } cases[] = {{"a.jpg", CXIMAGE_FORMAT_PNG, 6, 4, 24},
               {"b.png", CXIMAGE_FORMAT_JPG, 6, 4, 24},
               {"c.bmp", CXIMAGE_FORMAT_PNG, 4, 3, 32},
               {"d.png", CXIMAGE_FORMAT_JPG, 5, 2, 8},
               {"e", CXIMAGE_FORMAT_BMP, 3, 3, 24}};
  for (const auto& c : cases) {
    // A new CxImage for each file keeps the type or size of the previous one from hiding a load
    // that set nothing.
    CxImage image;
    ASSERT_TRUE(image.Load(folder.Wide(c.name))) << c.name;
    EXPECT_EQ(image.GetType(), c.type) << c.name;
    EXPECT_EQ(image.GetWidth(), c.width) << c.name;
    EXPECT_EQ(image.GetHeight(), c.height) << c.name;
    EXPECT_EQ(image.GetBpp(), c.bpp) << c.name;
  }
  folder.Write("text.png", "not a picture");
  folder.Write("empty.png", "");
  // Wrong content, no content and no file must look alike to the caller: Load returns false and
  // the image stays invalid.
  for (const char* bad : {"text.png", "empty.png", "missing.png"}) {
    CxImage image;
    EXPECT_FALSE(image.Load(folder.Wide(bad))) << bad;
    EXPECT_FALSE(image.IsValid());
  }
}

TEST(CxImage, ResampleTakesTheNearestPixel) {
  TempFolder folder;
  ASSERT_TRUE(Numbered(2, 2).save(QString::fromStdString(folder.Utf8("n.png")), "png"));
  CxImage image;
  ASSERT_TRUE(image.Load(folder.Wide("n.png")));
  // Doubling each side turns every source pixel into a 2 x 2 block.
  ASSERT_TRUE(image.Resample(4, 4, 1));
  EXPECT_EQ(image.GetWidth(), 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Target pixel (3, 1) maps to source pixel (1, 0) by integer division, so it must be exactly
      // (40, 0, 7); a blending filter would give values in between.
      EXPECT_EQ(image.Image().pixelColor(x, y), QColor((x / 2) * 40, (y / 2) * 40, 7)) << x << y;
    }
  }
  // A target side of zero is refused.
  EXPECT_FALSE(image.Resample(0, 4, 1));
}

TEST(CxImage, MixCountsOffsetsFromTheBottomLeftAndDropsWhatFallsOutside) {
  CxImage canvas;
  ASSERT_TRUE(canvas.Create(4, 4, 24));
  // A created canvas starts black, which lets the checks below tell untouched pixels from mixed
  // ones.
  EXPECT_EQ(canvas.Image().pixelColor(0, 0), QColor(0, 0, 0));
  TempFolder folder;
  QImage white(2, 2, QImage::Format_RGB888);
  white.fill(Qt::white);
  ASSERT_TRUE(white.save(QString::fromStdString(folder.Utf8("w.png")), "png"));
  CxImage tile;
  ASSERT_TRUE(tile.Load(folder.Wide("w.png")));

  // Offset 0 from the bottom puts the two tile rows on QImage rows 2 and 3, columns 0 and 1.
  canvas.MixFrom(tile, 0, 0);  // bottom-left corner
  canvas.MixFrom(tile, 3, 3);  // only its bottom-left pixel lands, at the top-right corner
  // This reference is kept across the later MixFrom call, so the last checks of the test see the
  // canvas as it is then, not a snapshot.
  const QImage& out = canvas.Image();
  auto isWhite = [&](int x, int y) { return out.pixelColor(x, y) == QColor(Qt::white); };
  EXPECT_TRUE(isWhite(0, 3) && isWhite(1, 3) && isWhite(0, 2) && isWhite(1, 2));
  EXPECT_TRUE(isWhite(3, 0));
  // The neighbours of both tiles must still be black: a flipped vertical offset would paint (0,
  // 0), and a tile shifted or too large would reach (2, 0) or (2, 2).
  EXPECT_FALSE(isWhite(2, 0));
  EXPECT_FALSE(isWhite(0, 0));
  EXPECT_FALSE(isWhite(2, 2));

  // A coloured tile hanging over the left and bottom edges: channels kept, the rest dropped.
  QImage red(2, 2, QImage::Format_RGB888);
  // Three unequal channels expose a swap of red and blue, which the white tile cannot show.
  red.fill(QColor(200, 10, 30));
  ASSERT_TRUE(red.save(QString::fromStdString(folder.Utf8("r.png")), "png"));
  ASSERT_TRUE(tile.Load(folder.Wide("r.png")));
  // At -1, -1 only the tile's top-right pixel is still on the canvas, at column 0 of the bottom
  // row. Its neighbours (1, 3) and (0, 2) keep the white of the first mix.
  canvas.MixFrom(tile, -1, -1);
  EXPECT_EQ(out.pixelColor(0, 3), QColor(200, 10, 30));
  EXPECT_EQ(out.pixelColor(1, 3), QColor(Qt::white));
  EXPECT_EQ(out.pixelColor(0, 2), QColor(Qt::white));
}

// Shrinking samples the nearest pixel of each target pixel, rows and columns alike, at both
// depths, and the picture stays usable afterwards.
TEST(CxImage, ShrinkingTakesTheNearestPixels) {
  for (const int bpp : {24, 32}) {
    CxImage image;
    ASSERT_TRUE(image.Create(4, 4, bpp));
    // The source pixels are written straight into the image's own picture, so Resample works on
    // them without a file being loaded.
    QImage& pixels = const_cast<QImage&>(image.Image());
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) pixels.setPixelColor(x, y, QColor(x * 60, y * 60, 7));
    }
    // Halving 4 to 2 reads source columns and rows 0 and 2, so target (1, 0) comes from source (2,
    // 0), whose red is 2 * 60 = 120.
    ASSERT_TRUE(image.Resample(2, 2, 1));
    ASSERT_EQ(image.GetWidth(), 2);
    ASSERT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.Image().pixelColor(0, 0), QColor(0, 0, 7)) << bpp;
    EXPECT_EQ(image.Image().pixelColor(1, 0), QColor(120, 0, 7)) << bpp;
    EXPECT_EQ(image.Image().pixelColor(0, 1), QColor(0, 120, 7)) << bpp;
    EXPECT_EQ(image.Image().pixelColor(1, 1), QColor(120, 120, 7)) << bpp;
    // Resampling the result again proves that its size and row layout were updated together; pixel
    // (0, 0) survives both steps.
    ASSERT_TRUE(image.Resample(1, 1, 1));
    EXPECT_EQ(image.Image().pixelColor(0, 0), QColor(0, 0, 7)) << bpp;
    ASSERT_TRUE(image.Resample(3, 2, 1));  // growing takes the copying road
    EXPECT_EQ(image.GetWidth(), 3);
  }
}

TEST(CxImage, SaveWritesJpegOrPngAndNeverAHalfFile) {
  TempFolder folder;
  CxImage canvas;
  // The 32-bit canvas goes to both formats, so the JPEG writer has to cope with a depth that JPEG
  // itself cannot store.
  ASSERT_TRUE(canvas.Create(8, 6, 32));
  ASSERT_TRUE(canvas.Save(folder.Wide("out.jpg"), CXIMAGE_FORMAT_JPG));
  ASSERT_TRUE(canvas.Save(folder.Wide("out.png"), CXIMAGE_FORMAT_PNG));
  CxImage back;
  // Load takes the type from the content, so reading the files back shows which encoder really
  // ran.
  ASSERT_TRUE(back.Load(folder.Wide("out.jpg")));
  EXPECT_EQ(back.GetType(), CXIMAGE_FORMAT_JPG);
  ASSERT_TRUE(back.Load(folder.Wide("out.png")));
  EXPECT_EQ(back.GetType(), CXIMAGE_FORMAT_PNG);
  EXPECT_EQ(back.GetWidth(), 8);

  // Three separate reasons to fail: a format Save does not write, a folder that does not exist,
  // and an image that holds no picture. The last must not leave an empty file behind either.
  EXPECT_FALSE(canvas.Save(folder.Wide("out.gif"), CXIMAGE_FORMAT_GIF));
  EXPECT_FALSE(canvas.Save(folder.Wide("no/such/folder/out.png"), CXIMAGE_FORMAT_PNG));
  EXPECT_FALSE(CxImage().Save(folder.Wide("empty.png"), CXIMAGE_FORMAT_PNG));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "empty.png"));
  EXPECT_FALSE(canvas.Create(0, 5, 24));
}

}  // namespace
