/*
 * Ties each tool index to the Create function of its page, so a page can be built from its number
 * alone. Index 4 gets no page here.
 */
#include "pages/PagesControls.h"

#include "pages/PageAudioToText.h"
#include "pages/PageDocTranslate.h"
#include "pages/PageImageOcrText.h"
#include "pages/PageImageTranslate.h"
#include "pages/PageTaskCenter.h"
#include "pages/PageTextTranslate.h"
#include "pages/PageVideoToAudio.h"
#include "pages/PageVideoToText.h"
#include "ui/PageRegistry.h"

void RegisterPagesControls() {
  PageRegistry::Register(1, &CPageAudioToText::Create);
  PageRegistry::Register(2, &CPageVideoToAudio::Create);
  PageRegistry::Register(3, &CPageVideoToText::Create);
  PageRegistry::Register(5, &CPageTaskCenter::Create);
  PageRegistry::Register(6, &CPageImageOcrText::Create);
  PageRegistry::Register(7, &CPageImageTranslate::Create);
  PageRegistry::Register(8, &CPageTextTranslate::Create);
  PageRegistry::Register(9, &CPageDocTranslate::Create);
  // Comes last, once all the pages above are registered.
  PageRegistry::InstallSkinClasses();
}
