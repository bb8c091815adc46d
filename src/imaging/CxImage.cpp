#include "imaging/CxImage.h"

#include "platform/AtomicFile.h"
#include "platform/Unicode.h"

#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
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
  if (!file.commit()) return false;
  platform::TellFileReplaced(platform::WideToUtf8String(path));
  return true;
}

bool CxImage::Resample(int newWidth, int newHeight, int mode) {
  if (_image.isNull() || newWidth <= 0 || newHeight <= 0) return false;
  if (mode == 1 && ShrinkInPlace(newWidth, newHeight)) return true;
  QImage scaled = _image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio,
                                mode == 1 ? Qt::FastTransformation : Qt::SmoothTransformation);
  if (scaled.isNull()) return false;
  _image = std::move(scaled);
  return true;
}

bool CxImage::ShrinkInPlace(int newWidth, int newHeight) {
  const int width = _image.width();
  const int height = _image.height();
  const int bytes = _image.depth() / 8;
  if (newWidth > width || newHeight > height || (bytes != 3 && bytes != 4)) return false;
  // Each target row starts before the source row it is sampled from and each target pixel
  // before its source pixel, so the shrunk picture can be written over the old one from the
  // top: a cover of a long image then needs no second buffer beside a canvas of hundreds of
  // megabytes.
  const qsizetype newLine = (static_cast<qsizetype>(newWidth) * bytes + 3) & ~qsizetype{3};
  uchar* base = _image.bits();
  const qsizetype oldLine = _image.bytesPerLine();
  for (int row = 0; row < newHeight; ++row) {
    const uchar* in = base + static_cast<int64_t>(row) * height / newHeight * oldLine;
    uchar* out = base + row * newLine;
    for (int column = 0; column < newWidth; ++column) {
      const int from = static_cast<int>(static_cast<int64_t>(column) * width / newWidth);
      std::memmove(out + column * bytes, in + static_cast<qsizetype>(from) * bytes, bytes);
    }
  }
  // The old picture keeps owning the memory; the shrunk one is a view that releases it.
  auto* owner = new QImage(std::move(_image));
  _image = QImage(
      owner->bits(), newWidth, newHeight, newLine, owner->format(),
      [](void* info) { delete static_cast<QImage*>(info); }, owner);
  return true;
}

void CxImage::MixFrom(const CxImage& source, int x, int y) {
  if (_image.isNull() || source._image.isNull()) return;
  const QImage& from = source._image;
  // From the bottom-left corner to Qt's top-left one.
  const int top = _image.height() - y - from.height();
  const QImage::Format format = _image.format();
  // Rows copied straight: a long image mixes hundreds of frames into a canvas of hundreds of
  // megabytes, and a painter would first convert each whole frame into a copy of its own.
  const bool sameFormat = from.format() == format;
  const bool opaqueIntoRgb =
      format == QImage::Format_RGB888 && from.format() == QImage::Format_RGB32;
  if (!sameFormat && !opaqueIntoRgb) {
    QPainter painter(&_image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(x, top, from);
    return;
  }
  const int fromX = std::max(0, -x);
  const int toX = std::max(0, x);
  const int columns = std::min(from.width() - fromX, _image.width() - toX);
  const int fromY = std::max(0, -top);
  const int toY = std::max(0, top);
  const int rows = std::min(from.height() - fromY, _image.height() - toY);
  if (columns <= 0 || rows <= 0) return;
  const int depth = _image.depth() / 8;
  for (int row = 0; row < rows; ++row) {
    uchar* out = _image.scanLine(toY + row) + static_cast<std::size_t>(toX) * depth;
    const uchar* in = from.constScanLine(fromY + row);
    if (sameFormat) {
      std::memcpy(out, in + static_cast<std::size_t>(fromX) * depth,
                  static_cast<std::size_t>(columns) * depth);
      continue;
    }
    const QRgb* pixels = reinterpret_cast<const QRgb*>(in) + fromX;
    for (int column = 0; column < columns; ++column, out += 3) {
      out[0] = static_cast<uchar>(qRed(pixels[column]));
      out[1] = static_cast<uchar>(qGreen(pixels[column]));
      out[2] = static_cast<uchar>(qBlue(pixels[column]));
    }
  }
}
