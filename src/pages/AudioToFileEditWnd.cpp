/*
 * Shows the recognised sentences of an audio file as editable rows, plays the audio beside them
 * and writes the edited text to disk. The sentences arrive as JSON and stay unchanged in
 * _sentences, which supplies the times for playback and the original entries for a save; the edits
 * live in the list's controls until CollectItems reads them. Playback runs through the shared
 * QvMediaPlayer, which reports back through the callback methods, and _segmentEnd tells OnProgress
 * where to halt. InitWindow has to find the controls before it loads the audio, because loading
 * already writes to some of them.
 */
#include "pages/AudioToFileEditWnd.h"

#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/ShellDialogs.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UISlider.h"
#include "media/QvMediaPlayer.h"
#include "media/SystemVolume.h"
#include "pages/PageNotices.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageShell.h"

#include <cstdio>
#include <ctime>

using namespace DuiLib;

namespace {

// Set by the constructor and cleared by the destructor, so it is either null or a living editor.
// It does not own the window.
CAudioToFileEditWnd* g_openEditor = nullptr;

// Formats milliseconds as hh:mm:ss, cutting off the fraction of a second; a negative time shows as
// zero. For 3725000 ms, s is 3725, hours is 1, minutes is (3725 - 3600) / 60 = 2 and the rest is
// 5, giving "01:02:05".
std::wstring FormatClock(int64_t ms) {
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  const int64_t hours = s / 3600;
  const int64_t minutes = (s - hours * 3600) / 60;
  wchar_t text[32];
  std::swprintf(text, 32, L"%02lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(s % 60));
  return text;
}

// False for a null message too, so a handler may dereference the message once this has returned
// true.
bool IsClick(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  return msg && msg->sType == DUI_MSGTYPE_CLICK;
}

}  // namespace

CAudioToFileEditWnd::CAudioToFileEditWnd(std::wstring fileName, std::wstring audioPath,
                                         std::wstring resultPath, const std::string& sentencesJson)
    : _fileName(std::move(fileName)),
      _audioPath(std::move(audioPath)),
      _resultPath(std::move(resultPath)) {
  SetClassAndTitle(L"RkMediaAudioToFileEditWndClass007", L"转换文件编辑");
  _skinPath = L"AudioToFileEditWnd/AudioToFileEditWnd.xml";
  _style = 0x90CF0000;
  // Text that does not parse, or parses to something other than an array, becomes an empty array.
  // The size and index calls further on then need no check of their own, and the editor opens with
  // an empty list.
  if (!ParseJson(sentencesJson, _sentences) || !_sentences.isArray()) {
    _sentences = Json::Value(Json::arrayValue);
  }
  g_openEditor = this;
}

CAudioToFileEditWnd::~CAudioToFileEditWnd() {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  // The registration is dropped only if it is still this window's, so that a later one by another
  // owner survives. It goes before Stop, so that stopping cannot call back into an object that is
  // being destroyed.
  if (player._callback == this) player.SetCallback(nullptr, "", "");
  player.Stop();
  // An editor constructed after this one has replaced the pointer and must keep it.
  if (g_openEditor == this) g_openEditor = nullptr;
}

CAudioToFileEditWnd* CAudioToFileEditWnd::GetOpenEditor() { return g_openEditor; }

// The editor lives on the stack, so it depends on ShowPopupCentered not returning before the
// window is closed. Its destructor then stops the playback and lets the next editor open.
bool CAudioToFileEditWnd::ShowModalEditor(const std::wstring& fileName,
                                          const std::wstring& audioPath,
                                          const std::wstring& resultPath,
                                          const std::string& sentencesJson) {
  if (g_openEditor) return false;
  CAudioToFileEditWnd editor(fileName, audioPath, resultPath, sentencesJson);
  editor.ShowPopupCentered(nullptr, 1);
  return true;
}

bool CAudioToFileEditWnd::Open(HWND parent) {
  if (!CreateOver(parent)) return false;
  CenterWindow();
  ShowWindow(true, true);
  _pm.UpdateLayout();
  return true;
}

// Attaches the handlers and fills the window. Controls the skin does not have are skipped, and the
// methods that use the stored pointers test them for null again.
void CAudioToFileEditWnd::InitWindow() {
  BasePopWnd::InitWindow();
  _btnMax = _pm.FindControl(L"btn_max");
  _btnRestore = _pm.FindControl(L"btn_restore");
  _btnClose = _pm.FindControl(L"btn_close");
  for (const wchar_t* name : {L"btn_min", L"btn_max", L"btn_restore"}) {
    if (CControlUI* button = _pm.FindControl(name)) {
      button->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnTitleButton);
    }
  }
  if (CControlUI* label = _pm.FindControl(L"lbl_file_name")) {
    label->SetText(_fileName.c_str());
    label->SetToolTip(_fileName.c_str());
  }
  _listSentences = static_cast<CListUI*>(_pm.FindControl(L"list_sentences"));
  _sliderPlay = static_cast<CSliderUI*>(_pm.FindControl(L"slider_play"));
  _lblPlayTime = static_cast<CLabelUI*>(_pm.FindControl(L"lbl_play_time"));
  _sliderVol = static_cast<CSliderUI*>(_pm.FindControl(L"slider_vol"));
  _optPlay = static_cast<COptionUI*>(_pm.FindControl(L"opt_play"));
  if (_sliderPlay) _sliderPlay->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnPlaySlider);
  if (_sliderVol) _sliderVol->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnVolumeSlider);
  if (_optPlay) _optPlay->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnPlayOption);
  if (CControlUI* button = _pm.FindControl(L"btn_save_as")) {
    button->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnSaveAs);
  }
  if (CControlUI* button = _pm.FindControl(L"btn_save")) {
    button->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnSave);
  }

  // Whatever the shared player was still playing ends here, before this editor's audio is opened.
  QvMediaPlayer::Instance().Stop();
  LoadAudio();
  UpdatePlayTime();

  const int64_t count = static_cast<int64_t>(_sentences.size());
  for (int64_t i = 0; i < count; ++i) {
    const std::string text =
        JsonGetString(_sentences[static_cast<Json::ArrayIndex>(i)], "text", "");
    // A sentence without text gets no row, but i still counts it. With the texts "a", "" and "b"
    // the list has two rows, tagged 0 and 2.
    if (!text.empty()) AddSentenceItem(i, text, i == count - 1);
  }
}

