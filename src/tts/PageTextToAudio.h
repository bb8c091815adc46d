#pragma once

#include <memory>
#include <string>
#include <vector>

#include "logic/IPageTextToAudio.h"
#include "tts/TtsEditorController.h"
#include "tts/TtsRequestBuilder.h"
#include "ui/PageBody.h"

namespace DuiLib {
class CControlUI;
class CTabLayoutUI;
}  // namespace DuiLib

// The text-to-speech page (page kind 0): text typed or imported into the markup editor, or
// listed text files; a voice, background music and the output format; previews that play with
// the spoken sentence highlighted, and conversions handed to the task list.
class CPageTextToAudio : public CPageBody, public IPageTextToAudio, private ITtsEditorHost {
 public:
  static constexpr int kFileTextLimit = 10000;

  CPageTextToAudio();
  ~CPageTextToAudio() override;

  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void OnDropFiles(const std::vector<std::wstring>& paths) override;
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  bool OnItemTryListen(void* param) override;
  bool OnWorkspaceTabSelect(void* param) override;
  bool OnStart(void* param) override;
  int OnStop(const std::string& path, const std::string& tag, void* userData) override;
  int OnProgress(int positionMs, const std::string& path, const std::string& tag,
                 void* userData) override;

  // The voice catalogue has arrived: the default voices of both tabs.
  void SelectDefaultAnchor() override;
  // 0 text, 1 files, 2 several speakers; larger values are ignored.
  void SelectInputTab(int tab);
  // Shows the voice on the button; a change of voice family nudges the music volume.
  bool SetCurrentAnchor(const std::string& voiceId);
  bool CheckAnchorChosen() { return _controller.CheckAnchorChosen(); }
  // The settings the controls hold now, with the music and format of the page.
  TtsVoiceSettings CurrentSettings() const;
  // Builds and starts one request; false only when the listed file has gone.
  bool StartTextToAudioTask(TtsRequestMode mode, const std::wstring& text,
                            const std::wstring& fileId);

  CTtsEditorController& Controller() { return _controller; }
  const std::string& TextVoiceId() const { return _textVoiceId; }
  const std::string& FileVoiceId() const { return _fileVoiceId; }

 private:
  DuiLib::HWND EditorWindow() override;
  DuiLib::HWND ToastWindow() override;
  void ArmRestoreTimer() override;
  bool ChooseDocument(std::wstring& path) override;
  void StartDocumentTask(const std::wstring& path) override;
  int AnchorPickerMode() override;
  void OnAnchorChosen(const std::string& voiceId, const std::string& previousId) override;

  DuiLib::CControlUI* Own(const wchar_t* name) const;
  bool OnPageNotify(void* param);
  bool OnGuideButtonPos(void* param);
  void OnInputTabSelected(int tab);
  void ApplyVisibility();
  void ChooseMusic();
  void ApplyMusic(const std::wstring& choice);
  // A change of voice family moves the music volume between the families' defaults.
  void NudgeMusicVolume(const std::string& previousId, const std::string& voiceId);
  void OnTryListen(bool shortText, bool fromKeyboard);
  void StartPreview(TtsRequestMode mode, const std::wstring& text, const std::wstring& fileId);
  void SetFileItemPlaying(const std::wstring& fileId, bool playing);
  void OnPreviewResult(const FFMpegFuncMsg& msg);
  int InputTab() const;
  bool IsWavSelected() const;
  std::wstring ConfigPath() const;
  bool GuideSeen(const wchar_t* key) const;
  void MarkGuideSeen(const wchar_t* key, const wchar_t* guide);

  CTtsEditorController _controller;
  std::map<std::wstring, DuiLib::CControlUI*> _own;
  std::string _textVoiceId;
  std::string _fileVoiceId;
  bool _timerArmed = false;
  // The preview this page waits for (its busy notice holds the window meanwhile).
  int64_t _pendingPreviewId = 0;
};
