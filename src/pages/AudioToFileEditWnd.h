#pragma once

#include "media/IAudioPlaybackCallback.h"
#include "pages/SentenceFile.h"
#include "ui/BasePopWnd.h"

#include <json/value.h>

#include <cstdint>
#include <string>
#include <vector>

namespace DuiLib {
class CControlUI;
class COptionUI;
class CListUI;
class CLabelUI;
class CSliderUI;
}  // namespace DuiLib

// The modal editor of a recognition result: one editable item per recognised sentence, playback
// of the whole audio or of one sentence, and saving the edited text over the result file or
// under a new name as text, ".doc" or subtitle file.
class CAudioToFileEditWnd : public BasePopWnd, public IAudioPlaybackCallback {
 public:
  CAudioToFileEditWnd(std::wstring fileName, std::wstring audioPath, std::wstring resultPath,
                      const std::string& sentencesJson);
  ~CAudioToFileEditWnd() override;

  // One editor at a time, modal over the main window; false when one is open already.
  static bool ShowModalEditor(const std::wstring& fileName, const std::wstring& audioPath,
                              const std::wstring& resultPath, const std::string& sentencesJson);
  static CAudioToFileEditWnd* GetOpenEditor();

  // Creates and shows the window without a modal loop (screenshots and tests drive it so).
  bool Open(DuiLib::HWND parent);

  // True when the file was written.
  bool SaveSentences(const std::wstring& path, int kind);
  bool LoadAudio();
  void AddSentenceItem(int64_t index, const std::string& text, bool isLast);
  void UpdatePlayTime();
  // The edited texts in list order, as saving reads them.
  std::vector<SentenceItemText> CollectItems() const;

  // The Save As steps after the dialog: folder written back, extension of the chosen filter.
  bool SaveAsChosenPath(const std::wstring& chosenPath, int filterIndex);

  // IAudioPlaybackCallback
  int OnStart(const std::string& path, const std::string& tag, void* userData) override;
  int OnPause(const std::string& path, const std::string& tag, void* userData) override;
  int OnStop(const std::string& path, const std::string& tag, void* userData) override;
  int OnProgress(int positionMs, const std::string& path, const std::string& tag,
                 void* userData) override;
  int OnEnd(const std::string& path, const std::string& tag, void* userData) override;

  int64_t GetSegmentStart() const { return _segmentStart; }
  int64_t GetSegmentEnd() const { return _segmentEnd; }

 protected:
  void InitWindow() override;
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM,
                               bool& handled) override;

 private:
  bool OnTitleButton(void* param);
  bool OnPlaySlider(void* param);
  bool OnVolumeSlider(void* param);
  bool OnPlayOption(void* param);
  bool OnSave(void* param);
  bool OnSaveAs(void* param);
  bool OnSentencePlay(void* param);
  bool OnSentenceResize(void* param);
  void WarnWhenMuted();
  void SetPlaySelected(bool selected);
  int64_t Duration() const;
  std::wstring SaveAsFolder() const;

  std::wstring _fileName;
  std::wstring _audioPath;
  std::wstring _resultPath;
  Json::Value _sentences;
  int64_t _segmentStart = 0;
  int64_t _segmentEnd = 0;
  DuiLib::CControlUI* _btnMax = nullptr;
  DuiLib::CControlUI* _btnRestore = nullptr;
  DuiLib::CControlUI* _btnClose = nullptr;
  DuiLib::CListUI* _listSentences = nullptr;
  DuiLib::CSliderUI* _sliderPlay = nullptr;
  DuiLib::CLabelUI* _lblPlayTime = nullptr;
  DuiLib::CSliderUI* _sliderVol = nullptr;
  DuiLib::COptionUI* _optPlay = nullptr;
  bool _audioLoaded = false;
};
