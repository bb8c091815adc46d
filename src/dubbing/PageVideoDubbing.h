#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dubbing/ITimeAxisCallback.h"
#include "dubbing/PreviewHeardClock.h"
#include "dubbing/RecognitionBatch.h"
#include "dubbing/TimeAxisElementData.h"
#include "duilib/UIManager.h"
#include "ui/PageBody.h"

namespace DuiLib {
class CButtonUI;
class CComboUI;
class CContainerUI;
class CControlUI;
class CEditUI;
class COptionUI;
class CSliderUI;
class CTabLayoutUI;
}  // namespace DuiLib
class CTimeAxisUI;
class CPreviewPlayerPrep;
class IDubbingPageHost;
class ITimeAxisPrompts;
class QvMediaPlayer;
struct DownloadFileMsg;

// The video dubbing page: one video, spoken clips, muted segments and subtitles on a time axis
// under it, background music, volumes and the subtitle style, previewed together and exported
// as a new video through the task centre. The elements live in the time axis; the page keeps
// the video's record and the state of its players, fonts and recognition.
class CPageVideoDubbing : public CPageBody, public ITimeAxisCallback {
 public:
  static constexpr int kPageKind = 4;
  static constexpr int kMaxClips = 50;
  static constexpr int64_t kMaxVideoMs = 1800000;
  static constexpr uint64_t kMaxVideoBytes = 2147483648ull;

  // Null: the program's own host.
  explicit CPageVideoDubbing(IDubbingPageHost* host = nullptr);
  ~CPageVideoDubbing() override;

  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Closing before exit: players and fonts go.
  void ClosePreview() override;
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override;
  void OnDownloadFile(const DownloadFileMsg& msg);
  void AddFileItem(const ToolFileInfoPtr& record) override;
  void UpdateFileItemStatus(const ToolFileInfoPtr&) override {}
  bool AddFiles(const std::vector<std::wstring>& paths) override;
  bool OnSelectFile(void* param) override;
  bool OnStart(void* param) override;
  // The preview's tick at every time change of the video player.
  void UpdatePlayTime(int64_t time, int lengthMs) override;
  void OnPlayerTimeChanged() override;
  void OnPlayerEndReached() override;
  void OnPlayerPaused() override;
  void OnPlayerPlaying() override;
  bool PlayPreview(bool play) override;
  void OpenPreview(const ToolFileInfoPtr& record) override;
  bool OnVolumeChanged() override;
  bool OnProgressChanged() override;

  // ITimeAxisCallback
  int OnPlayPosChanged(std::string& ctx1, std::string& ctx2, int ctxN) override;
  int OnElementAdded(int kind, const std::string& id, std::string& ctx1, std::string& ctx2,
                     int ctxN) override;
  int OnElementRemoved(int kind, const std::string& id, std::string& ctx1, std::string& ctx2,
                       int ctxN) override;
  int OnElementsCleared(int kind, std::string& ctx1, std::string& ctx2, int ctxN) override;
  int OnElementSelectChanged(int kind, const std::string& id, bool selected, std::string& ctx1,
                             std::string& ctx2, int ctxN) override;
  int OnElementChanged(int kind, const std::string& id, std::string& ctx1, std::string& ctx2,
                       int ctxN) override;
  int OnZoomChanged(std::string& ctx1, std::string& ctx2, int ctxN) override;
  int OnSubtitlesChanged(std::string& ctx1, std::string& ctx2, int ctxN) override;
  int OnElementEdit(int kind, const std::string& id, std::string& ctx1, std::string& ctx2,
                    int ctxN) override;
  int OnPlayPauseKey(std::string& ctx1, std::string& ctx2, int ctxN) override;

  // The questions of the time axis (the program's message box); null keeps the axis's own.
  void SetTimeAxisPrompts(ITimeAxisPrompts* prompts);

