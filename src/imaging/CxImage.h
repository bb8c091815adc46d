#pragma once

#include <QImage>

#include <string>

// Format codes of the imaging kit.
enum ENUM_CXIMAGE_FORMATS {
  CXIMAGE_FORMAT_UNKNOWN = 0,
  CXIMAGE_FORMAT_BMP = 1,
  CXIMAGE_FORMAT_GIF = 2,
  CXIMAGE_FORMAT_JPG = 3,
  CXIMAGE_FORMAT_PNG = 4,
  CXIMAGE_FORMAT_ICO = 5,
  CXIMAGE_FORMAT_TIF = 6,
};

// The imaging kit as the media engine uses it: load with the type found from the content,
// type, size and bits per pixel, nearest-pixel resample, mix one picture into another at an
// offset, save as PNG or JPEG. Rows count from the bottom, as the kit's do, so mix offsets are
// from the left and bottom edges.
class CxImage {
 public:
  CxImage() = default;

  // An empty picture with every pixel value 0; bpp 24 or 32 (other depths are made 24).
  bool Create(int width, int height, int bpp);
  // The type is read from the content, whatever the file's extension says.
  bool Load(const std::wstring& path);
  // Replaces the file only once the whole picture was written. JPEG or PNG only.
  bool Save(const std::wstring& path, int format) const;

  bool IsValid() const { return !_image.isNull(); }
  int GetType() const { return _type; }
  int GetWidth() const { return _image.width(); }
  int GetHeight() const { return _image.height(); }
  int GetBpp() const { return _bpp; }

  // mode 1 is nearest-pixel sampling, the only mode the program uses; others smooth.
  bool Resample(int newWidth, int newHeight, int mode = 1);
  // Copies source into this picture with its bottom-left corner at (x, y) from this picture's
  // bottom-left corner; pixels falling outside are dropped.
  void MixFrom(const CxImage& source, int x, int y);

  const QImage& Image() const { return _image; }

 private:
  // Nearest-pixel shrinking written over the picture's own memory; false when it cannot be.
  bool ShrinkInPlace(int newWidth, int newHeight);

  QImage _image;
  int _type = CXIMAGE_FORMAT_UNKNOWN;
  int _bpp = 0;
};
