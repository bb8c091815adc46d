#pragma once

#include <string>

#include "pages/ToolBoxRules.h"

class CPageBody;

// A picture offered to the OCR or image translation page, measured as the pages check it: its
// file size, then its type and size from the decoded bytes (0 x 0 when it does not decode).
struct ImageMeasure {
  int type = 0;
  int width = 0;
  int height = 0;
};

ImageIntake MeasureImageFile(const std::wstring& path, ImageMeasure& measure);

// The page's check of an offered picture: false after the page's tip (the size limit, or the
// page's own text for a picture that does not decode or whose sides are out of range).
bool AcceptImageFile(CPageBody& page, const std::wstring& path, const std::wstring& sideText);
