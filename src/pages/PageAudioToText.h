#pragma once

#include "pages/PageConvertBase.h"

// The conversion page of audio files into text, Word or subtitle files (page kind 1).
class CPageAudioToText : public CPageConvertBase {
 public:
  CPageAudioToText() : CPageConvertBase(AudioToTextSpec()) {}
  static DuiLib::CControlUI* Create() { return new CPageAudioToText(); }
};