// Builds one row from the skin and links its controls through their tags: the row and its play
// button carry the index into _sentences, which can differ from the row's position in the list,
// while the edit carries a pointer to its row.
void CAudioToFileEditWnd::AddSentenceItem(int64_t index, const std::string& text, bool isLast) {
  if (!_listSentences) return;
  CDialogBuilder builder;
  CControlUI* item = builder.Create(L"AudioToFileEditWnd\\list_item_sentence.xml", nullptr,
                                    CustomCtrlBuildCallback::Instance(), &_pm);
  if (!item) {
    LOG_ERROR(L"sentence item could not be built");
    return;
  }
  _listSentences->Add(item);
  item->SetTag(static_cast<UINT_PTR>(index));
  if (CControlUI* play = _pm.FindSubControlByName(item, L"btn_play")) {
    play->SetTag(static_cast<UINT_PTR>(index));
    play->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnSentencePlay);
  }
  if (CControlUI* edit = _pm.FindSubControlByName(item, L"richedit_sentence")) {
    // OnSentenceResize casts this tag back to the row, so it must be set before the handler is
    // attached, and the handler before the text, in case setting the text already asks for a new
    // height.
    edit->SetTag(reinterpret_cast<UINT_PTR>(item));
    edit->OnNotify += MakeDelegate(this, &CAudioToFileEditWnd::OnSentenceResize);
    edit->SetText(Utf8ToWide(text).c_str());
    // Without this, undo could take the user back past the recognised text to an empty edit.
    if (auto* rich = dynamic_cast<CRichEditUI*>(edit)) rich->EmptyUndoBuffer();
  }
  if (isLast) {
    if (CControlUI* space = _pm.FindSubControlByName(item, L"ctrl_space")) {
      space->SetAttribute(L"bordersize", L"0,0,0,0");
    }
  }
}

// Lets a row grow and shrink with its text. The edit gets the height it asks for, and the row gets
// that height, but at least 20, plus 30 for the rest of the row: a request of 48 makes the row 78
// high, one of 12 makes it 50. Requests from an edit that has no width yet are ignored.
bool CAudioToFileEditWnd::OnSentenceResize(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != L"requestresize" || !msg->pSender) return true;
  auto* item = reinterpret_cast<CControlUI*>(msg->pSender->GetTag());
  const int height = static_cast<int>(msg->wParam);
  if (!item || height <= 0 || msg->pSender->GetWidth() <= 0) return true;
  msg->pSender->SetFixedHeight(height);
  item->SetFixedHeight(std::max(height, 20) + 30);
  return true;
}

