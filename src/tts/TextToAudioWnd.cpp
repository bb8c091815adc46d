/*
 * Drives the voice-over popup, which turns marked-up text into a stored clip or a preview played
 * in place. Open feeds the caller's JSON to SetClip, and InitWindow fills the controller's text,
 * voice and sliders from it. Button clicks and document imports go through StartJob, which records
 * the one pending task id. OnTaskResult matches the answer to that id and passes it on as document
 * text or as speech. Speech then either completes _clipJson and closes the window, or plays until
 * OnStop brings the editor back.
 */
#include "tts/TextToAudioWnd.h"

#include "Task/FFMpegFuncMsg.h"
#include "base/Encoding.h"
#include "base/JsonHelper.h"
#include "base/ShellDialogs.h"
#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"
#include "media/MediaLibraryStart.h"
#include "media/QvMediaPlayer.h"
#include "media/SystemVolume.h"
#include "net/DataPostEvents.h"
#include "tts/ClipJson.h"
#include "tts/SpeechMarkup.h"
#include "tts/TtsDataSource.h"
#include "tts/TtsNotices.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

constexpr UINT_PTR kTextToAudioWndRestoreTimer = 100001;

const wchar_t* kTextToAudioWndPlaceholder =
    L"制作教程步骤\r\r步骤1：在这里输入或者粘贴需要转换的文字或在下方选择文字模板\r\r步骤2："
    L"可在下方选择您想要的不同语音配置\r\r步骤3：开始使用或者试听一下";

// One starter serves every window. As a function-local static it is built on first use, so
// SetTaskStarter works before a window exists.
CTextToAudioWnd::TaskStarter& Starter() {
  static CTextToAudioWnd::TaskStarter starter;
  return starter;
}

// An installed starter replaces LogicMgr completely. The two take tag2 and params in opposite
// order, so the arguments can't be copied from one call to the other.
int32_t StartTask(int funcType, const std::string& tag2, const std::string& params) {
  if (Starter()) return Starter()(funcType, CTextToAudioWnd::kCallerTag, tag2, params);
  return LogicMgr::Instance().FFMpeg(funcType, params, CTextToAudioWnd::kCallerTag, tag2);
}

// {"a", "b"} gives "a,b"; an empty list gives an empty string.
std::string TextToAudioWndJoinIds(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) joined += (joined.empty() ? "" : ",") + id;
  return joined;
}

}  // namespace

CTextToAudioWnd::CTextToAudioWnd() : _controller(*this, kClipTextLimit, {L"试听", L"停止"}) {
  SetClassAndTitle(L"TextToAudioWndClass", L"配音");
  _skinPath = L"TextToAudioWnd/TextToAudioWnd.xml";
  _controller.SetCutsToLimit(true);
}

CTextToAudioWnd::~CTextToAudioWnd() {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  // OnSpeechResult registers this window with the player before Open, so after a failed Open the
  // player may still point here while _isPreviewPlaying is false. The second test covers that
  // case.
  if (_isPreviewPlaying || player._callback == this) {
    // No stop note into a window being torn down.
    if (player._callback == this) player._callback = nullptr;
    player.Stop();
  }
  if (GetHWND()) TtsNotices::CloseBusy(GetHWND());
}

void CTextToAudioWnd::SetTaskStarter(TaskStarter starter) { Starter() = std::move(starter); }

// Returns false and leaves clipJson alone while another such window is open. True says that the
// window was shown, not that a clip was made.
bool CTextToAudioWnd::Open(std::string& clipJson, HWND parent) {
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  if (!openers.textToAudioWnd.expired()) return false;
  auto wnd = std::make_shared<CTextToAudioWnd>();
  wnd->SetClip(clipJson);
  openers.textToAudioWnd = wnd;
  wnd->ShowPopupCentered(parent, 1);
  // The local pointer still holds the window here, so without the reset a new one would be refused
  // until this function returns.
  openers.textToAudioWnd.reset();
  clipJson = wnd->GetResultJson();
  return true;
}

// Must run before the window is built, as InitWindow reads both members. Only an empty string
// falls back to the last clip; text that fails to parse starts from an empty object.
void CTextToAudioWnd::SetClip(const std::string& clipJsonText) {
  _clipJsonText = clipJsonText;
  Json::Value parsed;
  if (!clipJsonText.empty()) {
    // An array or a number parses too, but the later writes by key need an object.
    _clipJson = ParseJson(clipJsonText, parsed) && parsed.isObject()
                    ? parsed
                    : Json::Value(Json::objectValue);
  } else {
    _clipJson = CleanedLastClip(LastTextToAudioJson());
  }
}