  CTimeAxisUI* GetTimeAxis() const { return _timeAxis; }
  VlcMediaPlayer* GetVideoPlayer() const { return _player; }
  const ToolFileInfo* GetVideoRecord() const { return GetFirstFileRecord().get(); }
  const RecognitionBatch& GetRecognitionBatch() const { return _batch; }
  const std::wstring& GetFontName() const { return _fontName; }
  std::wstring GetBgMusicPath() const { return _bgMusicPath; }
  size_t ClipPlayerCount() const { return _clipPlayers.size(); }
  const std::set<std::wstring>& InstalledFonts() const { return _installedFonts; }
  // The face name the subtitle file asks for: a downloaded font's registered family, the
  // installed family standing in for a system name.
  std::wstring SubtitleFaceName() const;
  // Whether that face is its family's bold: a downloaded bold file is asked for as such, not
  // as its family's regular face.
  bool SubtitleFaceBold() const;
  // What the preview draws subtitles with: a downloaded font's file, else the face name.
  std::wstring PreviewFont() const;
  // Builds the export request (without the page base's common keys); false and a message for
  // the user when it cannot be made. Used by OnStart.
  bool BuildExportRequest(Json::Value& request, std::wstring& error);
  // Writes the subtitles into folder; false when there are none or the file failed (error set).
  bool WriteAssSubtitleFile(int width, int height, std::wstring& path, std::wstring& error);

 protected:
  // Orders the list's rows by their begin and numbers them: once per batch of added lines.
  virtual void SortSubtitleList();

 private:
  friend class DubbingPageTestAccess;

  ToolFileInfoPtr Video() const { return GetFirstFileRecord(); }
  // The music and the speech clips stop with the video.
  void PauseMusicAndClips();

  // Build and layout
  void BindControls();
  template <class T>
  T* Find(const wchar_t* name) const {
    if (!m_pManager) return nullptr;
    return dynamic_cast<T*>(
        m_pManager->FindSubControlByName(const_cast<CPageVideoDubbing*>(this), name));
  }
  void Bind(const wchar_t* name, bool (CPageVideoDubbing::*handler)(void*));
  bool OnOutputTab(void* param);
  bool OnSubtitleListTab(void* param);
  bool OnTextTab(void* param);
  bool OnBgSettingTab(void* param);
  bool OnSelectBgm(void* param);
  bool OnSliderValueChanged(void* param);
  bool OnEditValueChanged(void* param);
  void SelectTab(int index);

  // Video
  void StartMediaInfo(const std::wstring& path, int flag, const std::string& id);
  void OnVideoInfo(const Json::Value& result);
  bool TryLoadVideoFile(const std::wstring& path);

  // Material and recognition
  bool OnAddText(void* param);
  bool OnAddAudio(void* param);
  bool OnRecognizeAudioSubtitle(void* param);
  bool OnRecognizeVideoSubtitle(void* param);
  bool OnAddMuffling(void* param);
  bool OnSubtitleTextChanged(void* param);
  bool OnSelectFontColor(void* param);
  void OnClipFileInfo(const Json::Value& result);
  void OnRecognitionResult(const FFMpegFuncMsg& msg);
  bool StartRecognition(const std::string& id, const std::wstring& input, int64_t durationMs,
                        bool isVideo);
  // Starts the clip's recognition; one that cannot start fails and hands its place on to the
  // next waiting clip.
  void StartClipRecognition(std::string id);
  void LaySubtitleLines(const std::string& text, const std::string& ownerId);
  void UpdateRecognitionProgress(int stage, bool isVideo);
  bool ClipLimitReached();

  // Time axis, list and clip editing
  bool OnNarrowTimeAxis(void* param);
  bool OnEnlargeTimeAxis(void* param);
  bool OnTimeAxisScaleChanged(void* param);
  bool OnClearAudio(void* param);
  bool OnClearSubtitle(void* param);
  bool OnClearMuffling(void* param);
  bool OnDeleteSubtitleItem(void* param);
  bool OnSubtitleItemTextChanged(void* param);
  void SetSubtitleText(const std::string& id, const std::wstring& text, int source);
  bool EditTextClip(const std::string& id);
  bool ChooseClipAudioFile(const std::string& id);
  DuiLib::CControlUI* FindSubtitleItem(const std::string& id) const;
  bool ElementExists(int kind, const std::string& id) const;
  void ReleaseSubtitlePanel();
  void ReleaseVolumePanel();

