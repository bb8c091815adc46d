#pragma once

#include <functional>
#include <memory>
#include <string>

#include <json/value.h>

#include "logic/ITextToAudioWnd.h"
#include "media/IAudioPlaybackCallback.h"
#include "tts/TtsEditorController.h"
#include "ui/BasePopWnd.h"
#include "ui/EditorWindowOpeners.h"

struct FFMpegFuncMsg;

// The dubbing page's pop-up for one spoken clip: a markup editor of 300 characters, a voice with
// its volume, speed and intonation, a preview with the spoken sentence highlighted, and a
// conversion into an mp3 in the store's temporary folder. The clip comes in and goes out as one
// JSON text; members it does not know pass through. Its jobs go straight to the worker pool and
// their results come back through the caller tag "15".
class CTextToAudioWnd : public BasePopWnd,
                        public IAudioPlaybackCallback,
                        public ITextToAudioWnd,
                        private ITtsEditorHost {
 public:
  // (function type, first and second caller tag, parameter text) -> task id, negative when the
  // job could not be started.
  using TaskStarter = std::function<int32_t(int funcType, const std::string& tag1,
                                            const std::string& tag2, const std::string& params)>;
  static constexpr const char* kCallerTag = "15";

  CTextToAudioWnd();
  ~CTextToAudioWnd() override;

  // The window manager's entry point: false while one is open; afterwards the clip JSON text is
  // the finished clip, the caller's own text (cancelled edit) or empty (cancelled new clip).
  static bool Open(std::string& clipJson, DuiLib::HWND parent);
  // Where the jobs go; the worker pool by default.
  static void SetTaskStarter(TaskStarter starter);

  // The opener's input: the clip handed in (empty for a new clip).
  void SetClip(const std::string& clipJsonText);
  std::string GetResultJson() const { return _clipJsonText; }

  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  int OnStop(const std::string& path, const std::string& tag, void* userData) override;
  int OnProgress(int positionMs, const std::string& path, const std::string& tag,
                 void* userData) override;

  CTtsEditorController& Controller() { return _controller; }
  bool IsPreviewPlaying() const { return _isPreviewPlaying; }

 protected:
  void InitWindow() override;
  DuiLib::LRESULT OnTimer(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled) override;

 private:
  DuiLib::HWND EditorWindow() override { return GetHWND(); }
  DuiLib::HWND ToastWindow() override { return GetHWND(); }
  void ArmRestoreTimer() override;
  bool ChooseDocument(std::wstring& path) override;
  void StartDocumentTask(const std::wstring& path) override;
  int AnchorPickerMode() override { return 2; }

  bool OnActionNotify(void* param);
  void OnTryListen(bool fromKeyboard);
  void OnStartConvert();
  void StartTextToAudioTask(const std::wstring& text, bool preview);
  bool StartJob(int funcType, const std::string& tag2, const std::string& params,
                const std::wstring& busyText);
  void OnSpeechResult(const FFMpegFuncMsg& msg);

  std::string _clipJsonText;
  Json::Value _clipJson{Json::objectValue};
  CTtsEditorController _controller;
  bool _isPreviewPlaying = false;
  // The job whose result this window waits for; other results are not its own.
  int32_t _pendingTaskId = 0;
  bool _timerArmed = false;
};
