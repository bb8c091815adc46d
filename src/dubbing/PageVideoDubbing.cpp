/*
 * Builds the dubbing page from its skin, wires the controls to their handlers and takes a chosen
 * video from its path to an editable preview. TryLoadVideoFile asks for the media info as a task;
 * the answer arrives later in OnTaskResult, OnVideoInfo checks it and fills the record, and
 * AddFileItem opens the preview and sets the time axis to the video's length. The flag inside the
 * request, 1 for a clip's audio and 2 for the video, ties each answer to its question. Sliders and
 * edit boxes work in pairs, each handler bringing the partner control up to date.
 */
#include "dubbing/PageVideoDubbing.h"

#include <vlc/vlc.h>

#include "Task/FFMpegFuncMsg.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "dubbing/DubbingEditRules.h"
#include "dubbing/DubbingPageHost.h"
#include "dubbing/IDubbingPageHost.h"
#include "dubbing/PreviewPlayerPrep.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UIButton.h"
#include "duilib/UICombo.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "media/MediaLibraryStart.h"
#include "media/QvMediaPlayer.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;

namespace {

const wchar_t kSkin[] = L"MainWnd\\body\\PageVideoDubbing\\PageVideoDubbing.xml";

TNotifyUI* AsNotify(void* param) { return static_cast<TNotifyUI*>(param); }

// False for a null message too, so a handler that has passed this test may dereference the
// notification.
bool IsType(void* param, const wchar_t* type) {
  TNotifyUI* msg = AsNotify(param);
  return msg && msg->sType == type;
}

}  // namespace

// The host is borrowed: the page keeps a plain pointer and does not delete it, so it must outlive
// the page.
CPageVideoDubbing::CPageVideoDubbing(IDubbingPageHost* host)
    : _host(host ? host : &DubbingPageHost::Instance()) {
  SetPageKind(kPageKind);
}

// ClosePreview is virtual, but from a destructor this class's version runs, not a derived one.
CPageVideoDubbing::~CPageVideoDubbing() {
  // The players hold libvlc and media-library objects that must not outlive the page.
  ClosePreview();
}

// A name the skin lacks is skipped without a word, so renaming a control there silently cuts off
// its handler. Find needs the page's manager, so this works only once the page is attached to one.
void CPageVideoDubbing::Bind(const wchar_t* name, bool (CPageVideoDubbing::*handler)(void*)) {
  if (CControlUI* c = Find<CControlUI>(name)) c->OnNotify += MakeDelegate(this, handler);
}

void CPageVideoDubbing::Init() {
  // A page with children is already built; a second pass would add another skin and bind the
  // handlers twice.
  if (GetCount() > 0) return;
  // Its speech, music and durations go through the media-file library: bound now, off the
  // window's thread, rather than at the first clip's play.
  StartDeferredMediaPlayerInit();
  CDialogBuilder builder;
  CControlUI* root =
      builder.Create(kSkin, nullptr, CustomCtrlBuildCallback::Instance(), m_pManager);
  // A root that is not a container gives null here, just like a skin that failed to build.
  auto* container = root ? static_cast<CContainerUI*>(root->GetInterface(L"Container")) : nullptr;
  if (!container) {
    LOG_ERROR(L"the dubbing page's skin did not build: %ls", builder.GetLastErrorMessage().c_str());
    // The root was not added to the page, so nothing else would free it; after a failed build it
    // is null and the delete does nothing.
    delete root;
    return;
  }
  // The skin must hang below the page before BindControls, because Find searches by name from this
  // page downwards.
  Add(container);
  CPageBody::Init();
  BindControls();
  // The axis is made in code rather than in the skin. Its owner and prompts are set before it
  // joins the layout, which then owns it; _timeAxis is just a way to reach it.
  if (auto* hor = Find<CHorizontalLayoutUI>(L"hor_timeaxis")) {
    _timeAxis = new CTimeAxisUI;
    _timeAxis->SetCallback(this, "", "", 0);
    _timeAxis->SetFixedWidth(10);
    // Prompts handed over before Init were kept for this moment; without any, the axis uses its
    // own.
    if (_prompts) _timeAxis->SetPrompts(_prompts);
    hor->Add(_timeAxis);
  }
  ApplySubtitleFont();
}

