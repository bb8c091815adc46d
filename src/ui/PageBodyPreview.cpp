// The page's preview: one file in the video control between a start and an end time, with the
// time bar, the position and volume sliders, the play option and the time labels.
#include "duilib/UIHorizontalLayout.h"
#include "duilib/UILabel.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "ui/PageBody.h"
#include "ui/UIMgr.h"
#include "ui/UnitProgress.h"
#include "ui/VlcMediaPlayer.h"
#include "ui/VlcPreviewPlayer.h"

#include <algorithm>

using namespace DuiLib;

namespace {

// These are the event ids PlayerEventProc tells apart; it drops an id outside this set.
constexpr int kPlaying = 0x104;
constexpr int kPaused = 0x105;
constexpr int kStopped = 0x106;
constexpr int kEndReached = 0x109;
constexpr int kTimeChanged = 0x10B;

// A null param matches no type, so the handlers below can pass theirs on untested.
bool IsNotifyType(void* param, const wchar_t* type) {
  const auto* msg = static_cast<const TNotifyUI*>(param);
  return msg != nullptr && msg->sType == type;
}

}  // namespace

// Controls are found by name and then asked for their interface. One that the skin lacks leaves
// its pointer unset here, which is why the methods below test their pointers before use. Run this
// once per page: a second run would add another time bar to the row.
void CPageBody::BindPreviewControls() {
  if (CControlUI* c = FindSubControl(L"hor_progress")) {
    auto* row = static_cast<CHorizontalLayoutUI*>(c->GetInterface(L"HorizontalLayout"));
    if (row != nullptr) {
      // The time bar is made in code and subscribed before it joins the row. From then on it is
      // part of the control tree, and the page keeps a plain pointer to it.
      _unitProgress = new CUnitProgress();
      _unitProgress->OnNotify += MakeDelegate(this, &CPageBody::OnUnitProgressNotify);
      row->Add(_unitProgress);
    }
  }
  if (CControlUI* c = FindSubControl(L"slider_progress")) {
    _sliderProgress = static_cast<CSliderUI*>(c->GetInterface(L"Slider"));
    if (_sliderProgress)
      _sliderProgress->OnNotify += MakeDelegate(this, &CPageBody::OnProgressNotify);
  }
  if (CControlUI* c = FindSubControl(L"mediaplayer_play_video")) {
    _player = static_cast<VlcMediaPlayer*>(c->GetInterface(L"VlcMediaPlayerCtrl"));
    if (_player != nullptr) {
      // PlayerEventProc and ClipElementProc are static, so the page travels as the user pointer
      // and must outlive the player's use of it.
      _player->_eventCallback = &CPageBody::PlayerEventProc;
      _player->_eventUser = this;
      _player->_clipChangedCallback = &CPageBody::ClipElementProc;
      _player->_clipChangedUser = this;
      // A player handed in earlier through SetPreviewPlayer is kept; the control's own is only the
      // fallback.
      if (!_preview) _preview = std::make_unique<VlcPreviewPlayer>(_player);
      if (std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd()) {
        // The local copy lets the hook capture the control alone and not the page. The control is
        // also the key the hook is registered under.
        VlcMediaPlayer* player = _player;
        main->AddMessageHook(player, [player](HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
          player->OnParentWndMsg(hwnd, msg, w, l);
        });
      }
    }
  }
  if (CControlUI* c = FindSubControl(L"lbl_play_time")) {
    _lblPlayTime = static_cast<CLabelUI*>(c->GetInterface(L"Label"));
  }
  if (CControlUI* c = FindSubControl(L"lbl_duration_time")) {
    _lblDurationTime = static_cast<CLabelUI*>(c->GetInterface(L"Label"));
  }
  if (CControlUI* c = FindSubControl(L"opt_play_video")) {
    _optPlayVideo = static_cast<COptionUI*>(c->GetInterface(L"Option"));
    if (_optPlayVideo) _optPlayVideo->OnNotify += MakeDelegate(this, &CPageBody::OnPlayVideoNotify);
  }
  if (CControlUI* c = FindSubControl(L"slider_vol")) {
    _sliderVol = static_cast<CSliderUI*>(c->GetInterface(L"Slider"));
    if (_sliderVol) _sliderVol->OnNotify += MakeDelegate(this, &CPageBody::OnVolumeNotify);
  }
}

