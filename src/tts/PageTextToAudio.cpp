/*
 * Runs the page that turns typed text or listed files into speech. Init builds the layout, caches
 * the page's controls by name and binds the shared editor controller. Conversions and previews
 * both go through StartTextToAudioTask, which builds the request and starts a page task. Previews
 * and document imports share one slot, _pendingPreviewId: while it is set no other can start, and
 * OnTaskResult handles only the result with that id. A preview's extra object travels on as the
 * player's tag, from which OnStop and OnProgress learn whether the editor or a file row is
 * playing.
 */
#include "tts/PageTextToAudio.h"

#include "Task/FFMpegFuncMsg.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "duilib/UIButton.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIEdit.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "logic/DataMgr.h"
#include "media/MediaLibraryStart.h"
#include "media/QvMediaPlayer.h"
#include "media/SystemVolume.h"
#include "net/DataPostEvents.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "tts/SpeechMarkup.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TtsDataSource.h"
#include "tts/TtsNotices.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/TaskListFly.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

constexpr UINT kRestoreTimer = 100001;

const wchar_t* kPlaceholder =
    L"制作教程步骤\r\r步骤1：在这里输入或者粘贴需要转换的文字或在下方选择文字模板\r\r步骤2："
    L"可在下方选择您想要的不同语音配置和背景音乐\r\r步骤3：可选择不同的输出格式和自定义输出路径"
    L"\r\r步骤4：开始转换或者试听一下";

// The page's own controls beyond the shared editor's, looked up before any list row exists.
constexpr const wchar_t* kOwnNames[] = {L"opt_text_to_audio",        L"opt_file_to_audio",
                                        L"opt_muti_people_to_audio", L"tab_text_to_audio",
                                        L"ver_oper_setting",         L"btn_sel_bgm",
                                        L"btn_try_listen",           L"btn_try_listen_short_text",
                                        L"slider_bgm_vol",           L"edit_bgm_vol",
                                        L"edit_bgmusic_delay",       L"edit_text_delay",
                                        L"opt_output_mp3",           L"opt_output_wav",
                                        L"guide_go_try_listen",      L"guide_go_sel_anchor",
                                        L"btn_close_go_try_listen",  L"btn_close_go_sel_anchor",
                                        L"btn_sel_text_template",    L"btn_sel_anchor"};

bool IsClick(void* param) { return static_cast<TNotifyUI*>(param)->sType == DUI_MSGTYPE_CLICK; }

// {"a", "b"} gives "a,b"; an empty list gives an empty string.
std::string JoinIds(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
  return joined;
}

// The echoed extra object of one of this page's previews; false for anything else.
bool ReadPreviewExtra(const std::string& text, Json::Value& extra) {
  return ParseJson(text, extra) && extra.isObject() && extra.isMember("trylistenmode");
}

}  // namespace

CPageTextToAudio::CPageTextToAudio()
    : _controller(*this, kPageTextLimit, {L"试听一下", L"停止试听"}) {}

CPageTextToAudio::~CPageTextToAudio() {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  // The player is shared, so playback that reports to another owner is left running.
  if (player._callback == static_cast<IAudioPlaybackCallback*>(this)) {
    // No stop note into a page being torn down.
    player._callback = nullptr;
    player.Stop();
  }
  // OnTaskResult normally takes the busy notice down; with a task still pending, the page does it
  // itself.
  if (_pendingPreviewId != 0) TtsNotices::CloseBusy(ToastWindow());
}

// Null for a name the layout lacks or kOwnNames leaves out, so callers test the result. A
// dynamic_cast of that null is null too, which is why they can cast first and test once.
CControlUI* CPageTextToAudio::Own(const wchar_t* name) const {
  const auto it = _own.find(name);
  return it == _own.end() ? nullptr : it->second;
}