// Works before and after Init: the pointer is remembered for an axis still to be built and passed
// on at once to an existing one. The prompts are not owned here.
void CPageVideoDubbing::SetTimeAxisPrompts(ITimeAxisPrompts* prompts) {
  _prompts = prompts;
  if (_timeAxis) _timeAxis->SetPrompts(prompts);
}

void CPageVideoDubbing::BindControls() {
  if (auto* combo = Find<CComboUI>(L"combo_video_size")) combo->SelectItem(0, false, false);
  if (auto* combo = Find<CComboUI>(L"combo_video_format")) combo->SelectItem(0, false, false);
  if (auto* combo = Find<CComboUI>(L"combo_video_bitrate")) combo->SelectItem(1, false, false);
  Bind(L"edit_subtitle", &CPageVideoDubbing::OnSubtitleTextChanged);
  Bind(L"combo_font_name", &CPageVideoDubbing::OnFontItemSelect);
  // The button carries the colour as ARGB in its tag, opaque white to begin with, and the swatch
  // below starts from the same value.
  if (auto* btn = Find<CControlUI>(L"btn_sel_font_color")) {
    btn->SetTag(0xFFFFFFFF);
    btn->OnNotify += MakeDelegate(this, &CPageVideoDubbing::OnSelectFontColor);
  }
  if (auto* show = Find<CControlUI>(L"ctrl_show_color")) show->SetBkColor(0xFFFFFFFF);
  LoadSubtitleFonts();
  // The five sliders share one handler that tells them apart by control name, so a slider added
  // here also needs its branch in OnSliderValueChanged.
  for (const wchar_t* name : {L"slider_font_size", L"slider_font_transparent", L"slider_bgm_vol",
                              L"slider_video_vol", L"slider_sel_audio_vol"})
    Bind(name, &CPageVideoDubbing::OnSliderValueChanged);
  // These names are also the keys of the table in OnEditValueChanged; a box bound here but absent
  // there would be ignored.
  for (const wchar_t* name : {L"edit_font_size", L"edit_font_transpent", L"edit_bgm_vol",
                              L"edit_video_vol", L"edit_bgm_delay", L"edit_sel_audio_vol"})
    Bind(name, &CPageVideoDubbing::OnEditValueChanged);
  Bind(L"opt_output", &CPageVideoDubbing::OnOutputTab);
  Bind(L"opt_bg_setting", &CPageVideoDubbing::OnBgSettingTab);
  Bind(L"opt_text", &CPageVideoDubbing::OnTextTab);
  Bind(L"opt_subtitle_list", &CPageVideoDubbing::OnSubtitleListTab);
  Bind(L"btn_add_text", &CPageVideoDubbing::OnAddText);
  Bind(L"btn_add_audio", &CPageVideoDubbing::OnAddAudio);
  Bind(L"btn_clear_audio", &CPageVideoDubbing::OnClearAudio);
  Bind(L"btn_reg_audio_subtitle", &CPageVideoDubbing::OnRecognizeAudioSubtitle);
  Bind(L"btn_reg_video_subtitle", &CPageVideoDubbing::OnRecognizeVideoSubtitle);
  Bind(L"btn_clear_subtitle", &CPageVideoDubbing::OnClearSubtitle);
  Bind(L"btn_add_muffling", &CPageVideoDubbing::OnAddMuffling);
  Bind(L"btn_clear_muffling", &CPageVideoDubbing::OnClearMuffling);
  Bind(L"btn_sel_bgm", &CPageVideoDubbing::OnSelectBgm);
  Bind(L"btn_narrow_timeaxis", &CPageVideoDubbing::OnNarrowTimeAxis);
  Bind(L"btn_enlarge_timeaxis", &CPageVideoDubbing::OnEnlargeTimeAxis);
  Bind(L"slider_timeaxis_scale", &CPageVideoDubbing::OnTimeAxisScaleChanged);
}

// The tab handlers return true for messages they do not use as well, since false would stop the
// control's remaining delegates.
bool CPageVideoDubbing::OnOutputTab(void* param) {
  if (IsType(param, DUI_MSGTYPE_SELECTCHANGED)) SelectTab(0);
  return true;
}
bool CPageVideoDubbing::OnBgSettingTab(void* param) {
  if (IsType(param, DUI_MSGTYPE_SELECTCHANGED)) SelectTab(1);
  return true;
}
bool CPageVideoDubbing::OnTextTab(void* param) {
  if (IsType(param, DUI_MSGTYPE_SELECTCHANGED)) SelectTab(2);
  return true;
}
bool CPageVideoDubbing::OnSubtitleListTab(void* param) {
  if (IsType(param, DUI_MSGTYPE_SELECTCHANGED)) SelectTab(3);
  return true;
}