// The page takes ownership, and a player set before is destroyed here. Null is allowed: the
// preview methods then do nothing with the player.
void CPageBody::SetPreviewPlayer(std::unique_ptr<IPagePreviewPlayer> player) {
  _preview = std::move(player);
}

void CPageBody::TimeBarSetPlayTime(int64_t ms) {
  if (_unitProgress != nullptr) _unitProgress->SetPlayTime(ms);
}

// Makes the whole of a file the bar's range, with the play marker at 0. OnTaskResult calls it once
// a file's duration is known.
void CPageBody::TimeBarReset(int64_t totalMs) {
  if (_unitProgress == nullptr) return;
  _unitProgress->SetTotalTime(totalMs);
  _unitProgress->SetEndTime(totalMs);
  _unitProgress->ResetStart();
  _unitProgress->SetPlayTime(0);
}

int64_t CPageBody::TimeBarPlayTime() const {
  return _unitProgress != nullptr ? _unitProgress->RatioToTime(_unitProgress->_playRatio) : 0;
}

// A still picture has no time to move to, so a seek on one is dropped.
void CPageBody::SeekPreview(int64_t ms) {
  if (_preview && _preview->GetPreviewKind() != PreviewKind::kStillPicture) _preview->SetTime(ms);
}

// Brings the time bar, the labels and the slider to one position. The slider is left alone while
// the user drags its thumb, or the running play would pull it away. It counts in percent: 30000 ms
// of 120000 gives 25. The length test also keeps the division from a zero length.
void CPageBody::ShowPreviewTime(int64_t position) {
  const int64_t length = GetPlayDuration();
  TimeBarSetPlayTime(position);
  UpdatePlayTime(position, static_cast<int>(length));
  if (_sliderProgress != nullptr && !_sliderProgress->IsDragThumb() && length > 0) {
    _sliderProgress->SetValue(static_cast<int>(position * 100 / length));
    // The value the bar shows is the one a click compares with: a click at the place an earlier
    // click chose, after the play moved the bar on, is a new place.
    _progressValue = _sliderProgress->GetValue();
  }
}

void CPageBody::PlayerEventProc(int eventId, void* user) {
  auto* page = static_cast<CPageBody*>(user);
  if (page == nullptr) return;
  switch (eventId) {
    case kPlaying:
      page->OnPlayerPlaying();
      break;
    case kPaused:
      page->OnPlayerPaused();
      break;
    case kStopped:
      page->OnPlayerStopped();
      break;
    case kEndReached:
      page->OnPlayerEndReached();
      break;
    case kTimeChanged:
      page->OnPlayerTimeChanged();
      break;
    default:
      break;
  }
}

void CPageBody::ClipElementProc(void* user) {
  if (auto* page = static_cast<CPageBody*>(user)) page->OnPlayerNotify(nullptr);
}

void CPageBody::ClosePreview() {
  if (_preview) _preview->Close();
}

void CPageBody::OnPlayerNotify(void*) {}