void CTextToAudioWnd::InitWindow() {
  BasePopWnd::InitWindow();
  _controller.Bind(_pm, _pm.GetRoot(), kTextToAudioWndPlaceholder);
  for (const wchar_t* name : {L"btn_try_listen", L"btn_start_convert"}) {
    if (CControlUI* button = _pm.FindControl(name)) {
      button->OnNotify += MakeDelegate(this, &CTextToAudioWnd::OnActionNotify);
    }
  }
  // The flag tells a clip handed in by the caller from the remembered last one.
  const ClipJsonStart start = ReadClipJsonStart(_clipJson, !_clipJsonText.empty());
  if (!start.text.empty()) _controller.LoadText(start.text);
  if (start.hasVolume) _controller.SetParamEditText(L"edit_anchor_vol", start.volume);
  if (start.hasSpeed) _controller.SetParamEditText(L"edit_anchor_speed", start.speed);
  if (start.hasPitch) _controller.SetParamEditText(L"edit_anchor_intonation", start.pitch);
  if (start.anchorId.empty()) {
    _controller.SelectDefaultAnchor();
  } else {
    _controller.SetCurrentAnchor(start.anchorId);
  }
}

void CTextToAudioWnd::ArmRestoreTimer() {
  // A second request while the timer runs must not restart it. The flag takes SetTimer's result,
  // so a failed start can be tried again.
  if (_timerArmed) return;
  _timerArmed = SetTimer(kTextToAudioWndRestoreTimer, 10);
}

LRESULT CTextToAudioWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  if (wParam != kTextToAudioWndRestoreTimer)
    return BasePopWnd::OnTimer(uMsg, wParam, lParam, handled);
  // The timer fires once: it is killed and its flag cleared before the restore, so the restore
  // itself could arm it anew.
  KillTimer(kTextToAudioWndRestoreTimer);
  _timerArmed = false;
  _controller.RestoreSelection();
  handled = true;
  return 0;
}

bool CTextToAudioWnd::ChooseDocument(std::wstring& path) {
  return ShowOpenFileDialog(GetHWND(), {{L"文档(*.txt;*.docx)", L"*.txt;*.docx"}}, path);
}

void CTextToAudioWnd::StartDocumentTask(const std::wstring& path) {
  Json::Value params;
  params["input"] = WideToUtf8(path);
  StartJob(FFMPEG_FUNC_WORD_PARSE, "", JsonToString(params), L"正在导入文本...");
}

bool CTextToAudioWnd::StartJob(int funcType, const std::string& tag2, const std::string& params,
                               const std::wstring& busyText) {
  // One job at a time: the busy notice holds the window, and a second press (or a call that
  // slips past it) must not start a second paid synthesis.
  if (_pendingTaskId != 0) return false;
  TtsNotices::ShowBusy(GetHWND(), busyText);
  const int32_t id = StartTask(funcType, tag2, params);
  // Valid ids are positive, because 0 in _pendingTaskId means that no job is running.
  if (id <= 0) {
    TtsNotices::CloseBusy(GetHWND());
    TtsNotices::Toast(GetHWND(), L"开启任务失败！");
    return false;
  }
  // Set after StartTask returns, so a result must not be delivered from inside that call:
  // OnTaskResult would not recognise it.
  _pendingTaskId = id;
  return true;
}

bool CTextToAudioWnd::OnActionNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_CLICK) return true;
  if (msg->pSender->GetName() == L"btn_try_listen") OnTryListen(msg->bFromKeyboard);
  if (msg->pSender->GetName() == L"btn_start_convert") OnStartConvert();
  return true;
}

void CTextToAudioWnd::OnTryListen(bool fromKeyboard) {
  // The button is a toggle. A press during a preview just stops the player; the switch back to the
  // editor happens in OnStop.
  if (_controller.IsPreviewShown() || _isPreviewPlaying) {
    QvMediaPlayer::Instance().Stop();
    // As on the speech page: a click's stop gives the keys back to the text, a key's leaves
    // them on the button.
    if (!fromKeyboard) _controller.GiveKeysToEditor();
    return;
  }
  if (!TtsPlugInReady() || !_controller.CheckAnchorChosen()) return;
  long start = 0;
  long end = 0;
  _controller.GetSel(start, end);
  const PreviewSource source = ChoosePreviewSource(_controller.GetText(), start, end);
  _controller.RememberSelection(source.restoreStart, source.restoreEnd);
  if (SpokenText(source.text).empty()) {
    TtsNotices::Toast(GetHWND(),
                      source.fromSelection ? L"选择试听的文本为空！" : L"试听的文本为空！");
  } else {
    // The limit counts spoken units, so a tag such as "[break=500]" uses none of it and the text
    // sent can be longer than kPreviewLimit.
    StartTextToAudioTask(TruncateMarkupText(source.text, kPreviewLimit), true);
    ReportTtsTest();
  }
  _controller.ArmRestore(fromKeyboard);
}

