// The page's side of the time axis: its callbacks, the subtitle list, the clear buttons, zoom,
// clips made through the text-to-speech pop-up or from audio files, and the choice of the video.
#include <algorithm>
#include <map>
#include <utility>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "dubbing/IDubbingPageHost.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIEdit.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "media/QvMediaPlayer.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;

namespace {

// One row of the subtitle list. The code looks up edit_subtitle, btn_delete and lbl_subtitle_no in
// it by name and skips a control it does not find, so a renamed one goes dead without an error.
const wchar_t kItemSkin[] = L"MainWnd\\body\\PageVideoDubbing\\list_item_subtitle.xml";

TNotifyUI* PageVideoDubbingAxisAsNotify(void* param) { return static_cast<TNotifyUI*>(param); }
// False for a null param as well, so a handler that has passed this test may use the notification
// without checking it again.
bool IsClick(void* param) {
  return PageVideoDubbingAxisAsNotify(param) &&
         PageVideoDubbingAxisAsNotify(param)->sType == DUI_MSGTYPE_CLICK;
}

// Searches below root only. The rows all carry the same control names, so a search over the whole
// page could not tell one row's edit from another's. A control without a manager gives null.
CControlUI* FindIn(CControlUI* root, const wchar_t* name) {
  if (!root || !root->GetManager()) return nullptr;
  return root->GetManager()->FindSubControlByName(root, name);
}

}  // namespace

// The axis leads here: its position is carried to the progress slider, the time label and the
// preview picture.
int CPageVideoDubbing::OnPlayPosChanged(std::string&, std::string&, int) {
  if (!_timeAxis) return 0;
  const int64_t p = _timeAxis->GetPlayPos();
  const int64_t duration = Video() ? Video()->duration : 0;
  // Guards the division, since the duration is 0 without a video. The slider takes percent:
  // position 30000 of 120000 sets 25. The product is formed in 64 bits, so a long video does not
  // overflow it.
  if (duration > 0)
    if (auto* progress = Find<CSliderUI>(L"slider_progress"))
      progress->SetValue(static_cast<int>(p * 100 / duration));
  UpdatePlayTime(p, static_cast<int>(duration));
  SeekPreview(p);
  return 0;
}

int CPageVideoDubbing::OnPlayPauseKey(std::string&, std::string&, int) {
  // As a press of 播放/暂停 itself: the one way into the preview, and the button shows what the
  // key did.
  if (_optPlayVideo) _optPlayVideo->Activate();
  return 0;
}

// Gives a new subtitle its row in the list; other kinds have none. The row, its edit and its
// delete button each keep the element's id as user data, because the handlers learn from the
// sender alone which subtitle is meant.
int CPageVideoDubbing::OnElementAdded(int kind, const std::string& id, std::string&, std::string&,
                                      int) {
  if (kind != kSubtitleElement || !_timeAxis) return 0;
  auto subtitle = _timeAxis->GetSubtitleElement(id);
  auto* list = Find<CContainerUI>(L"list_subtitle");
  if (!subtitle || !list) return 0;
  CDialogBuilder builder;
  CControlUI* item =
      builder.Create(kItemSkin, nullptr, CustomCtrlBuildCallback::Instance(), m_pManager);
  if (!item) return 0;
  item->SetUserData(Utf8ToWide(id).c_str());
  list->Add(item);
  if (auto* edit = FindIn(item, L"edit_subtitle")) {
    edit->SetUserData(Utf8ToWide(id).c_str());
    // The text goes in before the handler is attached, so a change notice raised by this first
    // filling is not taken for an edit by the user.
    edit->SetText(subtitle->_text.c_str());
    edit->OnNotify += MakeDelegate(this, &CPageVideoDubbing::OnSubtitleItemTextChanged);
  }
  if (auto* del = FindIn(item, L"btn_delete")) {
    del->SetUserData(Utf8ToWide(id).c_str());
    del->OnNotify += MakeDelegate(this, &CPageVideoDubbing::OnDeleteSubtitleItem);
  }
  // A sort walks the whole list, so it is left out while many subtitles are being laid. Whoever
  // sets the flag has to sort once at the end, or the rows stay unnumbered and in the order they
  // arrived.
  if (!_layingSubtitles) SortSubtitleList();
  return 0;
}

