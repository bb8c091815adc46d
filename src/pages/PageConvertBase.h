#pragma once

#include "pages/ConvertPageRules.h"
#include "ui/PageBody.h"

#include <string>

namespace DuiLib {
class CControlUI;
class COptionUI;
}  // namespace DuiLib

// The start of the audio-to-text, video-to-text and video-to-audio pages: every acceptable file
// of the list becomes a task handed to the task list; files too large or too long are refused
// with one tip after the walk.
class CPageConvertBase : public CPageBody {
 public:
  explicit CPageConvertBase(const ConvertPageSpec& spec);

  void Init() override;
  bool OnStart(void* param) override;

  const ConvertPageSpec& GetSpec() const { return _spec; }

 protected:
  bool OnOutputFormatChanged(void* param);

  const ConvertPageSpec& _spec;
  DuiLib::COptionUI* _optOutputTxt = nullptr;
  DuiLib::COptionUI* _optOutputWord = nullptr;
  DuiLib::COptionUI* _optOutputSrt = nullptr;
  DuiLib::COptionUI* _optLanZh = nullptr;
  DuiLib::COptionUI* _optLanEng = nullptr;
};