// A null record leaves the page as it is. Without a player the labels and sliders are still reset.
// _previewRecord is what OnPlayerEndReached later compares with the first file of the list.
void CPageBody::OpenPreview(const ToolFileInfoPtr& record) {
  if (!record) return;
  if (_preview) {
    _previewRecord = record;
    const int64_t end = GetPlayEndTime();
    _preview->Open(record->filePath, record->width, record->height, record->realWidth,
                   record->realHeight, GetPlayStartTime(), end);
    _preview->SetEnd(end);
    // The preview stands paused on its start, showing its first picture.
    _preview->Cue();
  }
  UpdatePlayTime(0, -1);
  // The second false asks for no selectchanged notice, which would come back through
  // OnPlayVideoNotify as a call to PlayPreview.
  if (_optPlayVideo) _optPlayVideo->Selected(false, false);
  // _volume takes the new value before the slider does, so a valuechanged notice for 100 finds no
  // change in OnVolumeChanged. The progress slider below is reset in the same order.
  _volume = 100;
  if (_sliderVol) {
    _sliderVol->SetValue(100);
    _sliderVol->SetToolTip(L"100");
  }
  _progressValue = 0;
  if (_sliderProgress) _sliderProgress->SetValue(0);
  TimeBarSetPlayTime(0);
}

// The play option follows the player's own event, so it is right even when the play was not
// started by a click on it. The volume shown is the one the player reports.
void CPageBody::OnPlayerPlaying() {
  if (!_preview) return;
  if (_optPlayVideo) _optPlayVideo->Selected(true, false);
  if (_sliderVol) {
    const int volume = _preview->GetVolume();
    _sliderVol->SetValue(volume);
    _sliderVol->SetToolTip(std::to_wstring(volume).c_str());
  }
}

void CPageBody::OnPlayerTimeChanged() {
  if (!_preview) return;
  const int64_t end = GetPlayEndTime();
  // The range may have changed since the preview opened (its length was not known then): the
  // player ends the play there, as at its own end.
  _preview->SetEnd(end);
  // A report slightly past the end is held at the end: with an end of 60000, a time of 60120 shows
  // as 60000 and the slider stands at 100.
  ShowPreviewTime(std::min(_preview->GetTime(), end));
}

void CPageBody::OnPlayerEndReached() {
  if (!_preview) return;
  // Records are compared as pointers, so a file listed anew counts as another one even with the
  // same path. With an empty list the page just shows the player's position.
  const ToolFileInfoPtr first = GetFirstFileRecord();
  // The preview's range is the first file's: another file's end opens that one.
  if (first && first != _previewRecord) {
    OpenPreview(first);
    return;
  }
  // The player stands paused at its start, showing its first picture: the page shows the same.
  if (_optPlayVideo) _optPlayVideo->Selected(false, false);
  // A negative time from the player is shown as 0.
  ShowPreviewTime(std::max<int64_t>(_preview->GetTime(), 0));
}

void CPageBody::OnPlayerPaused() {
  if (!_preview) return;
  if (_optPlayVideo) _optPlayVideo->Selected(false, false);
}

void CPageBody::OnPlayerStopped() {
  if (!_preview) return;
  if (_optPlayVideo) _optPlayVideo->Selected(false, false);
}

// Does nothing when the player is already in the wanted state, so a repeated request neither
// restarts nor pauses it twice. The answer is true in every case.
bool CPageBody::PlayPreview(bool play) {
  if (!_preview) return true;
  if (play) {
    if (_preview->IsPlaying()) return true;
    // With an end of 60000, a play asked at 59500 starts over, while one asked at 59000 goes on
    // from there. In a range shorter than a second the limit is negative, so a play from 0 or
    // later starts over too.
    const int64_t end = GetPlayEndTime();
    // A play asked in the last second of the range starts over from its start.
    if (_preview->GetTime() > end - 1000) _preview->SetTime(GetPlayStartTime());
    // The end is given again before each start, because the list's first file or its duration may
    // have changed since the preview opened.
    _preview->SetEnd(end);
    _preview->Play();
  } else if (_preview->IsPlaying()) {
    _preview->Pause();
  }
  return true;
}

bool CPageBody::OnPlayVideoNotify(void* param) {
  if (IsNotifyType(param, L"selectchanged")) OnPlayVideoSelectChanged();
  return true;
}

bool CPageBody::OnVolumeNotify(void* param) {
  if (IsNotifyType(param, L"valuechanged")) OnVolumeChanged();
  return true;
}