// Compares the id each row got in OnElementAdded. The result is null when the subtitle has no row,
// and the callers test for that.
CControlUI* CPageVideoDubbing::FindSubtitleItem(const std::string& id) const {
  auto* list = Find<CContainerUI>(L"list_subtitle");
  if (!list) return nullptr;
  const std::wstring wid = Utf8ToWide(id);
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetItemAt(i)->GetUserData() == wid) return list->GetItemAt(i);
  return nullptr;
}

// Unbinds the subtitle panel from its element. The id is emptied as well as the panel hidden,
// because SetSubtitleText and OnElementRemoved decide by that id whether the panel belongs to a
// subtitle.
void CPageVideoDubbing::ReleaseSubtitlePanel() {
  auto* tab = Find<CTabLayoutUI>(L"tab_material");
  // The page is switched only while tab 2 is the current one, so a user working on another tab is
  // not moved away from it.
  if (tab && tab->GetCurSel() == 2)
    if (auto* opt = Find<COptionUI>(L"opt_output")) opt->Selected(true, true);
  if (auto* panel = Find<CControlUI>(L"ver_set_subtitle_text")) {
    panel->SetVisible(false);
    panel->SetUserData(L"");
  }
}

// The volume row and ctrl_vol_space take turns: when one is hidden the other is shown. Code that
// changes one has to change the other too.
void CPageVideoDubbing::ReleaseVolumePanel() {
  if (auto* volume = Find<CControlUI>(L"hor_sel_audio_volume")) {
    volume->SetVisible(false);
    volume->SetUserData(L"");
  }
  if (auto* space = Find<CControlUI>(L"ctrl_vol_space")) space->SetVisible(true);
}

// Lets go of what the page holds for one element: a clip's player, the panel bound to it, or a
// subtitle's row. A muffling element has none of these, so nothing is done for it.
int CPageVideoDubbing::OnElementRemoved(int kind, const std::string& id, std::string&, std::string&,
                                        int) {
  if (kind == kAudioElement) {
    auto it = _clipPlayers.find(id);
    if (it != _clipPlayers.end()) {
      // Stopped before the map entry goes, so the sound ends with the clip. An entry may hold a
      // null player.
      if (it->second) it->second->Stop();
      _clipPlayers.erase(it);
    }
    // A panel bound to a clip that is gone would change nothing the user can see.
    auto* volume = Find<CControlUI>(L"hor_sel_audio_volume");
    if (volume && volume->GetUserData() == Utf8ToWide(id)) ReleaseVolumePanel();
  } else if (kind == kSubtitleElement) {
    auto* panel = Find<CControlUI>(L"ver_set_subtitle_text");
    if (panel && panel->GetUserData() == Utf8ToWide(id)) ReleaseSubtitlePanel();
    if (CControlUI* item = FindSubtitleItem(id)) {
      if (auto* list = Find<CContainerUI>(L"list_subtitle")) list->Remove(item);
    }
  }
  return 0;
}

// No element of the kind is left, so the panel is released without comparing its id. Clearing the
// muffling elements needs no step here.
int CPageVideoDubbing::OnElementsCleared(int kind, std::string&, std::string&, int) {
  if (kind == kAudioElement) {
    for (auto& [id, player] : _clipPlayers)
      if (player) player->Stop();
    _clipPlayers.clear();
    ReleaseVolumePanel();
  } else if (kind == kSubtitleElement) {
    if (auto* list = Find<CContainerUI>(L"list_subtitle")) list->RemoveAll();
    ReleaseSubtitlePanel();
  }
  return 0;
}

