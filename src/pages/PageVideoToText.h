#pragma once

#include "pages/PageConvertBase.h"

// The conversion page of the sound of video files into text, Word or subtitle files (page kind 3).
class CPageVideoToText : public CPageConvertBase {
 public:
  CPageVideoToText() : CPageConvertBase(VideoToTextSpec()) {}
  static DuiLib::CControlUI* Create() { return new CPageVideoToText(); }
};
