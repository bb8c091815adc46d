#pragma once

#include <functional>
#include <memory>
#include <string>

#include "duilib/UIDefs.h"

class ISelectWnd;
class ITextToAudioWnd;

// The pickers and pop-ups of the text-to-speech editors belong to an area above the window
// manager, which reaches them through the openers that area registers at start-up. Each follows
// the window manager's entry point of the same name.
struct EditorWindowOpeners {
  std::function<bool(std::string& voiceId, int mode, DuiLib::HWND parent)> selectAnchor;
  std::function<bool(DuiLib::HWND parent, std::string& effectId)> selectAudioEffect;
  std::function<bool(std::wstring& musicId, int mode, std::wstring& localPath)> selectBgm;
  std::function<bool(DuiLib::HWND parent, std::wstring& text)> selectTextTemplate;
  std::function<bool(std::wstring& text, DuiLib::HWND parent, const std::wstring& display)>
      polyphonic;
  std::function<bool(std::wstring& text, const std::wstring& marked)> sensitiveWords;
  std::function<bool(std::string& clipJson, DuiLib::HWND parent)> textToAudio;
  // The login window: (notice, flag, value, parent); true when it was shown.
  std::function<bool(const std::wstring& notice, int flag, int value, DuiLib::HWND parent)> login;
  // The open dubbing pop-up, set while it runs.
  std::weak_ptr<ITextToAudioWnd> textToAudioWnd;
  // The open catalogue pickers, set while they run: the receivers of their catalogue and
  // download results.
  std::weak_ptr<ISelectWnd> selectAnchorWnd;
  std::weak_ptr<ISelectWnd> selectBgmWnd;
  std::weak_ptr<ISelectWnd> selectAudioEffectWnd;
  std::weak_ptr<ISelectWnd> selectTextTemplateWnd;
};