// The index is the page's position inside tab_material: 0 output, 1 background, 2 text, 3 subtitle
// list. Reordering the pages in the skin means changing the callers' numbers.
void CPageVideoDubbing::SelectTab(int index) {
  if (auto* tab = Find<CTabLayoutUI>(L"tab_material")) tab->SelectItem(index);
}

// Asks for a file's media info in the background; flag and id travel in the request so that
// OnTaskResult can read them back from the message's paramText.
void CPageVideoDubbing::StartMediaInfo(const std::wstring& path, int flag, const std::string& id) {
  Json::Value request(Json::objectValue);
  request["input"] = WideToUtf8(path);
  request["getcover"] = false;
  request["flag"] = flag;
  if (flag == 1) request["id"] = id;
  // A video's header claims a size whether or not its frames decode: one that cannot be shown
  // would load as a black picture whose export fails.
  if (flag == 2) request["checkpicture"] = true;
  // This covers a task that could not start; one that starts and then fails is reported by
  // OnTaskResult.
  if (!StartTask(FFMPEG_FUNC_GET_MEDIA_INFO, request, false, Json::Value(Json::objectValue)))
    ShowTip(L"无法读取文件信息");
}

// Works on a copy, so the caller's parameters stay as they were. An id of zero or less means that
// no task runs and no result will come.
bool CPageVideoDubbing::StartTask(int funcType, const Json::Value& params, bool showInTaskCentre,
                                  const Json::Value& extra) {
  Json::Value request = params;
  const int64_t id = StartPageTask(funcType, request, showInTaskCentre, extra);
  if (id <= 0) LOG_ERROR(L"the page's task of type %d did not start", funcType);
  return id > 0;
}

// A cancelled dialog and an empty selection both give an empty string, which the caller has to
// test for.
std::wstring CPageVideoDubbing::ChooseOneFile(const std::wstring& filterName,
                                              const std::wstring& pattern) {
  std::vector<std::wstring> paths;
  if (!OpenFileDialog(filterName, pattern, paths, false) || paths.empty()) return {};
  return paths.front();
}

// A task can finish after the page has closed, so late results are dropped first. Media-info and
// recognition messages end here, their interim ones ignored; other task types go on to the page
// base.
void CPageVideoDubbing::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& result) {
  if (_closed || !result) return;
  const FFMpegFuncMsg& msg = *result;
  if (msg.funcType == FFMPEG_FUNC_GET_MEDIA_INFO) {
    if (!msg.isResult) return;
    Json::Value request;
    const bool parsed = ParseJson(msg.paramText, request);
    // A request that does not parse gives flag 0, which matches neither use, so its result is
    // passed over.
    const int flag = parsed ? JsonGetInt(request, "flag", 0) : 0;
    if (!msg.isSuccess) {
      // The user picked the file and waits for it: say why nothing happens.
      if (flag == 2) ShowTip(L"无法读取该视频的信息，请换一个视频");
      if (flag == 1) ShowTip(L"无法读取该音频的信息，请换一个音频文件");
      return;
    }
    if (flag == 1) {
      // The clip's id travels in the request; a result without it still names that clip.
      Json::Value result = msg.result;
      if (!result.isMember("id")) result["id"] = JsonGetString(request, "id", "");
      OnClipFileInfo(result);
    }
    if (flag == 2) OnVideoInfo(msg.result);
    return;
  }
  if (msg.funcType == FFMPEG_FUNC_VIDEO_TO_TEXT || msg.funcType == FFMPEG_FUNC_AUDIO_TO_TEXT) {
    if (msg.isResult) OnRecognitionResult(msg);
    return;
  }
  CPageBody::OnTaskResult(result);
}

