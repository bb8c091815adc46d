/*
 * Measures a picture file and turns the verdict into a yes or a tip on the page. The cheap size
 * check comes first, then the bytes are read and decoded, and CheckImageIntake judges the figures.
 */
#include "pages/PageImageIntake.h"

#include "base/FileUtil.h"
#include "imaging/ImageUtil.h"
#include "ui/PageBody.h"

#include <memory>

ImageIntake MeasureImageFile(const std::wstring& path, ImageMeasure& measure) {
  measure = ImageMeasure();
  uint64_t size = 0;
  // An oversized file is refused here before its bytes are loaded into memory; its measure stays
  // all zero.
  if (GetFileSizeByPath(path, size) && size > static_cast<uint64_t>(kImageFileLimit)) {
    return ImageIntake::TooLarge;
  }
  std::shared_ptr<std::string> bytes;
  if (ReadFileToSharedString(bytes, path)) {
    int width = 0;
    int height = 0;
    measure.type = GetImageTypeAndSize(bytes, width, height);
    // The sides are copied only for a recognised type, so an unreadable or undecodable file
    // reaches the final check as 0 x 0.
    if (measure.type != 0) {
      measure.width = width;
      measure.height = height;
    }
  }
  return CheckImageIntake(static_cast<int64_t>(size), measure.width, measure.height);
}

bool AcceptImageFile(CPageBody& page, const std::wstring& path, const std::wstring& sideText) {
  ImageMeasure measure;
  switch (MeasureImageFile(path, measure)) {
    case ImageIntake::TooLarge:
      page.ShowTip(ImageTooLargeText());
      return false;
    case ImageIntake::BadSize:
      page.ShowTip(sideText);
      return false;
    case ImageIntake::Accept:
      break;
  }
  return true;
}