// Returns one entry per list row, even for a row whose item or edit cannot be found; such an entry
// has index -1 and empty text. The index comes from the row's tag and leads back to the sentence
// in _sentences.
std::vector<SentenceItemText> CAudioToFileEditWnd::CollectItems() const {
  std::vector<SentenceItemText> items;
  if (!_listSentences) return items;
  for (int i = 0; i < _listSentences->GetCount(); ++i) {
    CControlUI* item = _listSentences->GetItemAt(i);
    SentenceItemText entry;
    entry.index = item ? static_cast<int64_t>(item->GetTag()) : -1;
    // The cast is needed because this method is const and the lookup is not; the lookup is used
    // here only to read.
    CControlUI* edit =
        item ? const_cast<CPaintManagerUI&>(_pm).FindSubControlByName(item, L"richedit_sentence")
             : nullptr;
    if (!edit) entry.index = -1;
    if (edit) entry.text = WideToUtf8(edit->GetText());
    items.push_back(std::move(entry));
  }
  return items;
}

bool CAudioToFileEditWnd::SaveSentences(const std::wstring& path, int kind) {
  const std::string bytes = BuildSentenceFileBytes(CollectItems(), _sentences, kind);
  // Without a window of its own, as when a save is run before the window is created, the toast
  // gets no owner.
  BaseWnd* on = GetHWND() ? this : nullptr;
  // The old file stays until the new one is complete, so a failed save loses nothing.
  if (!WriteSentenceFile(path, bytes)) {
    LOG_ERROR(L"saving the recognition result to %ls failed", path.c_str());
    GetPageNotices().ShowToast(on, L"保存失败，请检查保存位置是否可写、磁盘空间是否充足！", 1);
    return false;
  }
  GetPageNotices().ShowToast(on, L"保存成功！", 4);
  return true;
}

// Writes over the result file without asking, in the format that the file's own path implies.
bool CAudioToFileEditWnd::OnSave(void* param) {
  if (!IsClick(param)) return true;
  SaveSentences(_resultPath, SentenceFileKindOfPath(_resultPath));
  return true;
}

// Tries the folder of the last Save As, then the result's folder, then the program's. The result
// ends in a separator unless it is empty, so the caller can append a file name directly.
std::wstring CAudioToFileEditWnd::SaveAsFolder() const {
  std::wstring folder = ConfigMgr::Instance().GetParam(L"saveasconverttxtedit");
  // The program's own folder is read-only once installed; the result's folder is where the
  // user already found the file.
  if (folder.empty()) folder = GetParentFolder(_resultPath);
  if (folder.empty()) folder = GetModuleDir();
  if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
  return folder;
}

bool CAudioToFileEditWnd::OnSaveAs(void* param) {
  if (!IsClick(param)) return true;
  const std::vector<FileDialogFilter> filters = {
      {L"txt文件(*.txt)", L"*.txt"}, {L"doc文件(*.doc)", L"*.doc"}, {L"srt文件(*.srt)", L"*.srt"}};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::wstring path = SaveAsFolder() + ProposeSaveAsName(_fileName, local);
  int filterIndex = 1;
  // The dialog changes path and filterIndex in place, so after a refused name it opens again with
  // the user's last choice. Cancelling ends the loop with nothing saved.
  while (ShowSaveFileDialog(GetHWND(), filters, path, filterIndex)) {
    // The name is tested with the extension it will be saved under, since adding that can make a
    // fitting name too long.
    if (SaveNameFits(ApplySentenceFileExtension(path, SentenceFileKindOfFilter(filterIndex)))) {
      SaveAsChosenPath(path, filterIndex);
      break;
    }
    // Nothing is written; the dialog comes back with the name, to be shortened.
    LOG_WARN(L"save as: the name %ls is too long for its file system", path.c_str());
    MsgBoxParam box;
    box.text = kSaveNameTooLong;
    box.iconKind = 1;
    box.showCancel = 0;
    GetPageShell().ShowMsgBox(GetHWND(), box);
  }
  return true;
}

