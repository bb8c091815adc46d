#include "tts/TtsControls.h"

#include "tts/TextToAudioEditUI.h"
#include "ui/CustomCtrlBuildCallback.h"

void RegisterTtsControls() {
  CustomCtrlBuildCallback::SetCreator(
      L"TextToAudioEditUI", []() -> DuiLib::CControlUI* { return new CTextToAudioEditUI; });
}