void CPageTextToAudio::Init() {
  CDialogBuilder builder;
  if (CControlUI* body =
          builder.Create(L"MainWnd\\body\\PageTextToAudio\\PageTextToAudio.xml", nullptr,
                         CustomCtrlBuildCallback::Instance(), GetManager(), nullptr)) {
    Add(body);
  }
  CPageBody::Init();
  // File rows hold a "btn_try_listen" of their own (see SetFileItemPlaying), so a search by name
  // made later could meet a row's button instead of the page's. The body has to be added before
  // this loop, or there is nothing to find.
  for (const wchar_t* name : kOwnNames) {
    if (CControlUI* control = FindSubControl(name)) _own[name] = control;
  }
  if (GetManager()) _controller.Bind(*GetManager(), this, kPlaceholder);
  for (const auto& [name, control] : _own) {
    control->OnNotify += MakeDelegate(this, &CPageTextToAudio::OnPageNotify);
  }
  for (const wchar_t* name : {L"btn_try_listen", L"btn_sel_anchor"}) {
    if (CControlUI* button = Own(name)) {
      button->OnPosChanged += MakeDelegate(this, &CPageTextToAudio::OnGuideButtonPos);
    }
  }
  if (CControlUI* guide = Own(L"guide_go_try_listen")) {
    guide->SetVisible(!GuideSeen(L"trylistentip"));
  }
  if (auto* option = dynamic_cast<COptionUI*>(Own(L"opt_text_to_audio"))) {
    option->Selected(true, true);
  }
  // Called directly as well, so the tab, the template button and the visibility are set whether or
  // not selecting the option reports a change.
  OnInputTabSelected(0);
}

HWND CPageTextToAudio::EditorWindow() {
  return GetManager() ? GetManager()->GetPaintWindow() : nullptr;
}

HWND CPageTextToAudio::ToastWindow() { return EditorWindow(); }

// One-shot: DoEvent kills the timer at its first tick. The flag takes SetTimer's result, so a
// timer that could not be set may be asked for again, while one already running is not doubled.
void CPageTextToAudio::ArmRestoreTimer() {
  if (_timerArmed || !GetManager()) return;
  _timerArmed = GetManager()->SetTimer(this, kRestoreTimer, 10);
}

void CPageTextToAudio::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kRestoreTimer) {
    if (GetManager()) GetManager()->KillTimer(this, kRestoreTimer);
    // Cleared before the selection is restored, so that a restore which needs another round can
    // arm the timer again.
    _timerArmed = false;
    _controller.RestoreSelection();
    return;
  }
  CPageBody::DoEvent(event);
}

// `path` is written only when a file was chosen; a cancelled dialog returns false and leaves it
// alone.
bool CPageTextToAudio::ChooseDocument(std::wstring& path) {
  const std::wstring pattern = GetDocumentFilter();
  std::vector<std::wstring> paths;
  if (!OpenFileDialog(L"文档(" + pattern + L")", pattern, paths, false) || paths.empty()) {
    return false;
  }
  path = paths.front();
  return true;
}

void CPageTextToAudio::StartDocumentTask(const std::wstring& path) {
  // Imports use the same slot as previews; a second request is dropped while one is under way.
  if (_pendingPreviewId != 0) return;
  Json::Value params(Json::objectValue);
  params["input"] = WideToUtf8(path);
  TtsNotices::ShowBusy(ToastWindow(), L"正在导入文本...");
  _pendingPreviewId =
      StartPageTask(FFMPEG_FUNC_WORD_PARSE, params, false, Json::Value(Json::objectValue));
  // Zero stands for "nothing pending". A negative id left in the slot would count as pending and
  // block each later preview and import.
  if (_pendingPreviewId <= 0) {
    _pendingPreviewId = 0;
    TtsNotices::CloseBusy(ToastWindow());
    TtsNotices::Toast(ToastWindow(), L"开启任务失败！");
  }
}

// Without the tab control the page behaves as the text tab, 0.
int CPageTextToAudio::InputTab() const {
  auto* tab = dynamic_cast<CTabLayoutUI*>(Own(L"tab_text_to_audio"));
  return tab ? tab->GetCurSel() : 0;
}

int CPageTextToAudio::AnchorPickerMode() { return InputTab(); }

// The voice is remembered per input: the text tab has its own, any other tab writes the file
// voice. OnInputTabSelected brings them back when the user returns to the tab.
void CPageTextToAudio::OnAnchorChosen(const std::string& voiceId, const std::string& previousId) {
  (InputTab() == 0 ? _textVoiceId : _fileVoiceId) = voiceId;
  MarkGuideSeen(L"selanchortip", L"guide_go_sel_anchor");
  NudgeMusicVolume(previousId, voiceId);
}

bool CPageTextToAudio::SetCurrentAnchor(const std::string& voiceId) {
  // Read before the change, since the music mix is adjusted by comparing the old voice with the
  // new one.
  const std::string previous = _controller.CurrentAnchor();
  if (!_controller.SetCurrentAnchor(voiceId)) return false;
  NudgeMusicVolume(previous, voiceId);
  return true;
}

