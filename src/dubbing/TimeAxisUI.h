#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "dubbing/ITimeAxisCallback.h"
#include "dubbing/ITimeAxisPrompts.h"
#include "dubbing/TimeAxisGeometry.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisModel.h"
#include "dubbing/TimeAxisTrackUI.h"
#include "duilib/UIButton.h"
#include "duilib/UIHorizontalLayout.h"
#include "duilib/UIOption.h"
#include "duilib/UIVerticalLayout.h"

// The dubbing page's time line: a ruler over the video's duration, the audio, muffling and
// subtitle tracks, and the play head. Zoom, seeking and element editing report to the owner
// through ITimeAxisCallback; the element records live in a TimeAxisModel.
class CTimeAxisUI : public DuiLib::CVerticalLayoutUI, private ITimeAxisModelSink {
 public:
  CTimeAxisUI();
  ~CTimeAxisUI() override;

  // Lets skins name the axis as "TimeAxisUI" (the builder's control factory).
  static void RegisterSkinClass();

  DuiLib::LPCTSTR GetClass() const override;
  DuiLib::LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;
  void PaintBkImage(DuiLib::HDC hDC) override;

  void SetCallback(ITimeAxisCallback* callback, const std::string& ctx1, const std::string& ctx2,
                   int ctxN);
  // Null restores the default prompts.
  void SetPrompts(ITimeAxisPrompts* prompts);
  void SetRulerFont(int font) { _rulerFont = font; }

  void SetDuration(int ms);
  int GetDuration() const { return _duration; }
  void SetZoom(int level, bool notify);
  int GetZoom() const { return _zoom; }
  bool SetPlayPos(int ms, bool notify);
  int GetPlayPos() const { return _playPos; }
  bool IsDraggingPlayHead() const { return _dragPlayHead; }
  // The scale the zoom shows the video at: the level's own, or finer for a video that would
  // otherwise not fill the view.
  int GetMsPerTick() const;
  int PixelToTime(int px) const;
  void UpdatePlayHead();
  void ScrollToShow(int contentX);

  std::string AddAudioElement(const std::wstring& filePath, const std::string& clipJson,
                              const std::wstring& text, int begin, int end, int source,
                              int channels, const std::string& sentencesText);
  bool UpdateAudioElement(const std::wstring& filePath, const std::string& sentencesText,
                          const std::string& id, const std::wstring& text, int begin, int end,
                          int source, int channels, const std::string& clipJson);
  std::string AddSubtitleElement(const std::wstring& text, const std::string& audioId, int begin,
                                 int end);
  std::string AddMufflingElement(const std::wstring& text, int begin, int end);
  void GetAudioElements(AudioElementMap& out) const { out = _model.Audio(); }
  void GetSubtitleElements(SubtitleElementMap& out) const { out = _model.Subtitles(); }
  void GetMufflingElements(MufflingElementMap& out) const { out = _model.Muffling(); }
  std::shared_ptr<AudioElementData> GetAudioElement(const std::string& id) const;
  std::shared_ptr<SubTitleElementData> GetSubtitleElement(const std::string& id) const;
  std::shared_ptr<MufflingElementData> GetMufflingElement(const std::string& id) const;
  bool SetAudioSentences(const std::string& id, const std::string& sentencesText);
  bool SetAudioVolume(const std::string& id, int volume);
  bool SetSubtitleText(const std::string& id, const std::wstring& text);
  void RemoveAudioElement(const std::string& id);
  void RemoveMufflingElement(const std::string& id);
  void RemoveSubtitleElement(const std::string& id);
  void RemoveLinkedSubtitles(const std::string& audioId);
  void ClearAudioElements();
  void ClearMufflingElements();
  void ClearSubtitleElements();
  std::string GetSelectedAudioId() const { return SelectedId(kAudioElement); }
  std::string GetSelectedMufflingId() const { return SelectedId(kMufflingElement); }
  std::string GetSelectedSubtitleId() const { return SelectedId(kSubtitleElement); }

  // The track of a kind and the control of an element (tests and the page's layout checks).
  DuiLib::CHorizontalLayoutUI* GetTrack(int kind) const;
  DuiLib::COptionUI* FindElementControl(int kind, const std::string& id) const;
  DuiLib::CButtonUI* GetPlayHeadHandle() const { return _playHandle; }
  DuiLib::CControlUI* GetPlayHeadLine() const { return _playLine; }

 private:
  struct DragState {
    bool pressed = false;
    DuiLib::COptionUI* target = nullptr;
    std::string id;
    long lastX = 0;
    timeaxis::DragMode mode = timeaxis::kDragMove;
    timeaxis::Span pressedSpan;
  };

  // ITimeAxisModelSink
  void OnModelAdded(int kind, const std::string& id) override;
  void OnModelUpdated(int kind, const std::string& id) override;
  void OnModelRemoved(int kind, const std::string& id) override;
  void OnModelCleared(int kind) override;
  void SubtitlesChanged();

