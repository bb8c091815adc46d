// Putting material on the time axis: clips, muted segments, the subtitle editor and colour, and
// the subtitle recognition of the clips and of the video.
#include <QWidget>

#include <algorithm>

#include "Task/FFMpegFuncMsg.h"
#include "base/Encoding.h"
#include "base/FailureReason.h"
#include "base/JsonHelper.h"
#include "dubbing/IDubbingPageHost.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/SelectFontColorWnd.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UIEdit.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"

using namespace DuiLib;

namespace {

TNotifyUI* PageVideoDubbingMaterialAsNotify(void* param) { return static_cast<TNotifyUI*>(param); }

bool PageVideoDubbingMaterialIsClick(void* param) {
  return PageVideoDubbingMaterialAsNotify(param) &&
         PageVideoDubbingMaterialAsNotify(param)->sType == DUI_MSGTYPE_CLICK;
}

// A path without a slash comes back whole: find_last_of gives npos, and npos + 1 wraps to 0.
// "/a/b.wav" gives "b.wav".
std::wstring FileNameOf(const std::wstring& path) {
  return path.substr(path.find_last_of(L'/') + 1);
}

}  // namespace

// Without a time axis the answer is also true, so the add handlers do nothing, and do it silently.
// The tip appears only when the count has really reached kMaxClips.
bool CPageVideoDubbing::ClipLimitReached() {
  if (!_timeAxis) return true;
  AudioElementMap clips;
  _timeAxis->GetAudioElements(clips);
  if (clips.size() < static_cast<size_t>(kMaxClips)) return false;
  ShowTip(L"最多只能添加" + std::to_wstring(kMaxClips) + L"段配音");
  return true;
}

bool CPageVideoDubbing::OnAddText(void* param) {
  if (PageVideoDubbingMaterialIsClick(param) && !ClipLimitReached()) EditTextClip("");
  return true;
}

bool CPageVideoDubbing::OnAddAudio(void* param) {
  if (PageVideoDubbingMaterialIsClick(param) && !ClipLimitReached()) ChooseClipAudioFile("");
  return true;
}

// Puts a probed sound file on the axis at the play head. An empty id adds a new clip; any other id
// names the clip whose file is replaced, and that clip is also given the play head as its begin.
void CPageVideoDubbing::OnClipFileInfo(const Json::Value& result) {
  if (!_timeAxis) return;
  const std::string id = JsonGetString(result, "id", "");
  const std::wstring path = Utf8ToWide(JsonGetString(result, "file", ""));
  const int64_t duration = JsonGetInt64(result, "duration", 0);
  if (path.empty() || duration <= 0) {
    ShowTip(L"该音频文件没有可播放的声音");
    return;
  }
  int channels = JsonGetInt(result, "channels", 0);
  const int begin = _timeAxis->GetPlayPos();
  // The sum is made in 64 bits and capped, as the axis takes int milliseconds: a begin of
  // 2147480000 plus 10000 would pass INT32_MAX and is held at 2147483647.
  const int64_t end = std::min<int64_t>(int64_t{begin} + duration, INT32_MAX);
  if (id.empty()) {
    _timeAxis->AddAudioElement(path, "", FileNameOf(path), begin, static_cast<int>(end), 0,
                               channels, "");
  } else {
    _timeAxis->UpdateAudioElement(path, "", id, FileNameOf(path), begin, static_cast<int>(end), 0,
                                  channels, "");
  }
}

bool CPageVideoDubbing::OnAddMuffling(void* param) {
  if (!PageVideoDubbingMaterialIsClick(param) || !_timeAxis || !Video()) return true;
  if (!Video()->audioFormat.empty()) {
    const int begin = _timeAxis->GetPlayPos();
    // A new muted segment lasts five seconds from the play head: at 12000 ms it covers 12000 to
    // 17000.
    _timeAxis->AddMufflingElement(L"消声片段", begin, begin + 5000);
  } else {
    _host->ShowMsgBox(L"提示", L"视频中不含音频，无需添加消音!", 1, false);
  }
  return true;
}

bool CPageVideoDubbing::OnSubtitleTextChanged(void* param) {
  TNotifyUI* msg = PageVideoDubbingMaterialAsNotify(param);
  if (!msg || msg->sType != DUI_MSGTYPE_TEXTCHANGED) return true;
  auto* panel = Find<CControlUI>(L"ver_set_subtitle_text");
  // The panel's user data holds the id of the subtitle being edited. While it is empty no subtitle
  // is bound to the editor, and a text change is dropped.
  if (!panel || panel->GetUserData().empty()) return true;
  SetSubtitleText(WideToUtf8(panel->GetUserData()), msg->pSender->GetText(), 1);
  return true;
}