// A path without any separator is refused before anything is stored or written. The folder is
// remembered before the save, so it is kept even when writing fails; SaveSentences has then
// already told the user.
bool CAudioToFileEditWnd::SaveAsChosenPath(const std::wstring& chosenPath, int filterIndex) {
  if (chosenPath.empty() || chosenPath.find_first_of(L"/\\") == std::wstring::npos) return false;
  ConfigMgr::Instance().SetParam(L"saveasconverttxtedit", GetParentFolder(chosenPath));
  const int kind = SentenceFileKindOfFilter(filterIndex);
  const std::wstring path = ApplySentenceFileExtension(chosenPath, kind);
  if (!SaveSentences(path, kind)) return false;
  GetPageNotices().ShowToast(GetHWND() ? this : nullptr, L"下载成功！", 4);
  return true;
}

bool CAudioToFileEditWnd::LoadAudio() {
  // Stays false on each early return, which leaves the play option, the sliders and the sentence
  // buttons without effect on the player.
  _audioLoaded = false;
  if (!RegularFileExists(_audioPath)) {
    GetPageNotices().ShowToast(this, L"播放文件不存在!", 1);
    return false;
  }
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (!player.Open(_audioPath)) {
    GetPageNotices().ShowToast(this, L"加载播放文件失败!", 1);
    return false;
  }
  if (player._playback) {
    const int volume = player._playback->GetVolume();
    player._playback->SetVolume(volume);
    if (_sliderVol) _sliderVol->SetValue(volume);
  }
  // Registered only after the file has opened, so a failed load does not take the callbacks from
  // whoever holds them.
  player.SetCallback(this, "", "");
  _segmentStart = 0;
  // The segment starts as the whole file, so OnProgress halts only at the end until a sentence is
  // chosen.
  _segmentEnd = Duration();
  if (CControlUI* total = _pm.FindControl(L"lbl_total_time")) {
    total->SetText(FormatClock(Duration()).c_str());
  }
  _audioLoaded = true;
  return true;
}

// The test for _media matters while LoadAudio runs: it asks for the duration before it sets
// _audioLoaded. With neither present the duration is 0.
int64_t CAudioToFileEditWnd::Duration() const {
  return _audioLoaded || QvMediaPlayer::Instance()._media
             ? static_cast<int64_t>(QvMediaPlayer::Instance().GetDuration())
             : 0;
}

// Shows 00:00:00 when no audio is loaded, because current then keeps its initial value.
void CAudioToFileEditWnd::UpdatePlayTime() {
  int32_t current = 0;
  int32_t stop = 0;
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (_audioLoaded && player._playback) player._playback->GetPositions(&current, &stop);
  if (_lblPlayTime) _lblPlayTime->SetText(FormatClock(current).c_str());
}

void CAudioToFileEditWnd::WarnWhenMuted() {
  if (GetSystemVolume() < 1) GetPageNotices().ShowToast(this, L"您的系统已静音！", 6);
}

void CAudioToFileEditWnd::SetPlaySelected(bool selected) {
  if (!_optPlay) return;
  // The second argument keeps the option from sending its change notification. OnPlayOption would
  // otherwise take a state reported by the player for a click and start or pause it again.
  _optPlay->Selected(selected, false);
  _optPlay->SetText(selected ? L"❚❚" : L"▶");
}

// Selected means play, unselected means pause. When playing cannot start, the option is put back
// so that it does not claim a running playback.
bool CAudioToFileEditWnd::OnPlayOption(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_SELECTCHANGED || !_optPlay) return true;
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (!_optPlay->IsSelected()) {
    player.Pause();
    _optPlay->SetText(L"▶");
    return true;
  }
  WarnWhenMuted();
  if (!_audioLoaded || !player.Play()) {
    SetPlaySelected(false);
    return true;
  }
  _optPlay->SetText(L"❚❚");
  return true;
}

bool CAudioToFileEditWnd::OnPlaySlider(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_VALUECHANGED || !_sliderPlay) return true;
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (_audioLoaded && player._playback) {
    // The slider counts in percent: 25 of a 200000 ms file seeks to 25 * 200000 / 100 = 50000 ms.
    // Duration is 64 bits wide, so the product is formed in 64 bits before it is narrowed.
    player._playback->Seek(static_cast<int32_t>(_sliderPlay->GetValue() * Duration() / 100));
  }
  UpdatePlayTime();
  return true;
}

