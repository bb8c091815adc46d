#include "pages/PagesControls.h"

#include "pages/PageAudioToText.h"
#include "pages/PageTaskCenter.h"
#include "pages/PageVideoToAudio.h"
#include "pages/PageVideoToText.h"
#include "ui/CustomCtrlBuildCallback.h"

void RegisterPagesControls() {
  CustomCtrlBuildCallback::SetCreator(L"AudioToTextPage", &CPageAudioToText::Create);
  CustomCtrlBuildCallback::SetCreator(L"VideoToTextPage", &CPageVideoToText::Create);
  CustomCtrlBuildCallback::SetCreator(L"VideoToAudioPage", &CPageVideoToAudio::Create);
  CustomCtrlBuildCallback::SetCreator(L"TaskCenterPage", &CPageTaskCenter::Create);
}