void CPageTextToAudio::NudgeMusicVolume(const std::string& previousId, const std::string& voiceId) {
  CatalogueStore& store = TtsData().GetCatalogueStore();
  const auto previous = store.GetAnchorInfo(previousId);
  const auto next = store.GetAnchorInfo(voiceId);
  auto* slider = dynamic_cast<CSliderUI*>(Own(L"slider_bgm_vol"));
  // Nothing to adjust when both voices are of the same type. An unknown previous voice counts as a
  // different type.
  if (!next || !slider || (previous && previous->isType == next->isType)) return;
  // The SSML voices speak quieter against the music: their default mix is louder.
  const int from = next->isType == 1 ? 1 : 5;
  const int to = next->isType == 1 ? 5 : 1;
  // Only a slider still at the other type's default moves. Going to a type 1 voice, 1 becomes 5,
  // while a user's own 3 stays 3. The edit box is set along with the slider so that both show the
  // same value.
  if (slider->GetValue() == from) {
    slider->SetValue(to);
    if (CControlUI* edit = Own(L"edit_bgm_vol")) edit->SetText(std::to_wstring(to).c_str());
  }
}

// Fills the voices for text and files once. The latest used voice is tried first, then the
// catalogue fills whatever is still empty. Voices with styles are passed over in both steps, and a
// type 1 voice is not taken for files.
void CPageTextToAudio::SelectDefaultAnchor() {
  if (!_textVoiceId.empty()) return;
  CatalogueStore& store = TtsData().GetCatalogueStore();
  if (const auto recent = store.GetAnchorGroup(GetRecentUseGroupId());
      recent && !recent->anchorIds.empty()) {
    _textVoiceId = _fileVoiceId = recent->anchorIds.front();
    const auto info = store.GetAnchorInfo(_textVoiceId);
    // A voice the catalogue no longer knows, or one with styles, is dropped for both inputs; a
    // type 1 voice is dropped for files only. If the latest voice is of type 1, text keeps it and
    // files get the first other voice that qualifies below.
    if (!info || !info->styles.empty()) {
      _textVoiceId.clear();
      _fileVoiceId.clear();
    } else if (info->isType == 1) {
      _fileVoiceId.clear();
    }
  }
  for (const auto& info : store.GetAnchorInfos()) {
    if (!info->styles.empty()) continue;
    if (_textVoiceId.empty()) _textVoiceId = info->id;
    if (_fileVoiceId.empty() && info->isType != 1) _fileVoiceId = info->id;
  }
  // Only the text voice is made current; the file voice waits until its tab is selected.
  if (!_textVoiceId.empty()) SetCurrentAnchor(_textVoiceId);
}

void CPageTextToAudio::SelectInputTab(int tab) {
  static constexpr const wchar_t* kOptions[] = {L"opt_text_to_audio", L"opt_file_to_audio",
                                                L"opt_muti_people_to_audio"};
  // Guards the index into kOptions. Selecting the option is all that happens here: the tab itself
  // follows when the option's change reaches OnPageNotify.
  if (tab < 0 || tab > 2) return;
  if (auto* option = dynamic_cast<COptionUI*>(Own(kOptions[tab]))) option->Selected(true, true);
}

// Brings back the voice last used with the tab; tab 2 keeps the current one. ApplyVisibility has
// to come last, because it reads the new tab from the control that SelectItem has just switched.
void CPageTextToAudio::OnInputTabSelected(int tab) {
  if (tab == 0 && !_textVoiceId.empty()) SetCurrentAnchor(_textVoiceId);
  if (tab == 1 && !_fileVoiceId.empty()) SetCurrentAnchor(_fileVoiceId);
  if (auto* tabs = dynamic_cast<CTabLayoutUI*>(Own(L"tab_text_to_audio"))) tabs->SelectItem(tab);
  if (CControlUI* button = Own(L"btn_sel_text_template")) button->SetEnabled(tab == 0);
  ApplyVisibility();
}

