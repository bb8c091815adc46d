#include "imaging/CxImage.h"

#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cstring>

namespace {

int TypeOfFormat(const QByteArray& format) {
  const QByteArray f = format.toLower();
  if (f == "png") return CXIMAGE_FORMAT_PNG;
  if (f == "jpeg" || f == "jpg") return CXIMAGE_FORMAT_JPG;
  if (f == "gif") return CXIMAGE_FORMAT_GIF;
  if (f == "bmp" || f == "dib") return CXIMAGE_FORMAT_BMP;
  if (f == "ico" || f == "cur") return CXIMAGE_FORMAT_ICO;
  if (f == "tif" || f == "tiff") return CXIMAGE_FORMAT_TIF;
  return CXIMAGE_FORMAT_UNKNOWN;
}

// The depth the file's pixels have, as the kit reports it, rather than Qt's memory layout.
int BitsPerPixel(const QImage& image) {
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Indexed8:
      return image.colorCount() <= 16 ? 4 : 8;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8:
      return 8;
    default:
      return image.hasAlphaChannel() ? 32 : 24;
  }
}

}  // namespace

bool CxImage::Create(int width, int height, int bpp) {
  if (width <= 0 || height <= 0) return false;
  const QImage::Format format = bpp == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB888;
  QImage image(width, height, format);
  if (image.isNull()) return false;  // too large to allocate
  std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
  _image = std::move(image);
  _bpp = bpp == 32 ? 32 : 24;
  _type = CXIMAGE_FORMAT_UNKNOWN;
  return true;
}

bool CxImage::Load(const std::wstring& path) {
  QImageReader reader(QString::fromStdWString(path));
  reader.setDecideFormatFromContent(true);
  // Asked before the read, which leaves the reader without a format.
  const int type = TypeOfFormat(reader.format());
  QImage image;
  if (!reader.read(&image) || image.isNull()) return false;
  _type = type;
  _bpp = BitsPerPixel(image);
  _image = std::move(image);
  return true;
}

bool CxImage::Save(const std::wstring& path, int format) const {
  if (_image.isNull()) return false;
  const char* name = format == CXIMAGE_FORMAT_JPG   ? "jpeg"
                     : format == CXIMAGE_FORMAT_PNG ? "png"
                                                    : nullptr;
  if (name == nullptr) return false;
  QSaveFile file(QString::fromStdWString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&file, name);
  const QImage& out = format == CXIMAGE_FORMAT_JPG && _image.hasAlphaChannel()
                          ? _image.convertToFormat(QImage::Format_RGB888)
                          : _image;
  if (!writer.write(out)) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool CxImage::Resample(int newWidth, int newHeight, int mode) {
  if (_image.isNull() || newWidth <= 0 || newHeight <= 0) return false;
  QImage scaled = _image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio,
                                mode == 1 ? Qt::FastTransformation : Qt::SmoothTransformation);
  if (scaled.isNull()) return false;
  _image = std::move(scaled);
  return true;
}

void CxImage::MixFrom(const CxImage& source, int x, int y) {
  if (_image.isNull() || source._image.isNull()) return;
  QPainter painter(&_image);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // From the bottom-left corner to Qt's top-left one.
  const int top = _image.height() - y - source._image.height();
  painter.drawImage(x, top, source._image);
}