// Serves two messages of the same control: a click opens the colour window below it, and
// "my_select" brings the chosen colour back in wParam. The control's tag keeps the colour between
// the two, so the next click opens the window with the current one.
bool CPageVideoDubbing::OnSelectFontColor(void* param) {
  TNotifyUI* msg = PageVideoDubbingMaterialAsNotify(param);
  if (!msg || !msg->pSender) return true;
  if (msg->sType == DUI_MSGTYPE_CLICK) {
    const RECT rc = msg->pSender->GetPos();
    // The window is anchored at the control's lower left corner. GetPos counts from the paint
    // window, so the point is mapped to the screen when there is one.
    POINT pt{rc.left, rc.bottom};
    if (m_pManager && m_pManager->GetPaintWindow()) {
      const QPoint global = m_pManager->GetPaintWindow()->mapToGlobal(QPoint(pt.x, pt.y));
      pt = {global.x(), global.y()};
    }
    CSelectFontColorWnd::Show(m_pManager ? m_pManager->GetPaintWindow() : nullptr, msg->pSender,
                              pt.x, pt.y, static_cast<uint32_t>(msg->pSender->GetTag()));
  } else if (msg->sType == L"my_select") {
    const auto colour = static_cast<uint32_t>(msg->wParam);
    if (auto* show = Find<CControlUI>(L"ctrl_show_color")) show->SetBkColor(colour);
    msg->pSender->SetTag(colour);
    ApplySubtitleFont();
  }
  return true;
}

void CPageVideoDubbing::LaySubtitleLines(const std::string& text, const std::string& ownerId) {
  if (!_timeAxis) return;
  // Hundreds of recognised lines sorted after each one would move rows quadratically often.
  _layingSubtitles = true;
  for (const SentenceLine& line : ParseSentenceLines(text))
    _timeAxis->AddSubtitleElement(line.text, ownerId, line.begin, line.end);
  _layingSubtitles = false;
  SortSubtitleList();
}

// False means the task did not start, so no result will come for this id and the caller must mark
// it failed itself.
bool CPageVideoDubbing::StartRecognition(const std::string& id, const std::wstring& input,
                                         int64_t durationMs, bool isVideo) {
  Json::Value request(Json::objectValue);
  request["lan"] = "zh";
  request["outputformat"] = 0;
  request["input"] = WideToUtf8(input);
  request["fileduration"] = Json::Int64(durationMs);
  request["output"] = WideToUtf8(MakeOutputFileName(input, L".srt", L"", L""));
  request["isvideodubbing"] = true;
  // This object comes back with the result as tag2. OnRecognitionResult reads the id and the kind
  // from it; a missing "isvideo" reads as a clip.
  Json::Value extra(Json::objectValue);
  if (isVideo) extra["isvideo"] = true;
  extra["fileId"] = id;
  return StartTask(FFMPEG_FUNC_AUDIO_TO_TEXT, request, false, extra);
}

// Starts the given clip or, when it is gone or its task won't start, the next one the batch names.
// With A failing and B waiting, MarkFailed returns B and the loop tries that. An empty id ends the
// loop, so callers can pass on whatever the batch returned.
void CPageVideoDubbing::StartClipRecognition(std::string id) {
  const auto exists = [this](const std::string& clipId) {
    return _timeAxis && _timeAxis->GetAudioElement(clipId) != nullptr;
  };
  while (!id.empty()) {
    auto clip = _timeAxis ? _timeAxis->GetAudioElement(id) : nullptr;
    if (clip && StartRecognition(id, clip->_filePath, int64_t{clip->_end} - clip->_begin, false))
      return;
    id = _batch.MarkFailed(id, exists);
  }
}

bool CPageVideoDubbing::OnRecognizeAudioSubtitle(void* param) {
  if (!PageVideoDubbingMaterialIsClick(param) || !_timeAxis) return true;
  _batch.Reset();
  _batchIsVideo = false;
  _batchFailureReason.clear();
  AudioElementMap clips;
  _timeAxis->GetAudioElements(clips);
  std::vector<std::string> toStart;
  for (const auto& [id, clip] : clips) {
    if (!clip) continue;
    // A clip counts as recognised only with text to lay; one whose recognition gave an empty text
    // is recognised again.
    switch (_batch.Add(id, clip->_hasSentences && !clip->_sentencesText.empty())) {
      case RecognitionBatch::kAlreadyRecognised:
        // Only a clip without subtitles gets its stored lines, so a second press doesn't double
        // them.
        if (clip->_subtitleIds.empty()) LaySubtitleLines(clip->_sentencesText, id);
        break;
      case RecognitionBatch::kStartNow:
        // Starting waits until every clip is in the batch: a start that fails asks the batch for
        // the next clip, and the plug-in check has to come first.
        toStart.push_back(id);
        break;
      case RecognitionBatch::kWaiting:
        // Taken up later, when OnResult or MarkFailed returns its id.
        break;
    }
  }
  if (_batch.Empty()) {
    _host->ShowMsgBox(L"提示", L"您还未添加配音，无法识别配音字幕！", 1, false);
    return true;
  }
  // Recognition extracts the sound with the media plug-in: without it every task would fail
  // at once and unexplained. The plug-in check offers the install and tells the user itself.
  if (!toStart.empty() && _host->CheckFFmpegPlugIn() != 0) {
    _batch.Reset();
    return true;
  }
  for (const std::string& id : toStart) StartClipRecognition(id);
  // Also needed when nothing was started: if all clips were recognised already, the batch is done
  // and this shows the outcome at once.
  UpdateRecognitionProgress(1, false);
  return true;
}

