/*
 * Recognises pictures held in memory and converts picture files to JPEG, both through Qt's image
 * readers. The probe hands the bytes to DecodeAs once per format until one yields a picture, so a
 * result rests on decoding and not on a signature alone. The conversion reads from disk with its
 * own readers, brings the pixels to one of two layouts and writes through a save file. Failures
 * come back as a plain 0 or false.
 */
#include "imaging/ImageUtil.h"

#include "platform/AtomicFile.h"
#include "platform/Unicode.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// Qt refuses to decode a picture needing more than 128 MB by default, which a 48-megapixel
// photo does; the pages take pictures up to 8192 x 8192 (256 MB at four bytes a pixel).
constexpr int kDecodeLimitMb = 256;

bool DecodeAs(const QByteArray& data, const char* format, QImage& image) {
  // Runs on the first call only and changes Qt's process-wide limit. A limit of 0 means none in
  // Qt, so it is left alone, as is one already at 256 or more.
  static const bool limitRaised = [] {
    if (QImageReader::allocationLimit() > 0 && QImageReader::allocationLimit() < kDecodeLimitMb) {
      QImageReader::setAllocationLimit(kDecodeLimitMb);
    }
    return true;
  }();
  (void)limitRaised;
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Only the named format counts; without this Qt would try every format on its own.
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  return reader.read(&image) && !image.isNull();
}

}  // namespace

int GetImageTypeAndSize(const std::shared_ptr<std::string>& bytes, int& width, int& height) {
  if (!bytes || bytes->empty()) return IMAGE_TYPE_NONE;
  // The array borrows the string's memory without copying, so the bytes must stay unchanged until
  // the probe returns.
  const QByteArray data =
      QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
  const struct {
    const char* format;
    int type;
  } order[] = {{"png", IMAGE_TYPE_PNG},
               {"jpeg", IMAGE_TYPE_JPEG},
               {"bmp", IMAGE_TYPE_BMP},
               {"ico", IMAGE_TYPE_ICO},
               {"gif", IMAGE_TYPE_GIF}};
  for (const auto& entry : order) {
    QImage image;
    if (DecodeAs(data, entry.format, image)) {
      width = image.width();
      height = image.height();
      return entry.type;
    }
  }
  return IMAGE_TYPE_NONE;
}

bool ConvertImageToJpeg(const std::wstring& sourcePath, const std::wstring& destinationPath) {
  if (sourcePath.empty() || destinationPath.empty()) return false;
  const QString source = QString::fromStdWString(sourcePath);
  if (!QFileInfo(source).isFile()) return false;

  QImage image;
  {
    QImageReader gif(source, "gif");
    gif.setAutoDetectImageFormat(false);
    gif.setDecideFormatFromContent(false);
    if (!gif.read(&image) || image.isNull()) {
      QImageReader any(source);
      any.setDecideFormatFromContent(true);
      if (!any.read(&image) || image.isNull()) return false;
    }
  }
  // Asked before the conversion, which drops the palette: a grey-palette picture becomes one byte
  // a pixel, anything else three, without alpha.
  const bool greyPalette = image.format() == QImage::Format_Indexed8 && image.isGrayscale();
  image = image.convertToFormat(greyPalette ? QImage::Format_Grayscale8 : QImage::Format_RGB888);

  QSaveFile file(QString::fromStdWString(destinationPath));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(99);
  if (!writer.write(image)) {
    // Drops the temporary file and leaves an existing destination as it was.
    file.cancelWriting();
    return false;
  }
  if (!file.commit()) return false;
  platform::TellFileReplaced(platform::WideToUtf8String(destinationPath));
  return true;
}
