/*
 * Covers recognising a picture's type and size from bytes in memory, and converting picture files
 * to JPEG. Inputs are encoded by Qt on the spot, apart from the GIF, which is kept as a byte
 * array. The probe tests hand those bytes over directly, while the conversion tests write them to
 * a temporary directory and examine the file that comes out. Both groups also check what a failure
 * leaves behind: unchanged sizes for the probe, no output file for the conversion.
 */
#include "imaging/ImageUtil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace {

// Encodes in memory. A failed save is reported with EXPECT because gtest's fatal ASSERT macros
// cannot be used in a function that returns a value.
std::shared_ptr<std::string> Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  // The size is passed along because encoded pictures contain zero bytes, which would end a plain
  // C string early.
  return std::make_shared<std::string>(bytes.constData(), bytes.size());
}

QImage Picture(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  return image;
}

// Qt reads GIF but cannot write it: a 5 x 3 logical screen holding one 1 x 1 white pixel.
std::shared_ptr<std::string> TinyGif() {
  static const unsigned char kGif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x05, 0x00, 0x03,
                                       0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                       0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                       0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  return std::make_shared<std::string>(reinterpret_cast<const char*>(kGif), sizeof(kGif));
}

TEST(ImageUtil, ProbeTellsTypeAndSize) {
  const struct {
    const char* name;
    std::shared_ptr<std::string> bytes;
    int type;
    int width;
    int height;
  } cases[] = {
      {"png", Encode(Picture(7, 4), "png"), IMAGE_TYPE_PNG, 7, 4},
      {"jpeg", Encode(Picture(9, 6), "jpeg"), IMAGE_TYPE_JPEG, 9, 6},
      {"bmp", Encode(Picture(3, 5), "bmp"), IMAGE_TYPE_BMP, 3, 5},
      {"ico", Encode(Picture(16, 16), "ico"), IMAGE_TYPE_ICO, 16, 16},
      {"gif", TinyGif(), IMAGE_TYPE_GIF, 5, 3},
  };
  for (const auto& c : cases) {
    // Starting at -1 shows that the probe really writes both sizes. For the GIF it must report the
    // 5 x 3 screen, not the 1 x 1 picture inside it.
    int w = -1;
    int h = -1;
    EXPECT_EQ(GetImageTypeAndSize(c.bytes, w, h), c.type) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
}

TEST(ImageUtil, ProbeOfNonPicturesLeavesTheSizes) {
  auto png = Encode(Picture(7, 4), "png");
  // The last case is a real PNG cut at 20 bytes: 8 of signature, 8 of chunk length and type, and 4
  // of width. The type could be recognised, but the height is gone, so the probe must refuse it.
  const std::shared_ptr<std::string> cases[] = {
      nullptr,
      std::make_shared<std::string>(),
      std::make_shared<std::string>("just some text, not a picture"),
      std::make_shared<std::string>(png->substr(0, 20)),
  };
  for (const auto& bytes : cases) {
    // The odd starting values reveal a probe that zeroes or half fills its outputs before it
    // fails.
    int w = 11;
    int h = 12;
    EXPECT_EQ(GetImageTypeAndSize(bytes, w, h), IMAGE_TYPE_NONE);
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 12);
  }
}