// Derives what is shown from the input tab and the workspace tab together, so it has to run after
// either of them changes.
void CPageTextToAudio::ApplyVisibility() {
  const int tab = InputTab();
  const int workspace = _tabWorkspace ? _tabWorkspace->GetCurSel() : 0;
  // The settings panel hides in one case only, the file tab with its workspace at 0. Tab 1 with
  // workspace 1 shows it, and so does tab 0 with any workspace.
  const bool settings = !(tab == 1 && workspace == 0);
  if (CControlUI* panel = Own(L"ver_oper_setting")) panel->SetVisible(settings);
  if (CControlUI* button = Own(L"btn_try_listen")) button->SetVisible(tab != 1);
  // This hint's visible flag already records whether it was dismissed (Init and MarkGuideSeen set
  // it), so the tab acts through a separate switch. The hint below has no such split: both
  // conditions are worked out again each time.
  if (CControlUI* guide = Own(L"guide_go_try_listen")) guide->SetSearcherVisible(tab != 1);
  if (CControlUI* guide = Own(L"guide_go_sel_anchor")) {
    guide->SetVisible(settings && !GuideSeen(L"selanchortip"));
  }
}

bool CPageTextToAudio::OnWorkspaceTabSelect(void* param) {
  if (static_cast<TNotifyUI*>(param)->sType == DUI_MSGTYPE_TABSELECT) ApplyVisibility();
  return true;
}

bool CPageTextToAudio::OnPageNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  const std::wstring name = msg->pSender->GetName();
  if (msg->sType == DUI_MSGTYPE_SELECTCHANGED) {
    auto* option = dynamic_cast<COptionUI*>(msg->pSender);
    // An option that has lost its selection is ignored, so the tab switches once, for the newly
    // selected one.
    if (!option || !option->IsSelected()) return true;
    if (name == L"opt_text_to_audio") OnInputTabSelected(0);
    if (name == L"opt_file_to_audio") OnInputTabSelected(1);
    if (name == L"opt_muti_people_to_audio") OnInputTabSelected(2);
    return true;
  }
  if (msg->sType == DUI_MSGTYPE_TABSELECT && name == L"tab_text_to_audio") {
    ApplyVisibility();
    return true;
  }
  if (msg->sType != DUI_MSGTYPE_CLICK) return true;
  if (name == L"btn_try_listen") OnTryListen(false, msg->bFromKeyboard);
  if (name == L"btn_try_listen_short_text") OnTryListen(true, msg->bFromKeyboard);
  if (name == L"btn_sel_bgm") ChooseMusic();
  if (name == L"btn_sel_anchor") MarkGuideSeen(L"selanchortip", L"guide_go_sel_anchor");
  if (name == L"btn_close_go_try_listen") MarkGuideSeen(L"trylistentip", L"guide_go_try_listen");
  if (name == L"btn_close_go_sel_anchor") MarkGuideSeen(L"selanchortip", L"guide_go_sel_anchor");
  return true;
}

bool CPageTextToAudio::OnGuideButtonPos(void* param) {
  auto* button = static_cast<CControlUI*>(param);
  const bool tryListen = button == Own(L"btn_try_listen");
  CControlUI* guide = Own(tryListen ? L"guide_go_try_listen" : L"guide_go_sel_anchor");
  if (!guide || !guide->IsFloat()) return true;
  const RECT& at = button->GetPos();
  const RECT& origin = GetPos();
  if (tryListen) {
    // Centred just above the button, in the room the panel keeps free there: higher up it
    // covered 选择文字模板 once the window was short.
    const int x = at.left + (at.right - at.left - guide->GetFixedWidth()) / 2;
    const int y = at.top - guide->GetFixedHeight() - 6;
    // The position is relative to the page. With the button at 300..400 and top 500, a hint 60 by
    // 30 gets x 320 and y 464; a page origin of (20, 50) makes that (300, 414).
    guide->SetFixedXY(SIZE{x - origin.left, y - origin.top});
    return true;
  }
  guide->SetFixedXY(SIZE{at.left - origin.left - 22, at.top - origin.top - 33});
  return true;
}

std::wstring CPageTextToAudio::ConfigPath() const { return GetConfigDir() + L"config.ini"; }

// A missing key reads as 0, so a hint counts as unseen until MarkGuideSeen writes 1 to the
// configuration file. From then on it stays hidden in later runs too.
bool CPageTextToAudio::GuideSeen(const wchar_t* key) const {
  return platform::GetPrivateProfileInt(L"Param", key, 0, ConfigPath()) != 0;
}

void CPageTextToAudio::MarkGuideSeen(const wchar_t* key, const wchar_t* guide) {
  if (CControlUI* control = Own(guide)) control->SetVisible(false);
  platform::WritePrivateProfileString(L"Param", key, L"1", ConfigPath());
}