bool CAudioToFileEditWnd::OnVolumeSlider(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_VALUECHANGED || !_sliderVol) return true;
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (_audioLoaded && player._playback) player._playback->SetVolume(_sliderVol->GetValue());
  return true;
}

// Plays one sentence by narrowing the segment to its times and seeking to its start. For a
// sentence from 2000 to 3500 ms, OnProgress pauses at the first report that finds the position at
// 3500 or later.
bool CAudioToFileEditWnd::OnSentencePlay(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  // IsClick must come first, as it is what rules out a null message before pSender is read.
  if (!IsClick(param) || !msg->pSender) return true;
  const auto index = static_cast<Json::ArrayIndex>(msg->pSender->GetTag());
  if (index >= _sentences.size()) return true;
  WarnWhenMuted();
  _segmentStart = JsonGetInt64(_sentences[index], "begin_time", 0);
  _segmentEnd = JsonGetInt64(_sentences[index], "end_time", 0);
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (!_audioLoaded || !player._playback) return true;
  player.Pause();
  player._playback->Seek(static_cast<int32_t>(_segmentStart));
  player.Play();
  return true;
}

int CAudioToFileEditWnd::OnStart(const std::string&, const std::string&, void*) {
  SetPlaySelected(true);
  return 0;
}

int CAudioToFileEditWnd::OnPause(const std::string&, const std::string&, void*) {
  SetPlaySelected(false);
  return 0;
}

int CAudioToFileEditWnd::OnStop(const std::string&, const std::string&, void*) {
  SetPlaySelected(false);
  return 0;
}

// Moves the slider along and ends the segment. The position is read from the playback object
// instead of the argument, and nothing happens without one.
int CAudioToFileEditWnd::OnProgress(int, const std::string&, const std::string&, void*) {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (!player._playback) return 0;
  int32_t current = 0;
  int32_t stop = 0;
  player._playback->GetPositions(&current, &stop);
  const int64_t duration = Duration();
  if (current >= _segmentEnd) {
    // Back to the whole file, so that after a single sentence the play option runs the audio from
    // the beginning and not just that sentence.
    _segmentStart = 0;
    _segmentEnd = duration;
    player.Pause();
    player._playback->Seek(0);
    if (_sliderPlay) _sliderPlay->SetValue(0);
  } else if (_sliderPlay && duration > 0) {
    // The reverse of the calculation in OnPlaySlider: 3000 ms of 12000 gives 25. The duration test
    // above prevents a division by zero.
    _sliderPlay->SetValue(static_cast<int>(current * 100 / duration));
  }
  UpdatePlayTime();
  return 0;
}

// Rewinds after the audio has run out and moves the stop position to the full length, so that the
// next start can play everything.
int CAudioToFileEditWnd::OnEnd(const std::string&, const std::string&, void*) {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  player.Pause();
  if (player._playback) {
    player._playback->Seek(0);
    player._playback->SetStopPosition(static_cast<int32_t>(Duration()));
  }
  if (_sliderPlay) _sliderPlay->SetValue(0);
  UpdatePlayTime();
  return 0;
}

// Turns the buttons into system commands, so that they take the same way through OnSysCommand as
// commands from elsewhere and the button swap there covers both.
bool CAudioToFileEditWnd::OnTitleButton(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!IsClick(param) || !msg->pSender) return true;
  const std::wstring name = msg->pSender->GetName();
  if (name == L"btn_min") SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  if (name == L"btn_max") SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  if (name == L"btn_restore") SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  return true;
}

LRESULT CAudioToFileEditWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  // The system uses the low four bits of wParam for itself, so they are masked off before
  // comparing. Closing is passed on as WM_CLOSE and does not reach the base class.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    handled = true;
    SendMessage(WM_CLOSE, 1, 0);
    return 0;
  }
  const bool wasZoomed = IsZoomed();
  const LRESULT result = BasePopWnd::OnSysCommand(uMsg, wParam, lParam, handled);
  // Only a real change between maximised and normal swaps the two buttons: leaving the maximised
  // state shows btn_max and hides btn_restore, entering it does the opposite. The state must
  // therefore be read before the base class acts.
  if (wasZoomed != IsZoomed()) {
    if (_btnMax) _btnMax->SetVisible(wasZoomed);
    if (_btnRestore) _btnRestore->SetVisible(!wasZoomed);
  }
  return result;
}
