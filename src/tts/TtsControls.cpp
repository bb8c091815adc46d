/*
 * Gives the skin builder and the window manager their ways to create the text-to-speech interface:
 * creators looked up by class name, and the windows' static Open functions, which UIMgr calls on
 * behalf of code that never names those window classes.
 */
#include "tts/TtsControls.h"

#include "tts/PageTextToAudio.h"
#include "tts/SelectAnchorWnd.h"
#include "tts/SelectAudioEffectWnd.h"
#include "tts/SelectBgmWnd.h"
#include "tts/SelectTextTemplateWnd.h"
#include "tts/ShowPolyphonicWnd.h"
#include "tts/ShowSensitiveWordsWnd.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TextToAudioWnd.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/PageKind.h"
#include "ui/PageRegistry.h"
#include "ui/UIMgr.h"

void RegisterTtsControls() {
  // The creator keeps no pointer to the control it makes, so ownership passes to whoever asked for
  // it.
  CustomCtrlBuildCallback::SetCreator(
      L"TextToAudioEditUI", []() -> DuiLib::CControlUI* { return new CTextToAudioEditUI; });
  CustomCtrlBuildCallback::SetCreator(L"TextToAudioPage",
                                      []() -> DuiLib::CControlUI* { return new CPageTextToAudio; });
  // Must stay a reference: assignments to a copy would leave UIMgr's own openers unchanged.
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  openers.polyphonic = &CShowPolyphonicWnd::Open;
  openers.sensitiveWords = &CShowSensitiveWordsWnd::Open;
  openers.textToAudio = &CTextToAudioWnd::Open;
  openers.selectAnchor = &CSelectAnchorWnd::Open;
  openers.selectAudioEffect = &CSelectAudioEffectWnd::Open;
  openers.selectBgm = &CSelectBgmWnd::Open;
  openers.selectTextTemplate = &CSelectTextTemplateWnd::Open;
}