void CPageTextToAudio::ChooseMusic() {
  CControlUI* button = Own(L"btn_sel_bgm");
  if (!button) return;
  // The button's user data holds the current choice, which the dialog receives and may replace. If
  // it comes back empty, nothing changes.
  std::wstring choice = button->GetUserData().GetData();
  std::wstring localPath;
  UIMgr::Instance().ShowSelectBgmWnd(choice, 1, localPath);
  if (!choice.empty()) ApplyMusic(choice);
}

// A choice has one of three forms: the word NULL for no music, the path of an existing file, or a
// catalogue id. The file test precedes the catalogue look-up, so a choice that names an existing
// file is taken as that file.
void CPageTextToAudio::ApplyMusic(const std::wstring& choice) {
  CControlUI* button = Own(L"btn_sel_bgm");
  if (!button) return;
  bool enable = true;
  if (choice == L"NULL") {
    button->SetText(L"不使用背景音乐");
    button->SetToolTip(L"");
    enable = false;
  } else if (RegularFileExists(choice)) {
    const std::size_t slash = choice.find_last_of(L"/\\");
    // Shows the bare file name, "a.mp3" for "C:\music\a.mp3", with the full path as the tooltip.
    // The substr temporary lives until SetText returns; its pointer must not be kept in a
    // variable.
    button->SetText(slash == std::wstring::npos ? choice.c_str()
                                                : choice.substr(slash + 1).c_str());
    button->SetToolTip(choice.c_str());
  } else if (const auto music = TtsData().GetCatalogueStore().GetBgMusicInfo(WideToUtf8(choice))) {
    button->SetText(music->title.c_str());
    button->SetToolTip(music->title.c_str());
  } else {
    // An unknown choice leaves the caption, the stored choice and the enabled state as they were.
    return;
  }
  // This is the record of the choice: ChooseMusic and CurrentSettings read it back from here, so
  // it is written only after the choice was recognised.
  button->SetUserData(choice.c_str());
  for (const wchar_t* name : {L"edit_bgmusic_delay", L"slider_bgm_vol", L"edit_bgm_vol"}) {
    if (CControlUI* control = Own(name)) control->SetEnabled(enable);
  }
}

// Without the option control the output counts as mp3.
bool CPageTextToAudio::IsWavSelected() const {
  auto* wav = dynamic_cast<COptionUI*>(Own(L"opt_output_wav"));
  return wav && wav->IsSelected();
}

TtsVoiceSettings CPageTextToAudio::CurrentSettings() const {
  TtsVoiceSettings settings = _controller.VoiceSettings();
  settings.wav = IsWavSelected();
  if (CControlUI* music = Own(L"btn_sel_bgm")) {
    const std::wstring choice = music->GetUserData().GetData();
    // No choice yet is the same as no music. OnStart compares with this word, so an empty value
    // would pass there for a catalogue id.
    settings.music = choice.empty() ? L"NULL" : choice;
  }
  settings.musicVolume = _controller.SliderValue(L"slider_bgm_vol");
  if (CControlUI* edit = Own(L"edit_text_delay")) settings.textDelay = edit->GetText().GetData();
  if (CControlUI* edit = Own(L"edit_bgmusic_delay"))
    settings.musicDelay = edit->GetText().GetData();
  return settings;
}

bool CPageTextToAudio::StartTextToAudioTask(TtsRequestMode mode, const std::wstring& text,
                                            const std::wstring& fileId) {
  ToolFileInfoPtr record;
  // The only way to a false result. A preview whose task could not start still returns true,
  // having closed the busy notice further down, so callers clean up only after false.
  if (!fileId.empty() && !FindFileRecordById(fileId, record)) return false;
  std::wstring output;
  // Only a conversion gets an output name. A listed file lends its own path for it; typed text is
  // named after its content.
  if (mode == kTtsConvert) {
    const std::wstring ext = IsWavSelected() ? L".wav" : L".mp3";
    output = record ? MakeOutputFileName(record->filePath, ext, L"", L"文件转语音")
                    : MakeOutputFileName(L"", ext, ConversionBaseName(text), L"输入文字转语音");
  }
  TtsPageRequest request = BuildPageRequest(
      mode, text, record ? GetMarkupPlainText(text) : std::wstring(), WideToUtf8(fileId),
      record ? 1 : 0, CurrentSettings(), TtsData().GetCatalogueStore(), RegularFileExists, output);
  if (mode != kTtsConvert && !request.effectIds.empty()) {
    ReportSoundEffects("1", JoinIds(request.effectIds));
  }
  const int64_t id =
      StartPageTask(request.funcType, request.params, mode == kTtsConvert, request.extra);
  // A conversion does not take the pending slot: it neither blocks a preview nor has its result
  // handled as one.
  if (mode == kTtsConvert) return true;
  // Remembers the task whose result OnTaskResult is to accept; a failed start leaves the slot
  // free.
  _pendingPreviewId = id > 0 ? id : 0;
  if (id <= 0) {
    TtsNotices::CloseBusy(ToastWindow());
    TtsNotices::Toast(ToastWindow(), L"开启任务失败！");
  }
  return true;
}