// Shows the panel that fits the selected element and hides the other one. Selecting a clip opens
// the volume row, a subtitle opens the text panel, and a muffling element closes both because it
// has no panel of its own.
int CPageVideoDubbing::OnElementSelectChanged(int kind, const std::string& id, bool selected,
                                              std::string&, std::string&, int) {
  auto* volume = Find<CControlUI>(L"hor_sel_audio_volume");
  auto* panel = Find<CControlUI>(L"ver_set_subtitle_text");
  auto* space = Find<CControlUI>(L"ctrl_vol_space");
  const auto hide = [](CControlUI* c) {
    if (c) {
      c->SetVisible(false);
      c->SetUserData(L"");
    }
  };
  const auto showSpace = [space](bool show) {
    if (space) space->SetVisible(show);
  };
  // After a command of an element's own menu the axis reports the state the element had, even
  // when the command removed it: a panel bound to an element that is gone edits nothing.
  if (selected && !ElementExists(kind, id)) return 0;
  if (kind == kAudioElement) {
    if (selected) {
      if (volume) {
        volume->SetVisible(true);
        volume->SetUserData(Utf8ToWide(id).c_str());
      }
      auto clip = _timeAxis ? _timeAxis->GetAudioElement(id) : nullptr;
      const int v = clip ? clip->_volume : 100;
      if (auto* edit = Find<CEditUI>(L"edit_sel_audio_vol"))
        edit->SetText(std::to_wstring(v).c_str());
      if (auto* slider = Find<CSliderUI>(L"slider_sel_audio_vol")) slider->SetValue(v);
      hide(panel);
      showSpace(false);
    } else {
      // The id is not compared on a deselection: the row closes whichever clip it shows.
      hide(volume);
      showSpace(true);
    }
  } else if (kind == kMufflingElement) {
    if (selected) {
      hide(panel);
      hide(volume);
      showSpace(true);
    }
  } else if (kind == kSubtitleElement) {
    if (selected) {
      if (auto* opt = Find<COptionUI>(L"opt_text")) opt->Selected(true, true);
      if (panel) {
        panel->SetVisible(true);
        panel->SetUserData(Utf8ToWide(id).c_str());
      }
      auto subtitle = _timeAxis ? _timeAxis->GetSubtitleElement(id) : nullptr;
      if (subtitle)
        if (auto* edit = Find<CEditUI>(L"edit_subtitle")) edit->SetText(subtitle->_text.c_str());
      hide(volume);
      showSpace(true);
    } else {
      hide(panel);
    }
  }
  return 0;
}

// Any kind other than audio and muffling is looked up as a subtitle, so a new kind needs a case of
// its own.
bool CPageVideoDubbing::ElementExists(int kind, const std::string& id) const {
  if (!_timeAxis) return false;
  switch (kind) {
    case kAudioElement:
      return _timeAxis->GetAudioElement(id) != nullptr;
    case kMufflingElement:
      return _timeAxis->GetMufflingElement(id) != nullptr;
    default:
      return _timeAxis->GetSubtitleElement(id) != nullptr;
  }
}

int CPageVideoDubbing::OnElementChanged(int kind, const std::string&, std::string&, std::string&,
                                        int) {
  // A change may have moved the subtitle's start, which decides its row and its number.
  if (kind == kSubtitleElement) SortSubtitleList();
  return 0;
}

// Brings the slider in line when the axis itself changed the zoom. If this sets off
// OnTimeAxisScaleChanged, the values there are already equal and nothing is sent back.
int CPageVideoDubbing::OnZoomChanged(std::string&, std::string&, int) {
  if (_timeAxis)
    if (auto* slider = Find<CSliderUI>(L"slider_timeaxis_scale"))
      slider->SetValue(_timeAxis->GetZoom());
  return 0;
}

int CPageVideoDubbing::OnElementEdit(int kind, const std::string& id, std::string&, std::string&,
                                     int) {
  if (kind != kAudioElement || !_timeAxis) return 0;
  auto clip = _timeAxis->GetAudioElement(id);
  if (!clip) return 0;
  // A clip with source 1 reopens the text-to-speech window with the JSON stored in it; for any
  // other source the user picks a new audio file. The id goes along in both cases, so it is this
  // clip that is edited.
  if (clip->_source == 1) {
    EditTextClip(id);
  } else {
    ChooseClipAudioFile(id);
  }
  return 0;
}

bool CPageVideoDubbing::OnNarrowTimeAxis(void* param) {
  auto* slider = Find<CSliderUI>(L"slider_timeaxis_scale");
  if (!IsClick(param) || !slider || !_timeAxis) return true;
  const int value = slider->GetValue() - 1;
  // At the end of the range the press is ignored: with a minimum of 1, a press at 1 gives 0 and
  // neither slider nor axis changes.
  if (value >= slider->GetMinValue()) {
    slider->SetValue(value);
    _timeAxis->SetZoom(value, false);
  }
  return true;
}

bool CPageVideoDubbing::OnEnlargeTimeAxis(void* param) {
  auto* slider = Find<CSliderUI>(L"slider_timeaxis_scale");
  if (!IsClick(param) || !slider || !_timeAxis) return true;
  const int value = slider->GetValue() + 1;
  if (value <= slider->GetMaxValue()) {
    slider->SetValue(value);
    _timeAxis->SetZoom(value, false);
  }
  return true;
}

