/*
 * Checks font loading, text measuring and text drawing by looking at what reaches the pixels. Font
 * files are copied into a temporary folder, added to a PrivateFontCollection and turned into a
 * QFont by MakePixelFont, which DrawString then paints onto a transparent QImage. Since the
 * surface starts with alpha 0, painted text can be found, counted and located by alpha alone. The
 * tests that copy DejaVu files skip themselves where those files are not installed.
 */
#include "imaging/GdiText.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Counts pixels with any alpha at all, so even a faint antialiased edge is found. QRect's bottom()
// and right() are the last row and column inside, hence the <=; the area must lie within the
// image.
int PaintedPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
  }
  return count;
}

TEST(GdiText, PrivateFontsComeFromFilesOnly) {
  if (!std::filesystem::exists(kFontFile)) GTEST_SKIP() << "no font file";
  TempFolder folder;
  std::filesystem::copy_file(kFontFile, folder.path() / "caption.ttf");
  folder.Write("broken.ttf", "not a font");
  PrivateFontCollection fonts;
  // Files that are broken or missing are refused and add no family, so the count is still 0 before
  // the good file goes in.
  EXPECT_FALSE(fonts.AddFontFile(folder.Wide("broken.ttf")));
  EXPECT_FALSE(fonts.AddFontFile(folder.Wide("missing.ttf")));
  EXPECT_EQ(fonts.GetFamilyCount(), 0);
  ASSERT_TRUE(fonts.AddFontFile(folder.Wide("caption.ttf")));
  // The family name comes from inside the font, not from the file name caption.ttf.
  EXPECT_EQ(fonts.FirstFamily(), L"DejaVu Sans Mono");
  // The private family wins over the named one.
  const QFont font = MakePixelFont(&fonts, L"No Such Family", 20);
  EXPECT_EQ(font.family(), QString("DejaVu Sans Mono"));
  EXPECT_EQ(font.pixelSize(), 20);
  const PrivateFontCollection empty;
  // With no private family to prefer, an unknown name must resolve to some other family instead of
  // being passed through.
  EXPECT_NE(MakePixelFont(&empty, L"No Such Family", 20).family(), QString("No Such Family"));
}

// A font file is drawn at its own weight: a bold or light file of a family the system also has
// in its regular weight does not come out regular. Told apart by the ink of their strokes.
TEST(GdiText, APrivateFontIsDrawnAtItsFilesWeight) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  struct Face {
    const char* file;
    // The light file has a family name of its own here, while regular and bold share one and
    // differ by weight and the bold flag.
    const wchar_t* legacyFamily;
    int weight;
    bool bold;
  } faces[] = {{"DejaVuSans-ExtraLight.ttf", L"DejaVu Sans Light", 200, false},
               {"DejaVuSans.ttf", L"DejaVu Sans", 400, false},
               {"DejaVuSans-Bold.ttf", L"DejaVu Sans", 700, true}};
  // Ink counts in the order of faces: light, regular, bold. A missing file or a failed assertion
  // leaves the whole test, so the comparisons after the loop find all three entries.
  std::vector<int> ink;
  for (const Face& face : faces) {
    SCOPED_TRACE(face.file);
    const std::string path = dejavu + face.file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
    TempFolder folder;
    std::filesystem::copy_file(path, folder.path() / "caption.ttf");
    const FontFileFace read = ReadFontFileFace(folder.Wide("caption.ttf"));
    EXPECT_EQ(read.legacyFamily, face.legacyFamily);
    EXPECT_EQ(read.weight, face.weight);
    EXPECT_EQ(read.bold, face.bold);
    // A new collection for each face holds one file only, so the empty family name below can lead
    // to no other private font.
    PrivateFontCollection fonts;
    ASSERT_TRUE(fonts.AddFontFile(folder.Wide("caption.ttf")));
    QImage surface(400, 80, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    DrawString(surface, L"Caption weight", MakePixelFont(&fonts, L"", 40), surface.rect(),
               0xFFFFFFFF);
    // Only pixels more than about half opaque count, which measures the body of the strokes and
    // not their soft edges.
    int strokes = 0;
    for (int y = 0; y < surface.height(); ++y)
      for (int x = 0; x < surface.width(); ++x) strokes += qAlpha(surface.pixel(x, y)) > 127;
    ink.push_back(strokes);
  }
  // Each step up in weight must add over a quarter more ink: 1000 pixels for light require more
  // than 1250 for regular. If both files were drawn at the same weight, the counts would be about
  // equal and this would fail.
  EXPECT_GT(ink[1], ink[0] * 5 / 4) << "the light file drawn regular";
  EXPECT_GT(ink[2], ink[1] * 5 / 4) << "the bold file drawn regular";
  TempFolder folder;
  folder.Write("broken.ttf", "not a font");
  // An unreadable file gives the neutral answer: no family name, weight 400, not bold.
  for (const char* name : {"broken.ttf", "missing.ttf"}) {
    const FontFileFace none = ReadFontFileFace(folder.Wide(name));
    EXPECT_TRUE(none.legacyFamily.empty());
    EXPECT_EQ(none.weight, 400);
    EXPECT_FALSE(none.bold);
  }
}

TEST(GdiText, MeasuresOneLineAndDrawsCentredWithTheColoursAlpha) {
  const QFont font = MakePixelFont(nullptr, L"DejaVu Sans", 24);
  const QSize one = MeasureString(L"字幕 caption", font);
  const QSize two = MeasureString(L"字幕 caption字幕 caption", font);
  EXPECT_GT(one.width(), 0);
  EXPECT_GE(one.height(), 24);
  // The doubled string must be clearly wider, by more than half, yet equally high; a wrapped line
  // would break both.
  EXPECT_GT(two.width(), one.width() + one.width() / 2);
  EXPECT_EQ(two.height(), one.height());  // never wraps

  QImage surface(200, 60, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::transparent);
  const QRect box(50, 10, 100, 40);
  // The top byte of the colour is its alpha, so 0x80FFFFFF is white at 128 of 255.
  DrawString(surface, L"Hi", font, box, 0x80FFFFFF);
  EXPECT_GT(PaintedPixels(surface, box), 0);
  EXPECT_EQ(PaintedPixels(surface, QRect(0, 0, 50, 60)), 0);  // centred: the left is untouched
  int maxAlpha = 0;
  for (int y = 0; y < surface.height(); ++y) {
    for (int x = 0; x < surface.width(); ++x)
      maxAlpha = std::max(maxAlpha, qAlpha(surface.pixel(x, y)));
  }
  // No pixel may be more opaque than the colour asked for; the limit of 129 leaves one step for
  // rounding.
  EXPECT_LE(maxAlpha, 0x81);

  // Text wider than its box is cut with an ellipsis, never drawn outside it.
  QImage narrow(200, 60, QImage::Format_ARGB32_Premultiplied);
  narrow.fill(Qt::transparent);
  // The box covers columns 60 to 139, so the strips checked below are everything to its left and
  // right.
  DrawString(narrow, L"a long caption that cannot fit", font, QRect(60, 10, 80, 40), 0xFFFFFFFF);
  EXPECT_EQ(PaintedPixels(narrow, QRect(0, 0, 60, 60)), 0);
  EXPECT_EQ(PaintedPixels(narrow, QRect(140, 0, 60, 60)), 0);
}

}  // namespace
