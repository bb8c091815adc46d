// The export: the project becomes one dubbing task for the task centre, its subtitles an ASS
// file in the store's temporary folder.
#include <unistd.h>

#include "Task/FFMpegFuncMsg.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "dubbing/AssSubtitleFile.h"
#include "dubbing/DubbingExportRequest.h"
#include "dubbing/IDubbingPageHost.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/SubtitleFontHeight.h"
#include "dubbing/SubtitleFonts.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UICombo.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "ui/TaskListFly.h"

using namespace DuiLib;

namespace {

// The nearest folder of the path that exists can take a new file (the export creates the rest).
bool FolderWritable(const std::wstring& folder) {
  // Trailing slashes are cut so that each step up drops one real folder name; a lone "/" stays.
  std::wstring probe = folder;
  while (!probe.empty() && probe.back() == L'/' && probe.size() > 1) probe.pop_back();
  // Climbs until a folder exists: for /a/b/c with only /a present it tries /a/b and then /a. A
  // relative path that runs out of slashes is refused.
  while (!probe.empty() && !FolderExists(probe)) {
    // A file where a folder of the path should be: nothing can be written below it.
    if (RegularFileExists(probe)) return false;
    const size_t slash = probe.find_last_of(L'/');
    if (slash == std::wstring::npos) return false;
    probe = slash == 0 ? L"/" : probe.substr(0, slash);
  }
  // Creating an entry in a folder needs both the write and the search permission. An empty path
  // fails here.
  return !probe.empty() && ::access(WideToUtf8(probe).c_str(), W_OK | X_OK) == 0;
}

// The fallback stands in when the skin has no such slider.
int SliderValue(CSliderUI* slider, int otherwise) {
  return slider ? slider->GetValue() : otherwise;
}

}  // namespace

// On entry path is the folder, on success the written file. False has two meanings: with error
// empty there is nothing to write, with error set the writing failed. The caller has to tell them
// apart.
bool CPageVideoDubbing::WriteAssSubtitleFile(int width, int height, std::wstring& path,
                                             std::wstring& error) {
  if (!_timeAxis) return false;
  SubtitleElementMap subtitles;
  _timeAxis->GetSubtitleElements(subtitles);
  if (subtitles.empty()) return false;
  AssSubtitleStyle style;
  style.fontName = SubtitleFaceName();
  style.bold = SubtitleFaceBold();
  // Measured on the font the preview draws with, which for an installed download is its file,
  // while fontName is the family name. The fallbacks 40 and 0 below match those in
  // ApplySubtitleFont, so picture and export agree.
  style.heightPerEm = SubtitleFontHeightPerEm(PreviewFont());
  style.fontSize = SliderValue(Find<CSliderUI>(L"slider_font_size"), 40);
  style.transparency = SliderValue(Find<CSliderUI>(L"slider_font_transparent"), 0);
  if (auto* button = Find<CControlUI>(L"btn_sel_font_color"))
    style.colour = static_cast<uint32_t>(button->GetTag());
  const std::string content = BuildAssContent(width, height, style, subtitles);
  std::wstring written;
  if (!WriteAssFile(content, path, written)) {
    LOG_ERROR(L"the subtitle file could not be written into %ls", path.c_str());
    error = L"字幕文件写入失败，请检查磁盘空间";
    return false;
  }
  path = written;
  return true;
}