  // Fonts
  void LoadSubtitleFonts();
  bool OnFontItemSelect(void* param);
  bool InstallSubtitleFont(const std::wstring& path);
  void RemoveSubtitleFonts();
  void ApplySubtitleFont();
  std::wstring SelectedFontItemName() const;

  // Preview
  void ApplyPreviewMuting(int64_t t);
  void ShowSubtitlesAt(int64_t t);
  void SyncBgMusicPlayer(int64_t t);
  void SyncClipPlayers(int64_t t);
  // The players' keys at their preparation: the music's, and each clip's id after the prefix.
  static constexpr const char* kMusicKey = "bgm";
  static constexpr const char* kClipKeyPrefix = "clip:";
  void StepClipPlayer(const std::string& id, const AudioElementData& clip, int64_t t, bool playing);
  // Players made ready off the window's thread (made on first use).
  CPreviewPlayerPrep& PlayerPrep();
  void OnPlayerReady(const std::string& key, std::unique_ptr<QvMediaPlayer> player);
  // A play asked while the music chosen a moment before is still being made ready starts once it
  // is, or after kMusicWaitMs at the most.
  void StartPlayAwaitingMusic();
  static constexpr int kMusicWaitMs = 2000;
  static constexpr unsigned kMusicWaitTimer = 0x7A020001;
  bool _playAwaitsMusic = false;
  // When the video's `videoMs` is heard on the monotonic clock.
  int64_t VideoHeardAtUs(int64_t videoMs) const;
  void SetVideoVolume(int value, int source);
  // The video's own sound at the chosen volume, at the loudness the export gives it.
  void ApplyVideoVolume();
  bool IsVideoPlaying() const;
  int64_t VideoTime() const;
  void FollowVideoTime(int64_t v, bool checkDragging);
  // A task through the page base; false when it did not start.
  bool StartTask(int funcType, const Json::Value& params, bool showInTaskCentre,
                 const Json::Value& extra);
  std::wstring ChooseOneFile(const std::wstring& filterName, const std::wstring& pattern);

  IDubbingPageHost* _host;
  ITimeAxisPrompts* _prompts = nullptr;
  CTimeAxisUI* _timeAxis = nullptr;
  bool _videoRecognised = false;
  std::string _videoSentences;
  std::wstring _bgMusicPath;
  std::unique_ptr<QvMediaPlayer> _bgMusicPlayer;
  int _fontIndex = 0;
  std::wstring _fontName;
  bool _videoLoaded = false;
  bool _hadZoom = false;
  RecognitionBatch _batch;
  bool _batchIsVideo = false;
  // The recogniser's word on the batch's last refused id, shown with the outcome.
  std::wstring _batchFailureReason;
  bool _layingSubtitles = false;
  std::map<std::string, std::wstring> _overlayTexts;
  // The width of the player's video area when the shown caption was placed.
  int _overlayPlacedWidth = 0;
  std::map<std::string, std::unique_ptr<QvMediaPlayer>> _clipPlayers;
  CPreviewHeardClock _heardClock;
  // Last of the players' members: destroyed first, it waits for the player it is making.
  std::unique_ptr<CPreviewPlayerPrep> _playerPrep;
  std::set<std::wstring> _installedFonts;
  std::map<std::wstring, int> _fontIds;                  // file -> application font id
  std::map<std::wstring, std::wstring> _faceNames;       // display name -> registered family
  std::map<std::wstring, bool> _faceBold;                // display name -> the family's bold
  std::map<std::wstring, std::wstring> _systemFamilies;  // system name -> installed family
  // The overlay style last handed to the player.
  std::wstring _overlayFont;
  int _overlaySize = -1;
  uint32_t _overlayColour = 0;
  int _overlayOpacity = -1;
  bool _closed = false;
};