bool CPageTextToAudio::OnStart(void* param) {
  if (!IsClick(param)) return true;
  if (!DriveOfPathExists(GetOutputDir())) {
    UIMgr::Instance().ShowMsgBoxOn(EditorWindow(), L"",
                                   L"输出路径所在磁盘不存在，请重新选择输出路径!", 1, 0);
    return true;
  }
  if (!TtsPlugInReady() || !CheckAnchorChosen()) return true;
  const std::string voiceId = _controller.CurrentAnchor();
  // Drops what stands before the first underscore: "x_12_3" is reported as "12_3", an id without
  // one as it is.
  const std::size_t cut = voiceId.find('_');
  ReportSoundEffects("3", cut == std::string::npos ? voiceId : voiceId.substr(cut + 1));
  const TtsVoiceSettings settings = CurrentSettings();
  // A path to an existing file is reported as the user's own music, without its name; anything
  // else is reported as a catalogue id.
  if (settings.music != L"NULL") {
    if (RegularFileExists(settings.music)) {
      ReportCustomMusic();
    } else {
      ReportSoundEffects("2", WideToUtf8(settings.music));
    }
  }
  const std::string format = settings.wav ? "wav" : "mp3";
  const int tab = InputTab();
  if (tab == 0) {
    const std::wstring text = _controller.GetText();
    if (SpokenText(text).empty()) {
      TtsNotices::Toast(ToastWindow(), L"请输入要转换的文本！");
      return true;
    }
    // A longer text can only have arrived by import or template: it is kept in the editor (the
    // counter shows it in red) but not sent as it is.
    if (static_cast<int>(platform::Utf16Length(text)) > kPageTextLimit) {
      TtsNotices::Toast(ToastWindow(), L"文本超过3000字，请删减后再转换！");
      return true;
    }
    StartTextToAudioTask(kTtsConvert, text, L"");
    ReportTts(format);
    FlyToTaskList(L"Public/icon_audio.png", static_cast<TNotifyUI*>(param)->pSender,
                  TaskListFlyTarget::kToolTreeNode);
  } else if (tab == 1) {
    bool started = false;
    bool skipped = false;
    for (const ToolFileInfoPtr& record : GetFileRecords()) {
      if (!record || record->textContent.empty()) continue;
      // The limit itself still passes; only a longer text is left out, and the loop goes on with
      // the next file.
      if (platform::Utf16Length(record->textContent) > static_cast<std::size_t>(kFileTextLimit)) {
        skipped = true;
        continue;
      }
      if (StartTextToAudioTask(kTtsConvert, record->textContent, record->fileId)) {
        started = true;
        ReportFileVoice(format);
      }
    }
    if (started) {
      FlyToTaskList(L"Public/icon_audio.png", static_cast<TNotifyUI*>(param)->pSender,
                    TaskListFlyTarget::kToolTreeNode);
    } else if (skipped) {
      TtsNotices::Tip(EditorWindow(), L"单个文件最多支持转换10000字，请删减后再转换");
    }
  }
  return true;
}