// Judges a video's media info and turns it into the page's one file record. The length and picture
// checks come before any change, so a video refused by them leaves the current one in place.
void CPageVideoDubbing::OnVideoInfo(const Json::Value& result) {
  const int64_t duration = JsonGetInt64(result, "duration", 0);
  // The limit itself is allowed: 1800000 ms, thirty minutes, passes and 1800001 does not. The
  // message's 1800 is the same limit in seconds.
  if (duration > kMaxVideoMs) {
    ShowTip(L"只支持时长不超过" + FormatDuration(1800) + L"钟的视频");
    return;
  }
  const int width = JsonGetInt(result, "width", 0);
  const int height = JsonGetInt(result, "height", 0);
  if (width <= 0 || height <= 0 || !JsonGetBool("picture", result, true)) {
    // Without a picture that shows there is nothing to dub over (and a size of zero would have the
    // export scale by zero).
    ShowTip(L"无法读取视频画面，请换一个视频");
    return;
  }
  // Asked only when a video is being replaced. Any answer but 0, closing the box included, keeps
  // the clips, mutings and subtitles on the axis for the new video.
  if (Video() && _timeAxis &&
      _host->ShowMsgBox(L"提示", L"是否要清空上一次视频配音配置？", 2, true) == 0) {
    _timeAxis->ClearAudioElements();
    _timeAxis->ClearMufflingElements();
    _timeAxis->ClearSubtitleElements();
  }
  const std::wstring path = Utf8ToWide(JsonGetString(result, "file", ""));
  if (path.empty() || !RegularFileExists(path)) {
    ShowTip(L"视频文件不存在");
    return;
  }
  // The page works on the first record, so the old one has to go before the new one is added.
  ClearFileRecords();
  ToolFileInfoPtr record = MakeFileRecord(path, 1);
  if (!record) return;
  record->videoFormat = JsonGetString(result, "videoFormat", "");
  record->audioFormat = JsonGetString(result, "audioFormat", "");
  record->duration = duration;
  record->width = width;
  record->height = height;
  // When the reply has no separate real size, the plain width and height stand in for it.
  record->realWidth = JsonGetInt(result, "realwidth", width);
  record->realHeight = JsonGetInt(result, "realheight", height);
  record->videoBitrate = JsonGetInt(result, "vbitrate", 0);
  // Recognised sentences belong to the previous video; kept, they would be taken for the new
  // one's.
  _videoRecognised = false;
  _videoSentences.clear();
  AddFileRecord(record);
}

// Switches the page from choosing a video to editing it: the workspace tab, the preview, the
// editing layout, then the time axis.
void CPageVideoDubbing::AddFileItem(const ToolFileInfoPtr& record) {
  if (!record) return;
  _videoLoaded = true;
  if (auto* tab = Find<CTabLayoutUI>(L"tab_workspace")) tab->SelectItem(1);
  if (auto* progress = Find<CSliderUI>(L"slider_progress")) progress->SetValue(0);
  OpenPreview(record);
  _host->ShowEditingLayout();
  if (_timeAxis) {
    // The cast to int cannot overflow for a video that passed OnVideoInfo, whose length is at most
    // 1800000 ms.
    _timeAxis->SetDuration(static_cast<int>(record->duration));
    _timeAxis->SetPlayPos(0, false);
    // The first video opens at zoom level 11; later ones keep the level the user has reached.
    _timeAxis->SetZoom(_hadZoom ? _timeAxis->GetZoom() : 11, false);
    _hadZoom = true;
    if (_timeAxis->GetPlayPos() != 0) {
      _timeAxis->SetPlayPos(0, false);
      _timeAxis->UpdatePlayHead();
      _timeAxis->ScrollToShow(0);
    }
    // The slider takes the level read back from the axis, so the two agree whichever case applied
    // above.
    if (auto* slider = Find<CSliderUI>(L"slider_timeaxis_scale"))
      slider->SetValue(_timeAxis->GetZoom());
  }
  ApplySubtitleFont();
}

// True means that the size passed and the info was asked for, not that the video is loaded; that
// is settled later in OnVideoInfo.
bool CPageVideoDubbing::TryLoadVideoFile(const std::wstring& path) {
  uint64_t size = 0;
  // An unreadable size counts as 0 and passes, leaving the media-info step to judge the file.
  // Exactly 2147483648 bytes is still accepted.
  if (!GetFileSizeByPath(path, size)) size = 0;
  if (size > kMaxVideoBytes) {
    ShowTip(L"只支持大小不超过2G的视频");
    return false;
  }
  StartMediaInfo(path, 2, "");
  return true;
}