bool CPageVideoDubbing::OnRecognizeVideoSubtitle(void* param) {
  if (!PageVideoDubbingMaterialIsClick(param)) return true;
  if (!Video() || Video()->audioFormat.empty()) {
    _host->ShowMsgBox(L"提示", L"您选择的视频不含音频，无法识别原声字幕！", 1, false);
    return true;
  }
  if (!_timeAxis) return true;
  _batch.Reset();
  _batchIsVideo = true;
  _batchFailureReason.clear();
  const std::string fileId = WideToUtf8(Video()->fileId);
  if (_videoRecognised) {
    // The lines go on the axis once: laid again they would burn into the export twice.
    SubtitleElementMap subtitles;
    _timeAxis->GetSubtitleElements(subtitles);
    const bool onAxis = std::any_of(subtitles.begin(), subtitles.end(), [&](const auto& entry) {
      return entry.second && entry.second->_audioId == fileId;
    });
    if (!onAxis) LaySubtitleLines(_videoSentences, fileId);
    _host->ShowToast(L"原声字幕识别成功");
    if (auto* opt = Find<COptionUI>(L"opt_subtitle_list")) opt->Selected(true, true);
    return true;
  }
  // Checked before the id joins the batch, so a refusal leaves the batch empty.
  if (_host->CheckFFmpegPlugIn() != 0) return true;
  _batch.Add(fileId, false);
  if (!StartRecognition(fileId, Video()->filePath, Video()->duration, true)) {
    _batch.MarkFailed(fileId);
    UpdateRecognitionProgress(2, true);
    return true;
  }
  _host->ShowBusyToast(L"正在识别视频原声字幕...");
  return true;
}

void CPageVideoDubbing::OnRecognitionResult(const FFMpegFuncMsg& msg) {
  Json::Value extra;
  ParseJson(msg.tag2, extra);
  const bool isVideo = JsonGetBool("isvideo", extra, false);
  const std::string id = JsonGetString(extra, "fileId", "");
  // Only a member of the batch that runs now counts: anything else would end it early.
  if (!_batch.IsRunning(id)) return;
  if (msg.isSuccess) {
    const std::string text = JsonGetString(msg.result, "text", "");
    if (isVideo) {
      // Another video may have been opened while the task ran; its axis must not get these lines.
      if (Video() && WideToUtf8(Video()->fileId) == id) {
        _videoRecognised = true;
        _videoSentences = text;
        LaySubtitleLines(text, id);
      }
    } else if (_timeAxis && _timeAxis->GetAudioElement(id)) {
      // A clip removed while its task ran gets no lines: they would land at the video's start.
      _timeAxis->SetAudioSentences(id, text);
      LaySubtitleLines(text, id);
    }
  } else if (const std::string reason = TaskFailureReason(msg); !reason.empty()) {
    // One reason serves the whole batch: the latest one that isn't empty.
    _batchFailureReason = Utf8ToWide(reason);
  }
  const auto exists = [this](const std::string& clipId) {
    return _timeAxis && _timeAxis->GetAudioElement(clipId) != nullptr;
  };
  // Every result is counted, even one whose lines were dropped, or the batch would never be done.
  // The progress comes after, as starting the next clip may mark more of them failed.
  StartClipRecognition(_batch.OnResult(id, msg.isSuccess, exists));
  UpdateRecognitionProgress(2, isVideo);
}

void CPageVideoDubbing::UpdateRecognitionProgress(int stage, bool isVideo) {
  const std::wstring text = _batch.ProgressText(isVideo);
  if (!_batch.IsDone()) {
    // Stage 1 opens the busy toast. Later stages only renew one still shown, so a toast that has
    // been closed doesn't come back with each result.
    if (stage == 1 || _host->IsBusyToastShown()) _host->ShowBusyToast(text);
    return;
  }
  _host->CloseBusyToast();
  if (_batch.Failed().empty()) {
    if (auto* opt = Find<COptionUI>(L"opt_subtitle_list")) opt->Selected(true, true);
    _host->ShowToast(text);
  } else {
    _host->ShowToast(WithFailureReason(text, _batchFailureReason));
  }
}