void CPageTextToAudio::OnTryListen(bool shortText, bool fromKeyboard) {
  if (!TtsPlugInReady()) return;
  // The editor's buttons stop only the editor's own preview (they read "停止试听" while it is
  // shown); a listed file's preview is stopped by its own button or replaced by this one.
  if (_controller.IsPreviewShown()) {
    QvMediaPlayer::Instance().Stop();
    // A click took the keys to the button on its way, as clicks on buttons do; the preview
    // it stopped gives them back to the editor, as one that ends by itself does. A key leaves
    // them on the button.
    if (!fromKeyboard) _controller.GiveKeysToEditor();
    return;
  }
  if (!CheckAnchorChosen()) return;
  long start = 0;
  long end = 0;
  _controller.GetSel(start, end);
  const std::wstring text = _controller.GetText();
  if (!shortText) {
    const PreviewSource source = ChoosePreviewSource(text, start, end);
    // Remembered before the preview starts, because the preview view takes the editor's place and
    // the selection is put back later.
    _controller.RememberSelection(source.restoreStart, source.restoreEnd);
    if (SpokenText(source.text).empty()) {
      TtsNotices::Toast(ToastWindow(),
                        source.fromSelection ? L"选择试听的文本为空！" : L"试听的文本为空！");
    } else {
      // The full preview cuts a long text to the limit, whereas the short one below refuses it.
      StartPreview(kTtsPreview, TruncateMarkupText(source.text, kPreviewLimit), L"");
      ReportTtsTest();
    }
  } else {
    // The selection counts UTF-16 units, which do not match the wstring's indexes where wchar_t is
    // 32 bits wide: a surrogate pair is two units there but one wchar_t. The text is therefore cut
    // as UTF-16 and converted back, with both ends held inside it.
    const std::u16string units = platform::WideToUtf16(text);
    const long from = std::max(0L, std::min(start, end));
    const long to = std::min<long>(std::max(start, end), static_cast<long>(units.size()));
    const std::wstring selected =
        from < to ? platform::Utf16ToWide(std::u16string_view(units).substr(from, to - from))
                  : std::wstring();
    const std::wstring plain = SpokenText(selected);
    if (plain.empty()) {
      TtsNotices::Toast(ToastWindow(), L"请选择要试听的短句！");
      return;
    }
    _controller.RememberSelection(start, end);
    // The limit applies to the spoken characters only, yet the selection is sent with its tags so
    // that they take effect.
    if (static_cast<int>(platform::Utf16Length(plain)) > kPreviewLimit) {
      TtsNotices::Tip(EditorWindow(), L"最多只能试听" + std::to_wstring(kPreviewLimit) + L"字哦");
    } else {
      StartPreview(kTtsShortPreview, selected, L"");
      ReportTtsTest();
    }
  }
  // Also reached when the text was empty or too long, since those cases have remembered a
  // selection as well.
  _controller.ArmRestore(fromKeyboard);
}

void CPageTextToAudio::StartPreview(TtsRequestMode mode, const std::wstring& text,
                                    const std::wstring& fileId) {
  // A second request while a preview or an import is under way is dropped without a notice.
  if (_pendingPreviewId != 0) return;
  // The player's library is bound while the speech is being made, not when it has come.
  StartDeferredMediaPlayerInit();
  TtsNotices::ShowBusy(ToastWindow(), L"正在处理试听文本...");
  // False means that no task was tried, so the notice just shown has to be closed here.
  if (!StartTextToAudioTask(mode, text, fileId)) TtsNotices::CloseBusy(ToastWindow());
}

bool CPageTextToAudio::OnItemTryListen(void* param) {
  if (!IsClick(param)) return true;
  CControlUI* button = static_cast<TNotifyUI*>(param)->pSender;
  // SetFileItemPlaying sets the tag to 1 while the row plays, which turns the next click into a
  // stop.
  if (button->GetTag() != 0) {
    QvMediaPlayer::Instance().Stop();
    return true;
  }
  if (!CheckAnchorChosen()) return true;
  const std::wstring fileId = button->GetUserData().GetData();
  ToolFileInfoPtr record;
  if (!FindFileRecordById(fileId, record) || record->textContent.empty()) {
    TtsNotices::Toast(ToastWindow(), L"空文件不能试听！");
    return true;
  }
  // Cut by spoken characters, as the editor's previews: a plain cut could split a tag, which
  // the service would then read out.
  StartPreview(kTtsPreview, TruncateMarkupText(record->textContent, kPreviewLimit), fileId);
  ReportFileVoiceTest();
  return true;
}

// Finds the row by its file id instead of keeping a pointer, since rows may come and go while the
// file plays. If no row has the id, nothing happens.
void CPageTextToAudio::SetFileItemPlaying(const std::wstring& fileId, bool playing) {
  if (!_listFile) return;
  for (int i = 0; i < _listFile->GetCount(); ++i) {
    auto* row = dynamic_cast<CContainerUI*>(_listFile->GetItemAt(i));
    // Searched within the row, because each row's button has the same name.
    CControlUI* button = row ? row->FindSubControl(L"btn_try_listen") : nullptr;
    if (!button || fileId != button->GetUserData().GetData()) continue;
    button->SetTag(playing ? 1 : 0);
    button->SetText(playing ? L"停止" : L"试听");
    button->SetToolTip(playing ? L"停止试听" : L"试听");
    // A text button like its neighbours in the row ("播放", "编辑"): the editor's icon strips
    // would be stretched over its caption.
  }
}