// Handles a move of the slider. Comparing with the axis's own zoom breaks the circle between this
// handler and OnZoomChanged.
bool CPageVideoDubbing::OnTimeAxisScaleChanged(void* param) {
  TNotifyUI* msg = PageVideoDubbingAxisAsNotify(param);
  if (!msg || msg->sType != DUI_MSGTYPE_VALUECHANGED || !_timeAxis) return true;
  auto* slider = dynamic_cast<CSliderUI*>(msg->pSender);
  if (slider && slider->GetValue() != _timeAxis->GetZoom())
    _timeAxis->SetZoom(slider->GetValue(), false);
  return true;
}

// Only the answer 0 clears. The players and the volume row are not touched here; OnElementsCleared
// releases them.
bool CPageVideoDubbing::OnClearAudio(void* param) {
  if (IsClick(param) && _timeAxis &&
      _host->ShowMsgBox(L"提示", L"确定要清空所有音频吗？清空后将无法恢复", 2, true) == 0)
    _timeAxis->ClearAudioElements();
  return true;
}

bool CPageVideoDubbing::OnClearSubtitle(void* param) {
  if (IsClick(param) && _timeAxis &&
      _host->ShowMsgBox(L"提示", L"确定要清空所有字幕吗？清空后将无法恢复", 2, true) == 0)
    _timeAxis->ClearSubtitleElements();
  return true;
}

bool CPageVideoDubbing::OnClearMuffling(void* param) {
  if (IsClick(param) && _timeAxis &&
      _host->ShowMsgBox(L"提示", L"确定要清空所有消声吗？清空后将无法恢复", 2, true) == 0)
    _timeAxis->ClearMufflingElements();
  return true;
}

// Removes the element from the axis, not the row from the list: the row goes in OnElementRemoved,
// the same way as for a removal made on the axis.
bool CPageVideoDubbing::OnDeleteSubtitleItem(void* param) {
  if (IsClick(param) && _timeAxis)
    _timeAxis->RemoveSubtitleElement(
        WideToUtf8(PageVideoDubbingAxisAsNotify(param)->pSender->GetUserData()));
  return true;
}

bool CPageVideoDubbing::OnSubtitleItemTextChanged(void* param) {
  TNotifyUI* msg = PageVideoDubbingAxisAsNotify(param);
  if (!msg || msg->sType != DUI_MSGTYPE_TEXTCHANGED || !msg->pSender) return true;
  // Source 2 says that the text was typed in the list, so the row being edited is not written to
  // again.
  SetSubtitleText(WideToUtf8(msg->pSender->GetUserData()), msg->pSender->GetText(), 2);
  return true;
}

// Puts the rows in order of start time and numbers them from 1. Starts of 5000, 1000 and 1000 make
// the second row number 1, the third number 2 and the first number 3.
void CPageVideoDubbing::SortSubtitleList() {
  auto* list = Find<CContainerUI>(L"list_subtitle");
  if (!list || !_timeAxis) return;
  // A multimap, because two subtitles may start at the same time and a map would drop one. Equal
  // starts keep their present order. The rows are collected before any is moved, since moving them
  // inside the index loop could skip some.
  std::multimap<int, CControlUI*> byBegin;
  for (int i = 0; i < list->GetCount(); ++i) {
    CControlUI* item = list->GetItemAt(i);
    if (auto subtitle = _timeAxis->GetSubtitleElement(WideToUtf8(item->GetUserData())))
      byBegin.emplace(subtitle->_begin, item);
  }
  int i = 0;
  for (const auto& [begin, item] : byBegin) {
    if (auto* number = FindIn(item, L"lbl_subtitle_no"))
      number->SetText(std::to_wstring(i + 1).c_str());
    // Going upwards from 0 matters: the places below i are final, and a move to i leaves them
    // alone.
    list->SetItemIndex(item, i);
    ++i;
  }
}

// Keeps the panel, the list row and the axis at one text. Source 1 means the panel was edited and
// the row follows; with any other source the panel follows. The side the user types in is not
// written to.
void CPageVideoDubbing::SetSubtitleText(const std::string& id, const std::wstring& text,
                                        int source) {
  auto* panel = Find<CControlUI>(L"ver_set_subtitle_text");
  if (source == 1) {
    if (CControlUI* item = FindSubtitleItem(id))
      if (auto* edit = FindIn(item, L"edit_subtitle")) edit->SetText(text.c_str());
  } else if (panel && panel->GetUserData() == Utf8ToWide(id)) {
    // Only the panel that shows this very subtitle follows: another one's text under its id
    // would overwrite that subtitle with the next keystroke.
    if (auto* edit = FindIn(panel, L"edit_subtitle")) edit->SetText(text.c_str());
  }
  if (!_timeAxis) return;
  _timeAxis->SetSubtitleText(id, text);
}