bool CPageBody::OnProgressNotify(void* param) {
  if (IsNotifyType(param, L"valuechanged")) OnProgressChanged();
  return true;
}

// Sorts the time bar's notices by name. Only a moved play marker has an effect here; the start and
// end handlers just return true.
bool CPageBody::OnUnitProgressNotify(void* param) {
  if (IsNotifyType(param, L"my_change_play_progress")) {
    OnPlayMarkerMoved();
  } else if (IsNotifyType(param, L"my_change_start_progress")) {
    OnStartMarkerMoved();
  } else if (IsNotifyType(param, L"my_change_end_progress")) {
    OnEndMarkerMoved();
  }
  return true;
}

// Seeks to where the user put the marker. The -1 lets UpdatePlayTime find the length itself. The
// slider is not touched here and catches up at the next ShowPreviewTime.
bool CPageBody::OnPlayMarkerMoved() {
  if (!_preview || _unitProgress == nullptr) return true;
  const int64_t position = TimeBarPlayTime();
  SeekPreview(position);
  UpdatePlayTime(position, -1);
  return true;
}

bool CPageBody::OnStartMarkerMoved() { return true; }

bool CPageBody::OnEndMarkerMoved() { return true; }

bool CPageBody::OnPlayVideoSelectChanged() {
  if (_optPlayVideo && _preview) PlayPreview(_optPlayVideo->IsSelected());
  return true;
}

// The tooltip is rewritten on each notice, but the player is called only when the value differs
// from _volume.
bool CPageBody::OnVolumeChanged() {
  if (_sliderVol == nullptr) return true;
  const int value = _sliderVol->GetValue();
  _sliderVol->SetToolTip(std::to_wstring(value).c_str());
  if (value != _volume) {
    _volume = value;
    if (_preview) _preview->SetVolume(value);
  }
  return true;
}

bool CPageBody::OnProgressChanged() {
  if (!_preview || _sliderProgress == nullptr) return true;
  const int value = _sliderProgress->GetValue();
  // ShowPreviewTime stores the value it gave the slider, so a notice carrying that same value does
  // not turn the play's own progress into a seek.
  if (value == _progressValue) return true;
  _progressValue = value;
  const int64_t length = GetPlayDuration();
  // Percent back to time: 25 of a 120000 ms length gives 30000. The cast comes before the
  // multiplication, so the product is 64 bits wide.
  const int64_t position = static_cast<int64_t>(value) * length / 100;
  UpdatePlayTime(position, static_cast<int>(length));
  SeekPreview(position);
  return true;
}

// The preview's range runs from 0 to the duration of the first listed file; opening, playing and
// the end check take their limits from here.
int64_t CPageBody::GetPlayStartTime() { return 0; }

int64_t CPageBody::GetPlayEndTime() { return GetPlayDuration(); }

// An empty list gives 1, not 0. A listed file whose duration is not known yet can still give 0, so
// callers that divide must test the result.
int64_t CPageBody::GetPlayDuration() {
  const ToolFileInfoPtr first = GetFirstFileRecord();
  return first ? first->duration : 1;
}

// A length of 0 or less means the caller has none: the first file's duration is tried next, then
// the player's own length, then 0. Thus (5000, -1) with a 65000 ms file shows "00:05" and "01:05".
// Without the play label neither text is written.
void CPageBody::UpdatePlayTime(int64_t positionMs, int lengthMs) {
  if (_lblPlayTime == nullptr) return;
  _lblPlayTime->SetText(PlayTimeText(positionMs).c_str());
  if (_lblDurationTime == nullptr) return;
  int64_t length = lengthMs;
  if (length <= 0) length = GetPlayDuration();
  if (length <= 0) length = _preview ? std::max<int64_t>(_preview->GetLength(), 0) : 0;
  _lblDurationTime->SetText(PlayTimeText(length).c_str());
}