// The button's user data holds the current choice: "NULL" for no music, a local file's path or a
// catalogue id.
bool CPageVideoDubbing::OnSelectBgm(void* param) {
  if (!IsType(param, DUI_MSGTYPE_CLICK)) return true;
  auto* button = AsNotify(param)->pSender;
  const std::string previous = WideToUtf8(button->GetUserData());
  std::string id = previous;
  std::wstring path = _bgMusicPath;
  _host->ShowSelectBgmWnd(id, path);
  // An empty id is a cancelled picker: the music, its player and the button stay as they are.
  if (id.empty()) return true;
  _bgMusicPath = path;
  button->SetUserData(Utf8ToWide(id).c_str());
  // Choosing the same music again keeps its player; only a new id drops the old one and has
  // another prepared.
  if (id != previous) {
    if (_bgMusicPlayer) _bgMusicPlayer->Stop();
    _bgMusicPlayer.reset();
    if (!_bgMusicPath.empty() && RegularFileExists(_bgMusicPath)) {
      // Made ready to play now, at its start, off the window's thread: the first play of a file
      // builds its player and waits for its first samples (on a fresh client also for the media
      // library's plug-ins), and the music came that long after the picture and the sound.
      PlayerPrep().Prepare(kMusicKey, _bgMusicPath, 0);
    } else if (_playerPrep) {
      // A player still being prepared for the earlier choice must not turn up after the music was
      // taken away. The member is tested directly, since PlayerPrep() would create the helper just
      // to cancel nothing.
      _playerPrep->Cancel(kMusicKey);
    }
  }
  if (id == "NULL") {
    button->SetText(L"不使用背景音乐");
    button->SetToolTip(L"");
  } else if (RegularFileExists(Utf8ToWide(id))) {
    const std::wstring file = Utf8ToWide(id);
    button->SetText(file.substr(file.find_last_of(L'/') + 1).c_str());
    button->SetToolTip(file.c_str());
  } else {
    const std::wstring title = _host->GetBgMusicTitle(id);
    if (!title.empty()) {
      button->SetText(title.c_str());
      button->SetToolTip(title.c_str());
    }
  }
  return true;
}

bool CPageVideoDubbing::OnSliderValueChanged(void* param) {
  if (!IsType(param, DUI_MSGTYPE_VALUECHANGED)) return true;
  auto* slider = dynamic_cast<CSliderUI*>(AsNotify(param)->pSender);
  if (!slider) return true;
  const std::wstring name = slider->GetName();
  const int value = slider->GetValue();
  // Copies the slider's value into its partner edit box, if the skin has one.
  const auto show = [this, value](const wchar_t* editName) {
    if (auto* edit = Find<CEditUI>(editName)) {
      edit->SetText(std::to_wstring(value).c_str());
      edit->SetSel(-1, -1);
    }
  };
  if (name == L"slider_bgm_vol") {
    show(L"edit_bgm_vol");
  } else if (name == L"slider_video_vol") {
    // The second argument names the source of the change: 2 for this slider, 3 for the edit box in
    // OnEditValueChanged.
    SetVideoVolume(value, 2);
  } else if (name == L"slider_font_size") {
    ApplySubtitleFont();
    show(L"edit_font_size");
  } else if (name == L"slider_font_transparent") {
    ApplySubtitleFont();
    show(L"edit_font_transpent");
  } else if (name == L"slider_sel_audio_vol") {
    // The volume panel's user data holds the id of the clip it is showing; without the panel the
    // id is empty.
    const std::string id = WideToUtf8(Find<CControlUI>(L"hor_sel_audio_volume")
                                          ? Find<CControlUI>(L"hor_sel_audio_volume")->GetUserData()
                                          : std::wstring());
    if (_timeAxis) _timeAxis->SetAudioVolume(id, value);
    slider->SetToolTip(std::to_wstring(value).c_str());
    show(L"edit_sel_audio_vol");
  }
  return true;
}

