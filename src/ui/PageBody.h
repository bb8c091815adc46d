#pragma once

#include <json/value.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Task/FFMpegFuncMsg.h"
#include "base/SharedRecords.h"
#include "duilib/UIVerticalLayout.h"
#include "logic/IPageBody.h"
#include "media/IAudioPlaybackCallback.h"
#include "ui/IPagePreviewPlayer.h"
#include "ui/PageFileRules.h"
#include "ui/PageKind.h"

namespace DuiLib {
class CButtonUI;
class CEditUI;
class CLabelUI;
class CListUI;
class COptionUI;
class CSliderUI;
class CTabLayoutUI;
class CTextUI;
}  // namespace DuiLib

class CUnitProgress;
class VlcMediaPlayer;

using ToolFileInfoPtr = std::shared_ptr<ToolFileInfo>;
using ToolFileInfoList = std::list<ToolFileInfoPtr>;

// The base of every tool page: the conversion list of files with its buttons, dropped files
// and the output folder; a preview of one file between a start and an end time; the start of
// the page's background jobs and the media information of each listed audio or video file.
//
// Notification handlers take the DuiLib notification (TNotifyUI*), act on the one type they
// name and return true. Everything runs on the UI thread.
class CPageBody : public DuiLib::CVerticalLayoutUI,
                  public IAudioPlaybackCallback,
                  public IPageBody {
 public:
  static constexpr std::size_t kMediaInfoAtOnce = 4;
  // Files listed in one turn of the UI loop; a longer drop goes on in the turns after it.
  static constexpr std::size_t kFilesPerTurn = 64;

  CPageBody();
  ~CPageBody() override;

  // Finds the page's controls and binds them; every page's Init calls this one first.
  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  int OnStop(const std::string& path, const std::string& tag, void* userData) override;
  int OnProgress(int positionMs, const std::string& path, const std::string& tag,
                 void* userData) override;

  virtual void OnUserLogin();
  virtual void OnUserLogout();
  void ClosePreview() override;
  virtual void OnPageSelected();
  virtual int GetPageKind() const;
  virtual void SetPageKind(int kind);
  virtual void OnDropFiles(const std::vector<std::wstring>& paths);
  // A media job's progress or result addressed to this page (its kind as the first caller
  // string). The base fills a listed file's media fields from a media-information result;
  // overrides pass every media-information message on to it.
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  // The base only lets go of the message.
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override;
  // toAllPages: every page of the main window gets the folder.
  virtual void SetOutputPath(const std::wstring& path, bool toAllPages);
  // The output folder and the page's own sub-folder, created; ends with '/'. Empty when the
  // page has no output folder.
  virtual std::wstring GetOutputDir();
  virtual void AddFileRecords(const ToolFileInfoList& records);
  virtual void AddFileRecord(const ToolFileInfoPtr& record);
  virtual void RemoveFileRecord(const std::wstring& fileId);
  virtual void ClearFileRecords();
  virtual bool HasFilePath(const std::wstring& path) const;
  // The list itself, in the order of adding; callers may change it in place.
  virtual ToolFileInfoList& GetFileRecords();
  virtual ToolFileInfoPtr GetFirstFileRecord() const;
  virtual bool FindFileRecordById(const std::wstring& fileId, ToolFileInfoPtr& record) const;
  virtual bool FindFileRecordByPath(const std::wstring& path, ToolFileInfoPtr& record) const;
  virtual void OnPlayerPlaying();
  virtual void OnPlayerTimeChanged();
  virtual void OnPlayerEndReached();
  virtual void OnPlayerPaused();
  virtual void OnPlayerStopped();
  virtual void OnPlayerNotify(void* clipElement);
  virtual bool PlayPreview(bool play);
  virtual void AddFileItem(const ToolFileInfoPtr& record);
  virtual void UpdateFileItemStatus(const ToolFileInfoPtr& record);
  virtual void RemoveFileItem(const ToolFileInfoPtr& record);
  virtual std::wstring GetVideoFilter() const;
  virtual std::wstring GetAudioFilter() const;
  virtual std::wstring GetImageFilter() const;
  virtual std::wstring GetDocumentFilter() const;
  // Adds the paths the page takes; always true.
  virtual bool AddFiles(const std::vector<std::wstring>& paths);
  virtual bool OnSelectFile(void* param);
  virtual bool OnSelectDir(void* param);
  virtual bool OnClearList(void* param);
  virtual bool OnModifyPath(void* param);
  virtual bool OnOpenPath(void* param);
  virtual bool OnItemPlay(void* param);
  virtual bool OnItemTryListen(void* param);
  virtual bool OnItemEdit(void* param);
  virtual bool OnItemOpen(void* param);
  virtual bool OnItemDelete(void* param);
  virtual bool OnWorkspaceTabSelect(void* param);
  virtual bool OnStart(void* param);
  virtual bool OnReturn(void* param);
  virtual bool OnPlayVideoNotify(void* param);
  virtual bool OnVolumeNotify(void* param);
  virtual bool OnProgressNotify(void* param);
  virtual bool OnPlayMarkerMoved();
  virtual bool OnStartMarkerMoved();
  virtual bool OnEndMarkerMoved();
  virtual bool OnPlayVideoSelectChanged();
  virtual bool OnVolumeChanged();
  virtual bool OnProgressChanged();
  // The chosen folder ends with '/'.
  virtual bool PickFolder(std::wstring& folder);
  virtual bool OpenFileDialog(const std::wstring& filterName, const std::wstring& pattern,
                              std::vector<std::wstring>& paths, bool manyFiles);
  // Adds the common keys to params (in place) and starts the job: through the task list when
  // showInTaskCenter and the type is not media information, else directly with the page kind
  // as caller tag. The job's id, -1 for a type outside 1 to 29 (params then unchanged).
  virtual int64_t StartPageTask(int funcType, Json::Value& params, bool showInTaskCenter,
                                const Json::Value& extra);
  // A modal error box titled "温馨提示" with only OK; returns when it is closed.
  virtual bool ShowTip(const std::wstring& text);
  // The output folder, the sub-folder, the source's name with its extension in parentheses,
  // "_tag", "_" and the local time, then ext (with its dot). Never the name of an existing
  // file or of one named earlier in this run.
  virtual std::wstring MakeOutputFileName(const std::wstring& sourcePath, const std::wstring& ext,
                                          const std::wstring& tag, const std::wstring& subFolder);
  virtual void UpdateLimitTip();
  virtual void OpenPreview(const ToolFileInfoPtr& record);
  virtual int64_t GetPlayStartTime();
  virtual int64_t GetPlayEndTime();
  virtual int64_t GetPlayDuration();
  virtual void UpdatePlayTime(int64_t positionMs, int lengthMs);

  // A new record for an existing file not listed yet, not added; null otherwise.
  ToolFileInfoPtr MakeFileRecord(const std::wstring& path, int fileKind) const;
  // Whether a one-file page takes the file it holds when it is offered again, as a fresh file;
  // the base refuses it, as a list already holding it.
  virtual bool TakesItsFileAgain() const;
  bool OnUnitProgressNotify(void* param);
  // The player control's callbacks; user is the page.
  static void PlayerEventProc(int eventId, void* user);
  static void ClipElementProc(void* user);

  // A player other than the skin's video control (tests hand in a scripted one).
  void SetPreviewPlayer(std::unique_ptr<IPagePreviewPlayer> player);
  IPagePreviewPlayer* GetPreviewPlayer() const { return _preview.get(); }

 protected:
  // Seeks the preview (never a still picture).
  void SeekPreview(int64_t ms);

  int _pageKind = PAGE_KIND_NONE;
  ToolFileInfoList _fileRecords;
  int _volume = 100;
  int _progressValue = 0;
  // The record the preview opened.
  ToolFileInfoPtr _previewRecord;
  DuiLib::CTabLayoutUI* _tabWorkspace = nullptr;
  DuiLib::CListUI* _listFile = nullptr;
  DuiLib::CEditUI* _editOutputPath = nullptr;
  DuiLib::CButtonUI* _btnStartConvert = nullptr;
  DuiLib::CTextUI* _textTip = nullptr;
  VlcMediaPlayer* _player = nullptr;
  CUnitProgress* _unitProgress = nullptr;
  DuiLib::CSliderUI* _sliderProgress = nullptr;
  DuiLib::CSliderUI* _sliderVol = nullptr;
  DuiLib::COptionUI* _optPlayVideo = nullptr;
  DuiLib::CLabelUI* _lblPlayTime = nullptr;
  DuiLib::CLabelUI* _lblDurationTime = nullptr;

 private:
  void BindClick(const wchar_t* name, bool (CPageBody::*handler)(void*));
  void BindPreviewControls();
  // Adds one path as the page's kind row says; true when a record was added.
  bool AddOnePath(const std::wstring& path, const PageFileRule& rule);
  // Lists paths of a many-file page in order: the first turn's share now, the rest in the
  // following turns of the loop.
  void AddPathsInTurns(const std::vector<std::wstring>& paths);
  // Many-file pages list every path; a one-file page takes the first it accepts.
  void AddAcceptedPaths(const std::vector<std::wstring>& paths, const PageFileRule& rule);
  // The keys go to the first row listed after `lastBefore` (the last record before the add).
  void FocusFirstNewRow(const ToolFileInfoPtr& lastBefore, bool fromKeyboard);
  void AddWaitingPaths();
  // Asks for the file's media information; at most kMediaInfoAtOnce of the page's jobs run at
  // a time and the rest wait here, so a drop of thousands of files neither starts thousands
  // of workers nor holds the UI thread while they are made.
  void StartMediaInfoTask(const std::wstring& path);
  void StartWaitingMediaInfoTasks();
  // The list row showing the record, null when there is none.
  DuiLib::CControlUI* FindFileItem(const std::wstring& fileId) const;
  void SelectWorkspace(int index);
  const std::wstring& ItemSkinText();
  // The record named by a row button's user data; null when the row has gone.
  ToolFileInfoPtr RecordOfSender(void* param) const;
  // The file of the row whose button sent the notification (its result once converted), or
  // empty after a tip when that file has gone.
  std::wstring ExistingPathOfSender(void* param);
  // The time label, the position slider and the time bar's play marker at that time.
  void ShowPreviewTime(int64_t position);
  void TimeBarSetPlayTime(int64_t ms);
  void TimeBarReset(int64_t totalMs);
  int64_t TimeBarPlayTime() const;

  std::unique_ptr<IPagePreviewPlayer> _preview;
  std::deque<std::wstring> _mediaInfoWaiting;
  std::deque<std::wstring> _pathsWaiting;
  std::wstring _itemSkinText;
  std::set<int64_t> _mediaInfoRunning;
};
