/*
 * Checks that DuiLib::ReadImageData goes by a picture's bytes when its name gives a wrong type or
 * none, and returns false for bytes that are no picture. A table of byte and name pairs covers
 * this in-process. The plug-in check runs in a child process and looks at which shared objects are
 * loaded before and after one read.
 */
#include "duilib/UIImageData.h"

#include <QBuffer>

#include <gtest/gtest.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Encodes in memory, so no file is needed; the table test expects the 6 by 4 size back after
// decoding.
std::string PictureBytes(const char* type) {
  QImage picture(6, 4, QImage::Format_ARGB32);
  picture.fill(0xff3080c0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, type);
  return bytes.toStdString();
}

TEST(ImageData, ASkinPictureIsReadWhateverItsNameSays) {
  const std::string png = PictureBytes("PNG");
  const std::string bmp = PictureBytes("BMP");
  const struct {
    const char* what;
    std::string bytes;
    std::wstring name;
    bool read;
  } cases[] = {
      {"named by its type", png, L"skin/logo100_100_.png", true},
      {"a type in capitals", png, L"skin/LOGO.PNG", true},
      {"a name that lies about the type", bmp, L"skin/logo.png", true},
      {"no extension", png, L"skin/logo", true},
      {"a dot only in the folder's name", png, L"skin.v2/logo", true},
      {"not a picture", "not a picture at all", L"skin/logo.png", false},
      {"empty", "", L"skin/logo.png", false},
  };
  for (const auto& c : cases) {
    QImage image;
    EXPECT_EQ(DuiLib::ReadImageData(c.bytes, c.name, image), c.read) << c.what;
    if (c.read) {
      EXPECT_EQ(image.size(), QSize(6, 4)) << c.what;
    }
  }
}

bool ImagePlugInLoaded() {
  bool loaded = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "/imageformats/")) {
          *static_cast<bool*>(found) = true;
        }
        // Zero keeps the walk going; any other value would end it at the first object.
        return 0;
      },
      &loaded);
  return loaded;
}

// The main window's pictures are read before its first picture is drawn: asking every image
// plug-in for each would load them all, the SVG one with its library, on that path.
TEST(ImageData, APictureNamedByItsTypeLoadsNoImagePlugIn) {
  // This style runs the test binary afresh for the child; a plain fork would inherit plug-ins the
  // table test had already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit codes tell the failures apart: 2 a plug-in was there before the read, 3 the read failed,
  // 1 the read loaded one.
  EXPECT_EXIT(
      {
        // Made by hand: Qt's writer would load the plug-ins itself.
        const std::string png(
            "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90\x77\x53"
            "\xde\0\0\0\x0cIDAT\x78\x9c\x63\x30\x68\x38\0\0\x02\x54\x01\x71\xc8\x31\x63\0\0\0"
            "\0\0IEND\xae\x42\x60\x82",
            69);
        if (ImagePlugInLoaded()) std::exit(2);
        QImage image;
        const bool read = DuiLib::ReadImageData(png, L"skin/logo.png", image);
        std::exit(!read ? 3 : ImagePlugInLoaded() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
