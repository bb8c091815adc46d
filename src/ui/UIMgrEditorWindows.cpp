/*
 * Forwards the editors' requests for pickers and pop-ups to the functions registered in one
 * process-wide EditorWindowOpeners. The slot is looked up on each call, so registering one takes
 * effect at once, and an empty slot answers false.
 */
#include "logic/ITextToAudioWnd.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

EditorWindowOpeners& UIMgr::EditorOpeners() {
  // Built on first use, so code that registers during static initialisation finds it ready
  // whatever the order of the source files.
  static EditorWindowOpeners openers;
  return openers;
}

// Until a picker is registered it chooses nothing: the caller's "no answer" path.
bool UIMgr::ShowSelectAnchorWnd(std::string& voiceId, int mode, DuiLib::HWND parent) {
  if (const auto& open = EditorOpeners().selectAnchor) return open(voiceId, mode, parent);
  voiceId.clear();
  return false;
}

bool UIMgr::ShowSelectAudioEffectWnd(DuiLib::HWND parent, std::string& effectId) {
  if (const auto& open = EditorOpeners().selectAudioEffect) return open(parent, effectId);
  effectId.clear();
  return false;
}

bool UIMgr::ShowSelectBgmWnd(std::wstring& musicId, int mode, std::wstring& localPath) {
  if (const auto& open = EditorOpeners().selectBgm) return open(musicId, mode, localPath);
  musicId.clear();
  localPath.clear();
  return false;
}

bool UIMgr::ShowSelectTextTemplateWnd(DuiLib::HWND parent, std::wstring& text) {
  if (const auto& open = EditorOpeners().selectTextTemplate) return open(parent, text);
  text.clear();
  return false;
}

bool UIMgr::ShowPolyphonicWnd(std::wstring& text, DuiLib::HWND parent,
                              const std::wstring& display) {
  if (const auto& open = EditorOpeners().polyphonic) return open(text, parent, display);
  text.clear();
  return false;
}

bool UIMgr::ShowSensitiveWordsWnd(std::wstring& text, const std::wstring& marked) {
  if (const auto& open = EditorOpeners().sensitiveWords) return open(text, marked);
  // Unlike the pickers above, this leaves the text as it came, so the caller's own wording
  // survives an unregistered window.
  return false;
}

bool UIMgr::ShowTextToAudioWnd(std::string& clipJson, DuiLib::HWND parent) {
  if (const auto& open = EditorOpeners().textToAudio) return open(clipJson, parent);
  return false;
}

std::shared_ptr<ITextToAudioWnd> UIMgr::GetTextToAudioWnd() const {
  // The opener table does not keep the window alive: lock() gives null once its last owner has let
  // go.
  return EditorOpeners().textToAudioWnd.lock();
}
