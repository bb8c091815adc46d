#pragma once

#include "pages/PageConvertBase.h"

// The conversion page of the sound track of video files as MP3 files (page kind 2).
class CPageVideoToAudio : public CPageConvertBase {
 public:
  CPageVideoToAudio() : CPageConvertBase(VideoToAudioSpec()) {}
  static DuiLib::CControlUI* Create() { return new CPageVideoToAudio(); }
};