// Gathers the video's data, the state of the controls and the axis's elements into one request. A
// control missing from the skin leaves the default of its choice in place. Without a video it
// returns false and sets no error.
bool CPageVideoDubbing::BuildExportRequest(Json::Value& request, std::wstring& error) {
  if (!Video()) return false;
  DubbingVideoInfo video;
  video.path = Video()->filePath;
  video.durationMs = Video()->duration;
  video.width = Video()->width;
  video.height = Video()->height;
  video.videoBitrate = Video()->videoBitrate;
  video.videoFormat = Video()->videoFormat;
  video.audioFormat = Video()->audioFormat;

  DubbingExportChoices choices;
  if (auto* combo = Find<CComboUI>(L"combo_video_size")) choices.sizeIndex = combo->GetCurSel();
  if (auto* combo = Find<CComboUI>(L"combo_video_format")) choices.formatIndex = combo->GetCurSel();
  choices.videoVolume = SliderValue(Find<CSliderUI>(L"slider_video_vol"), 100);
  if (auto* opt = Find<COptionUI>(L"opt_muffling_at_audio"))
    choices.mutedUnderClips = opt->IsSelected();
  choices.rootDir = _host->GetStoreTempDir();
  // File names are appended directly to this folder. An empty one stays empty, as a slash alone
  // would point at the root.
  if (!choices.rootDir.empty() && choices.rootDir.back() != L'/') choices.rootDir += L'/';

  AudioElementMap clips;
  MufflingElementMap muffling;
  if (_timeAxis) {
    _timeAxis->GetAudioElements(clips);
    _timeAxis->GetMufflingElements(muffling);
  }
  std::wstring assPath = choices.rootDir;
  // No subtitles is no failure: the export goes on without a subtitle file. Only a set error stops
  // it, or the user would get a video that silently lacks its subtitles.
  if (WriteAssSubtitleFile(video.width, video.height, assPath, error)) {
    choices.subtitleFile = assPath;
  } else if (!error.empty()) {
    return false;
  }
  // The music file may have been moved or deleted since it was chosen; the export then runs
  // without music.
  if (!_bgMusicPath.empty() && RegularFileExists(_bgMusicPath)) {
    choices.musicPath = _bgMusicPath;
    choices.musicVolume = SliderValue(Find<CSliderUI>(L"slider_bgm_vol"), 100);
    if (auto* edit = Find<CEditUI>(L"edit_bgm_delay")) choices.musicDelayText = edit->GetText();
  }
  choices.output = MakeOutputFileName(video.path, ExportExtension(choices.formatIndex), L"", L"");
  request = BuildDubbingExportRequest(video, clips, muffling, choices);
  // A downloaded font is known to this program only; the export's subtitle filter gets its folder.
  if (!choices.subtitleFile.empty() && FindDownloadableFont(_fontName))
    request["fontsdir"] = WideToUtf8(_host->GetStoreFontDir());
  return true;
}

// The output path is checked first, then the plug-in and the video, and the request is built last
// because that step writes the subtitle file. Every exit returns true, a refused start included.
bool CPageVideoDubbing::OnStart(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK) return true;
  const std::wstring outputDir = GetOutputDir();
  // Asked before the folder test so that a missing disk gets its own message and not the one about
  // writing.
  if (!DriveOfPathExists(outputDir)) {
    _host->ShowMsgBox(L"", L"输出路径所在磁盘不存在，请重新选择输出路径!", 1, false);
    return true;
  }
  if (!FolderWritable(outputDir)) {
    _host->ShowMsgBox(L"", L"输出路径无法写入，请重新选择输出路径!", 1, false);
    return true;
  }
  if (_host->CheckFFmpegPlugIn() != 0) return true;
  if (!Video()) return true;
  Json::Value request;
  std::wstring error;
  if (!BuildExportRequest(request, error)) {
    // An empty error means there is no text to show, so the start ends quietly.
    if (!error.empty()) _host->ShowMsgBox(L"提示", error, 1, false);
    return true;
  }
  _host->ReportEvent("start_synthesis");
  // The tip, the flying picture and the toast all announce a queued task, so they come only after
  // this call has succeeded.
  if (!StartTask(FFMPEG_FUNC_VIDEO_DUBBING, request, true, Json::Value())) {
    _host->ShowMsgBox(L"提示", L"任务添加失败，请稍后重试", 1, false);
    return true;
  }
  _host->ShowTaskCentreTip();
  // The tool tree is hidden while the editor is shown: the picture flies to the button that
  // leads to the task list.
  FlyToTaskList(L"Public/icon_video.png", msg->pSender, TaskListFlyTarget::kGoToTaskListButton);
  _host->ShowToast(L"任务已成功添加到任务列表处理!");
  return true;
}