// An empty id makes a new clip, otherwise the named one is edited. False means that there is no
// axis or the window did not open; closing the window without a usable result still returns true.
bool CPageVideoDubbing::EditTextClip(const std::string& id) {
  if (!_timeAxis) return false;
  auto clip = id.empty() ? nullptr : _timeAxis->GetAudioElement(id);
  std::string json = clip ? clip->_clipJson : std::string();
  const std::string before = json;
  _host->ReportEvent("add_dub");
  if (!_host->ShowTextToAudioWnd(json)) {
    ShowTip(L"配音窗口暂时无法打开");
    return false;
  }
  // Unchanged JSON means there is nothing to update. A new clip has no earlier state to compare,
  // so an empty result is caught by the parse or by the field check below.
  if (clip && json == before) return true;
  Json::Value value;
  if (!ParseJson(json, value)) return true;
  const std::string text = JsonGetString(value, "formattext", "");
  const int64_t duration = JsonGetInt64(value, "duration", 0);
  const std::wstring audio = Utf8ToWide(JsonGetString(value, "audiopath", ""));
  // A clip needs its text, a length of at least 1 and an audio file; without one of them the axis
  // is left as it was.
  if (text.empty() || duration < 1 || audio.empty()) return true;
  const int channels = JsonGetInt(value, "channels", 0);
  const std::string sentences = JsonGetString(value, "sentencestext", "");
  const int p = _timeAxis->GetPlayPos();
  // Added in 64 bits and then capped, as the axis takes an int: 60000 plus 5000 ends at 65000,
  // while a sum above 2147483647 ends at exactly that value.
  const int end = static_cast<int>(std::min<int64_t>(int64_t{p} + duration, INT32_MAX));
  // The two calls take json and sentences in opposite places: the update has sentences second and
  // json last, the addition the reverse. Both are strings, so the compiler does not notice a
  // mix-up.
  if (clip) {
    _timeAxis->UpdateAudioElement(audio, sentences, id, Utf8ToWide(text), p, end, 1, channels,
                                  json);
  } else {
    _timeAxis->AddAudioElement(audio, json, Utf8ToWide(text), p, end, 1, channels, sentences);
  }
  _host->ReportEvent("use_dub");
  return true;
}

// Only starts the reading of the chosen file; the axis is not changed here. A cancelled choice
// also returns true.
bool CPageVideoDubbing::ChooseClipAudioFile(const std::string& id) {
  if (!_timeAxis) return false;
  const std::wstring path = ChooseOneFile(L"音频文件(" + GetAudioFilter() + L")", GetAudioFilter());
  if (!path.empty()) StartMediaInfo(path, 1, id);
  return true;
}

bool CPageVideoDubbing::OnSelectFile(void* param) {
  if (!IsClick(param)) return true;
  _host->ReportEvent("voice_add");
  const std::wstring path = ChooseOneFile(L"视频文件(" + GetVideoFilter() + L")", GetVideoFilter());
  if (path.empty()) return true;
  // The success event depends on the load, not on the choice of a file.
  if (TryLoadVideoFile(path)) _host->ReportEvent("select_vioce_success");
  return true;
}

// Takes the first video among the given files and ignores the rest. The extensions come from the
// file dialog's filter, so both ways accept the same types: "*.mp4;*avi" becomes ".mp4" and
// ".avi".
bool CPageVideoDubbing::AddFiles(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> extensions;
  const std::wstring pattern = GetVideoFilter();
  for (size_t start = 0; start <= pattern.size();) {
    size_t end = pattern.find(L';', start);
    // The last piece has no semicolon after it and runs to the end. That moves start past the size
    // and ends the loop; empty pieces are skipped below.
    if (end == std::wstring::npos) end = pattern.size();
    std::wstring piece = pattern.substr(start, end - start);
    if (!piece.empty() && piece[0] == L'*') piece.erase(0, 1);
    // "*avi" in the pattern means the extension, not any name ending in those letters.
    if (!piece.empty() && piece[0] != L'.') piece.insert(0, 1, L'.');
    if (!piece.empty()) extensions.push_back(piece);
    start = end + 1;
  }
  std::vector<std::wstring> kept = paths;
  FilterFilesByExtension(kept, extensions);
  if (!kept.empty()) TryLoadVideoFile(kept.front());
  return true;
}