void CPageTextToAudio::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  CPageBody::OnTaskResult(msg);
  // Progress messages and other tasks' results end here. The test for 0 keeps a message with task
  // id 0 from matching an empty slot.
  if (!msg || !msg->isResult || msg->taskId != _pendingPreviewId || _pendingPreviewId == 0) {
    return;
  }
  // Freed before the result is handled, so a failed import or preview does not block the next one.
  _pendingPreviewId = 0;
  TtsNotices::CloseBusy(ToastWindow());
  if (msg->funcType == FFMPEG_FUNC_WORD_PARSE) {
    if (!msg->isSuccess) {
      // The editor keeps the user's text.
      TtsNotices::Toast(ToastWindow(), TaskFailureText(L"解析word文档失败!", *msg));
      return;
    }
    _controller.ApplyDocumentText(Utf8ToWide(JsonGetString(msg->result, "text", "")));
    return;
  }
  OnPreviewResult(*msg);
}

void CPageTextToAudio::OnPreviewResult(const FFMpegFuncMsg& msg) {
  Json::Value extra;
  if (!ReadPreviewExtra(msg.tag2, extra) || JsonGetInt(extra, "trylistenmode", 0) == 0) return;
  const int pageIndex = JsonGetInt(extra, "pageIndex", 0);
  if (!msg.isSuccess) {
    TtsNotices::Toast(ToastWindow(), TaskFailureText(L"文字生成语音失败！", msg));
    if (pageIndex != 0) {
      ReportFileVoiceTestFail();
    } else {
      ReportTtsTestFail();
    }
    return;
  }
  // Only a warning: the preview is shown and played all the same.
  if (GetSystemVolume() < 1) TtsNotices::MuteToast(ToastWindow());
  const std::wstring fileId = Utf8ToWide(JsonGetString(extra, "fileId", ""));
  const std::string file = JsonGetString(msg.result, "file", "");
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  // Stopped first: the stop note of an earlier preview of this page must not switch the view
  // back after the new one is shown.
  player.Stop();
  if (pageIndex == 1) {
    ReportFileVoiceTestSuccess();
    SetFileItemPlaying(fileId, true);
  } else if (pageIndex == 0) {
    _controller.ShowPreview(Utf8ToWide(JsonGetString(msg.result, "text", "")),
                            JsonGetString(msg.result, "sentencestext", ""));
    ReportTtsTestSuccess();
  } else {
    // A page index other than 0 or 1 has no view to switch, so nothing is played.
    return;
  }
  // The callback and tag are in place before Open, so whatever the player reports can be traced to
  // this preview.
  player.SetCallback(this, file, msg.tag2);
  if (!player.Open(Utf8ToWide(file))) {
    // Takes back the playing row or the preview view that was switched on above, through the same
    // path as a normal stop.
    OnStop(file, msg.tag2, nullptr);
    TtsNotices::Toast(ToastWindow(), L"播放失败!");
    return;
  }
  player.Play();
}

// The tag, not the current tab, tells what was playing, as the user may have changed tabs
// meanwhile. Playback that is not one of this page's previews goes to the base page.
int CPageTextToAudio::OnStop(const std::string& path, const std::string& tag, void* userData) {
  Json::Value extra;
  if (!ReadPreviewExtra(tag, extra)) return CPageBody::OnStop(path, tag, userData);
  if (JsonGetInt(extra, "pageIndex", 0) == 1) {
    SetFileItemPlaying(Utf8ToWide(JsonGetString(extra, "fileId", "")), false);
  } else {
    _controller.ShowEditor();
  }
  return -1;
}

int CPageTextToAudio::OnProgress(int positionMs, const std::string& path, const std::string& tag,
                                 void* userData) {
  Json::Value extra;
  if (!ReadPreviewExtra(tag, extra)) return CPageBody::OnProgress(positionMs, path, tag, userData);
  // Only the editor's preview follows the position; a file row shows just playing or stopped.
  if (JsonGetInt(extra, "pageIndex", 0) == 0) _controller.OnPreviewProgress(positionMs);
  return -1;
}

void CPageTextToAudio::OnDropFiles(const std::vector<std::wstring>& paths) {
  // Files dropped while another input tab is shown are ignored.
  if (InputTab() == 1) CPageBody::OnDropFiles(paths);
}