// Runs on every text change and again when the box loses focus. ApplyDubbingEdit is told which of
// the two it is, so half-typed text can be treated differently from a finished entry.
bool CPageVideoDubbing::OnEditValueChanged(void* param) {
  TNotifyUI* msg = AsNotify(param);
  if (!msg || (msg->sType != DUI_MSGTYPE_TEXTCHANGED && msg->sType != L"wndkillfocus")) return true;
  auto* edit = dynamic_cast<CEditUI*>(msg->pSender);
  if (!edit) return true;
  const std::wstring name = edit->GetName();
  // Pairs each box with its editing rule and its slider; the music delay has no slider.
  static const std::map<std::wstring, std::pair<DubbingEdit, const wchar_t*>> kEdits = {
      {L"edit_bgm_vol", {DubbingEdit::kMusicVolume, L"slider_bgm_vol"}},
      {L"edit_video_vol", {DubbingEdit::kVideoVolume, L"slider_video_vol"}},
      {L"edit_sel_audio_vol", {DubbingEdit::kClipVolume, L"slider_sel_audio_vol"}},
      {L"edit_font_size", {DubbingEdit::kFontSize, L"slider_font_size"}},
      {L"edit_font_transpent", {DubbingEdit::kTransparency, L"slider_font_transparent"}},
      {L"edit_bgm_delay", {DubbingEdit::kMusicDelay, nullptr}},
  };
  auto it = kEdits.find(name);
  if (it == kEdits.end()) return true;
  const DubbingEditOutcome out =
      ApplyDubbingEdit(it->second.first, edit->GetText(), msg->sType == L"wndkillfocus");
  // Text that is not to be applied yet stays as typed, and the slider and sound keep their last
  // value.
  if (!out.apply) return true;
  if (out.rewrite) {
    // Setting the text would lose the typing position, so the caret is put where the rule says.
    edit->SetText(out.text.c_str());
    edit->SetSel(out.caret, out.caret);
  }
  if (!it->second.second) return true;
  auto* slider = Find<CSliderUI>(it->second.second);
  // The video's volume goes through SetVideoVolume, as it does from the slider, so this branch
  // leaves the slider found above alone.
  if (it->second.first == DubbingEdit::kVideoVolume) {
    SetVideoVolume(out.value, 3);
    return true;
  }
  // The slider follows the box, and the clip volume or subtitle style is then applied directly
  // below rather than left to the slider's own notification.
  if (slider) slider->SetValue(out.value);
  if (it->second.first == DubbingEdit::kClipVolume) {
    if (slider) slider->SetToolTip(std::to_wstring(out.value).c_str());
    auto* panel = Find<CControlUI>(L"hor_sel_audio_volume");
    if (_timeAxis && panel) _timeAxis->SetAudioVolume(WideToUtf8(panel->GetUserData()), out.value);
  } else if (it->second.first == DubbingEdit::kFontSize ||
             it->second.first == DubbingEdit::kTransparency) {
    ApplySubtitleFont();
  }
  return true;
}

// May run before exit and again from the destructor, so players are tested for null and the
// containers left empty for the next call.
void CPageVideoDubbing::ClosePreview() {
  if (GetPreviewPlayer()) GetPreviewPlayer()->Close();
  if (_bgMusicPlayer) _bgMusicPlayer->Stop();
  _bgMusicPlayer.reset();
  for (auto& [id, player] : _clipPlayers)
    if (player) player->Stop();
  _clipPlayers.clear();
  // Players still in preparation are called off as well, or one could be delivered to a page that
  // has just let go of the others.
  if (_playerPrep)
    for (const std::string& key : _playerPrep->PendingKeys()) _playerPrep->Cancel(key);
  _heardClock.Forget();
  _overlayTexts.clear();
  RemoveSubtitleFonts();
}

void CPageVideoDubbing::DoEvent(TEventUI& event) {
  // Ctrl with the wheel zooms the axis by one level: from 11, wheel up gives 10 and wheel down 12.
  // At either end of the range the event falls through to the base as an ordinary wheel turn.
  if (event.Type == UIEVENT_SCROLLWHEEL && (event.wKeyState & MK_CONTROL) && _timeAxis) {
    const bool up = LOWORD(event.wParam) == 0;
    const int level = _timeAxis->GetZoom() + (up ? -1 : 1);
    if (timeaxis::IsValidLevel(level)) {
      _timeAxis->SetZoom(level, true);
      return;
    }
  }
  // The wait for music still being prepared has reached its limit of 2000 ms, so the requested
  // play starts now.
  if (event.Type == UIEVENT_TIMER && event.wParam == kMusicWaitTimer) {
    StartPlayAwaitingMusic();
    return;
  }
  CPageBody::DoEvent(event);
}