void CTextToAudioWnd::OnStartConvert() {
  if (!TtsPlugInReady() || !_controller.CheckAnchorChosen()) return;
  const std::string voiceId = _controller.CurrentAnchor();
  const std::size_t cut = voiceId.find('_');
  // Reports the part after the first underscore: "a_b_c" gives "b_c", and an id without one goes
  // whole.
  ReportSoundEffects("3", cut == std::string::npos ? voiceId : voiceId.substr(cut + 1));
  const std::wstring text = _controller.GetText();
  const std::wstring spoken = SpokenText(text);
  if (spoken.empty()) {
    TtsNotices::Toast(GetHWND(), L"请输入要转换的文本！");
    return;
  }
  // "text" keeps the markup so that the clip can be edited again; "formattext" holds what is
  // spoken.
  _clipJson["text"] = WideToUtf8(text);
  _clipJson["formattext"] = WideToUtf8(spoken);
  StartTextToAudioTask(text, false);
}

void CTextToAudioWnd::StartTextToAudioTask(const std::wstring& text, bool preview) {
  const TtsVoiceSettings settings = _controller.VoiceSettings();
  const TtsClipRequest request =
      BuildClipRequest(text, preview, settings, TtsData().GetCatalogueStore(), CurrentCommonKeys());
  if (preview && !request.effectIds.empty())
    ReportSoundEffects("1", TextToAudioWndJoinIds(request.effectIds));
  // Previews write these too, which does no harm to the clip: a conversion sets all four again
  // before its job starts.
  _clipJson["anchorId"] = settings.voiceId;
  _clipJson["volume"] = settings.volume;
  _clipJson["speech_rate"] = settings.speed;
  _clipJson["pitch_rate"] = settings.pitch;
  // The player's library is bound while the speech is being made, not when it has come.
  if (preview) StartDeferredMediaPlayerInit();
  // request.extra travels as tag2 and comes back with the result, where OnSpeechResult reads the
  // mode from it.
  StartJob(request.funcType, JsonToString(request.extra), JsonToString(request.params),
           preview ? L"正在处理试听文本..." : L"正在生成配音...");
}

void CTextToAudioWnd::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (!msg || !msg->isResult) return;
  // Drops results of other callers' tasks. With no job pending the id is 0, which no started task
  // has.
  if (msg->taskId != _pendingTaskId) return;
  _pendingTaskId = 0;
  TtsNotices::CloseBusy(GetHWND());
  if (msg->funcType == FFMPEG_FUNC_WORD_PARSE) {
    // The failure is shown here: the main window lies behind this modal window.
    if (!msg->isSuccess) {
      TtsNotices::Toast(GetHWND(), TaskFailureText(L"导入word文档失败!", *msg));
      return;
    }
    _controller.ApplyDocumentText(Utf8ToWide(JsonGetString(msg->result, "text", "")));
    return;
  }
  OnSpeechResult(*msg);
}

void CTextToAudioWnd::OnSpeechResult(const FFMpegFuncMsg& msg) {
  Json::Value extra;
  ParseJson(msg.tag2, extra);
  // A tag that doesn't parse or lacks the mode counts as 0, a finished clip.
  const int mode = extra.isObject() ? JsonGetInt(extra, "trylistenmode", 0) : 0;
  if (!msg.isSuccess) {
    TtsNotices::Toast(GetHWND(), TaskFailureText(L"文字生成语音失败！", msg));
    return;
  }
  const std::string file = JsonGetString(msg.result, "file", "");
  if (mode == 0) {
    _clipJson["duration"] = JsonGetInt(msg.result, "duration", 0);
    _clipJson["channels"] = JsonGetInt(msg.result, "channels", 0);
    _clipJson["audiopath"] = file;
    _clipJsonText = JsonToString(_clipJson);
    // SetClip starts from this when the window is next opened without a clip.
    LastTextToAudioJson() = _clipJsonText;
    ClosePopup(1);
    return;
  }
  // Silence only earns a hint; the preview still plays.
  if (GetSystemVolume() < 1)
    TtsNotices::MuteToast(UIMgr::Instance().GetMainWnd() ? UIMgr::Instance().GetMainWnd()->GetHWND()
                                                         : GetHWND());
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  // Stopped before this window switches to its preview: the stop note of an older preview of
  // this window would otherwise switch it straight back.
  player.Stop();
  _controller.ShowPreview(Utf8ToWide(JsonGetString(msg.result, "text", "")),
                          JsonGetString(msg.result, "sentencestext", ""));
  ReportTtsTestSuccess();
  player.SetCallback(this, file, msg.tag2);
  if (!player.Open(Utf8ToWide(file))) {
    _controller.ShowEditor();
    TtsNotices::Toast(GetHWND(), L"播放失败!");
    return;
  }
  // Set before Play, so that a stop note arriving during the call is not overwritten.
  _isPreviewPlaying = true;
  player.Play();
}

int CTextToAudioWnd::OnStop(const std::string&, const std::string&, void*) {
  _isPreviewPlaying = false;
  _controller.ShowEditor();
  return -1;
}

// Passes the playing position to the controller, which got the sentence data in ShowPreview.
int CTextToAudioWnd::OnProgress(int positionMs, const std::string&, const std::string&, void*) {
  _controller.OnPreviewProgress(positionMs);
  return -1;
}