// gtest builds a new fixture for each test, so every test gets an empty directory of its own,
// removed when the fixture is destroyed.
class ConvertTest : public ::testing::Test {
 protected:
  // Only joins the names; nothing has to exist, so it serves for outputs and deliberately missing
  // inputs too.
  std::wstring PathOf(const QString& name) { return dir.filePath(name).toStdWString(); }
  void Write(const QString& name, const std::string& bytes) {
    QFile f(dir.filePath(name));
    // A failed assertion here leaves only Write, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  QTemporaryDir dir;
};

TEST_F(ConvertTest, GifAndPngBecomeJpegOfTheSameSize) {
  Write("a.gif", *TinyGif());
  Write("b.png", *Encode(Picture(8, 2), "png"));
  // A PNG under a misleading name is still found by its content.
  Write("c.gif", *Encode(Picture(4, 4), "png"));
  const struct {
    const char* source;
    int width;
    int height;
  } cases[] = {{"a.gif", 5, 3}, {"b.png", 8, 2}, {"c.gif", 4, 4}};
  for (const auto& c : cases) {
    // The suffix is appended to the full name, as in a.gif.jpg, so the outputs of the three cases
    // cannot collide.
    const QString out = QString(c.source) + ".jpg";
    ASSERT_TRUE(ConvertImageToJpeg(PathOf(c.source), PathOf(out))) << c.source;
    // The result is read back from disk: it must be JPEG data, and the GIF must come out at its
    // full 5 x 3 screen size.
    QImageReader reader(dir.filePath(out));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(c.width, c.height)) << c.source;
  }
}

TEST_F(ConvertTest, GreyPalettePicturesStayGrey) {
  QImage grey(4, 4, QImage::Format_Indexed8);
  QList<QRgb> table;
  // Entry i is the grey of level i, so filling with index 100 gives grey 100. The file is a
  // palette picture with only greys in its table, and the conversion must not bring colour into
  // it.
  for (int i = 0; i < 256; ++i) table.append(qRgb(i, i, i));
  grey.setColorTable(table);
  grey.fill(100);
  Write("grey.bmp", *Encode(grey, "bmp"));
  ASSERT_TRUE(ConvertImageToJpeg(PathOf("grey.bmp"), PathOf("grey.jpg")));
  EXPECT_TRUE(QImage(dir.filePath("grey.jpg")).isGrayscale());
}

// A writer that renames its new file over the old one tells it (platform/AtomicFile.h), so
// that a run's temporary picture stays the run's.
TEST_F(ConvertTest, TheNewFileIsToldAsReplaced) {
  // Static, so that the listener can reach it without capturing anything. It outlives a single run
  // of the test, hence the clear below.
  static std::vector<std::string> told;
  told.clear();
  platform::SetReplacedFileListener([](const std::string& path) { told.push_back(path); });
  Write("a.png", *Encode(Picture(2, 2), "png"));
  // The target exists beforehand, so the conversion has to replace a file and not merely create
  // one.
  Write("old.jpg", "an older file under the name");
  // The result is kept and checked only after the listener is removed; an ASSERT here could return
  // early and leave it set for later tests.
  const bool converted = ConvertImageToJpeg(PathOf("a.png"), PathOf("old.jpg"));
  EXPECT_FALSE(ConvertImageToJpeg(PathOf("missing.png"), PathOf("x.jpg")));
  platform::SetReplacedFileListener(nullptr);
  EXPECT_TRUE(converted);
  // Exactly one report, carrying the final path: the failed conversion above must add none.
  EXPECT_EQ(told, std::vector<std::string>{dir.filePath("old.jpg").toStdString()});
}

TEST_F(ConvertTest, FailuresLeaveNoOutput) {
  Write("text.png", "not a picture");
  // An empty source, a missing one, one that is not a picture, and an empty target each fail. The
  // first three name the same target, so one check afterwards covers them all.
  EXPECT_FALSE(ConvertImageToJpeg(L"", PathOf("x.jpg")));
  EXPECT_FALSE(ConvertImageToJpeg(PathOf("missing.png"), PathOf("x.jpg")));
  EXPECT_FALSE(ConvertImageToJpeg(PathOf("text.png"), PathOf("x.jpg")));
  EXPECT_FALSE(ConvertImageToJpeg(PathOf("text.png"), L""));
  EXPECT_FALSE(QFile::exists(dir.filePath("x.jpg")));
  Write("ok.png", *Encode(Picture(2, 2), "png"));
  // Here the source is good and only the target folder is missing, so the failure must come from
  // the writing side.
  EXPECT_FALSE(ConvertImageToJpeg(PathOf("ok.png"), PathOf("no/such/folder/x.jpg")));
}

}  // namespace