  bool OnAxisNotify(void* param);
  bool OnPlayHeadEvent(void* param);
  // The focused play head's keys: Left and Right step along the ruler, with ctrl by a second;
  // PageUp and PageDown by a screen of the axis; Home and End go to the ends. False for any
  // other key.
  bool MovePlayHeadByKey(const DuiLib::TEventUI& event);
  // Space on the play head or an element: the owner plays or pauses the preview.
  void PlayPauseByKey();
  bool OnElementEvent(int kind, DuiLib::COptionUI* ctrl, void* param);
  bool OnElementNotify(int kind, DuiLib::COptionUI* ctrl, void* param);

  void OnAxisButtonDown(const DuiLib::TEventUI& event);
  void OnAxisWheel(const DuiLib::TEventUI& event);
  void PressElement(int kind, DuiLib::COptionUI* ctrl, const DuiLib::TEventUI& event);
  void DragElement(int kind, DuiLib::COptionUI* ctrl, const DuiLib::TEventUI& event);
  void ReleaseElement(int kind, DuiLib::COptionUI* ctrl);
  // Left and Right on a focused clip or muted range move it as a drag does, by the ruler's step,
  // with ctrl by a major tick.
  void MoveElementByKey(int kind, DuiLib::COptionUI* ctrl, const DuiLib::TEventUI& event);
  // A released or key-moved element's new times: the control follows, the owner hears, and a
  // clip's subtitles move along when its begin changed.
  void SetElementTimes(int kind, const std::string& id, DuiLib::COptionUI* ctrl, int oldBegin,
                       const timeaxis::Times& t);
  // The menus open at the pointer, or from the keyboard (the menu key or shift+F10) under the
  // focused control with their first item focused.
  void ShowAxisMenu(const DuiLib::TEventUI& event);
  void ShowElementMenu(int kind, DuiLib::COptionUI* ctrl, const DuiLib::TEventUI& event);
  void RunAxisMenuCommand(int item);
  void RunElementMenuCommand(int kind, const std::string& id, int item);
  // Delete or Backspace on the axis: the selected clip, else muted range, else subtitle.
  void DeleteSelected();
  // Asks, and on OK removes the element; a key asked, so the keys show framed afterwards.
  void DeleteElement(int kind, const std::string& id);
  ITimeAxisPrompts& Prompts() const;
  bool Confirm(const wchar_t* text);
  // Every menu of the axis opens here: owned by `owner`, at the pointer or, from the keyboard,
  // under `anchor`.
  void OpenMenu(DuiLib::CControlUI* owner, DuiLib::CControlUI* anchor,
                const std::vector<ITimeAxisPrompts::MenuItem>& items,
                const DuiLib::TEventUI& event);

  DuiLib::COptionUI* CreateElementControl(int kind, const std::string& id);
  // Places the element by its record's times (and the zoom's pixel grid).
  void PlaceElementControl(int kind, DuiLib::COptionUI* ctrl);
  void SetElementSpan(DuiLib::COptionUI* ctrl, const timeaxis::Span& span);
  void PlaceAllElements(int kind);
  // Moves the element's control to its place in the track's time order.
  void KeepTimeOrder(int kind, DuiLib::CControlUI* ctrl);
  // Scrolls the axis so that the element, or the play head, shows.
  void ShowElementOrHead(DuiLib::CControlUI* ctrl);
  // Scrolls the axis so that the element's start shows.
  void ShowElement(DuiLib::CControlUI* ctrl);
  // Some part of the control lies in the axis's view.
  bool InView(DuiLib::CControlUI* ctrl) const;
  static std::string ElementId(const DuiLib::CControlUI* ctrl);
  timeaxis::Span ElementSpan(int kind, DuiLib::COptionUI* ctrl) const;
  std::string SelectedId(int kind) const;
  bool IsAlive(int kind, const std::string& id, DuiLib::COptionUI* ctrl) const;
  DuiLib::POINT ToScreen(DuiLib::POINT pt) const;
  DuiLib::CContainerUI* ScrollParent() const;
  int ParentScrollX() const;
  int64_t TrackWidth() const { return _trackWidth; }

  int _rulerFont = 0;
  int _duration = 0;
  int _zoom = 0;
  int _msPerTick = timeaxis::GetMsPerTick(0);
  int _zoomParentWidth = 0;  // the view's width the scale was chosen for
  int _playPos = 0;
  bool _dragPlayHead = false;
  ITimeAxisCallback* _callback = nullptr;
  std::string _ctx1;
  std::string _ctx2;
  int _ctxN = 0;
  TimeAxisModel _model;
  CTimeAxisTrackUI* _tracks[3] = {nullptr, nullptr, nullptr};
  DuiLib::CControlUI* _playLine = nullptr;
  DuiLib::CButtonUI* _playHandle = nullptr;
  DragState _drag[3];
  std::unordered_map<std::string, DuiLib::COptionUI*> _controls[3];
  ITimeAxisPrompts* _prompts = nullptr;
  int64_t _trackWidth = 1;
};
