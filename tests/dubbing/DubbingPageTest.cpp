// The dubbing page offscreen: a video made by ffmpeg, clips, muted ranges and recognised
// subtitles through the page's own controls, the preview's overlay, and the export run for real.
#include "dubbing/PageVideoDubbing.h"

#include <gtest/gtest.h>

#include <vlc/vlc.h>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "DubbingPageFixture.h"
#include "FakeDubbingPageHost.h"
#include "Task/FFMpegFuncTask.h"
#include "TimeAxisTestSupport.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIEdit.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "logic/BaseAsyncTask.h"
#include "media/MediaInfoWork.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "support/TempFolder.h"
#include "ui/PageTaskHandOver.h"
#include "ui/TaskListFly.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;

using namespace dubbing_page;

namespace {

// The per-user folder (settings, the remembered output folder) is the test program's own.
class PerUserFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    _folder = std::make_unique<testing_support::TempFolder>();
    setenv("XDG_DATA_HOME", _folder->Utf8("data").c_str(), 1);
  }
  void TearDown() override { _folder.reset(); }

 private:
  std::unique_ptr<testing_support::TempFolder> _folder;
};
const auto* const kPerUserFolder = ::testing::AddGlobalTestEnvironment(new PerUserFolder);

TEST_F(DubbingPageTest, ClipsMutedRangeRecognisedSubtitlesPreviewAndExport) {
  const std::string video = MakeVideo("源 video.mp4", "320x240", true);
  const std::string speech = MakeTone("speech.wav", 1.0);
  const std::string late = MakeTone("late.wav", 1.0);
  LoadVideo(video);
  ASSERT_NE(page->GetVideoRecord(), nullptr);
  EXPECT_TRUE(host.editingLayout);
  EXPECT_EQ(window.Find<CTabLayoutUI>(L"tab_workspace")->GetCurSel(), 1);
  EXPECT_NEAR(Axis()->GetDuration(), 3000, 100);
  EXPECT_EQ(Axis()->GetZoom(), 11);

  // A text clip through the pop-up, at the play head.
  host.popUp = [&](std::string& json) {
    json = R"({"formattext":"你好","duration":1000,"channels":1,"audiopath":")" + speech + "\"}";
  };
  Axis()->SetPlayPos(200, false);
  Click(L"btn_add_text");
  AudioElementMap clips;
  Axis()->GetAudioElements(clips);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips.begin()->second->_begin, 200);
  EXPECT_EQ(clips.begin()->second->_source, 1);

  // An audio file clip that runs past the video's end.
  Axis()->SetPlayPos(2500, false);
  host.files.push_back(Utf8ToWide(late));
  Click(L"btn_add_audio");
  ASSERT_EQ(Deliver(), 1);
  Axis()->GetAudioElements(clips);
  ASSERT_EQ(clips.size(), 2u);

  // A muted range at 1000.
  Axis()->SetPlayPos(1000, false);
  Click(L"btn_add_muffling");
  MufflingElementMap muted;
  Axis()->GetMufflingElements(muted);
  ASSERT_EQ(muted.size(), 1u);
  EXPECT_EQ(muted.begin()->second->_end, 6000);

  // Recognition: the text clip's speech has braces and a line break, the file clip fails.
  recognised[speech] = R"([{"text":"{\\b1}大家好\n第二行。","begin_time":0,"end_time":800}])";
  Click(L"btn_reg_audio_subtitle");
  EXPECT_TRUE(host.busy);
  EXPECT_EQ(host.busyTexts.back(), L"正在识别配音字幕(1/2)");
  EXPECT_EQ(Deliver(), 2);
  EXPECT_FALSE(host.busy) << "the main window would stay disabled";
  EXPECT_EQ(host.toasts.back(), L"配音字幕识别成功1个,失败1个");
  SubtitleElementMap subtitles;
  Axis()->GetSubtitleElements(subtitles);
  ASSERT_EQ(subtitles.size(), 1u);
  EXPECT_EQ(subtitles.begin()->second->_begin, 200);
  EXPECT_EQ(window.Find<CContainerUI>(L"list_subtitle")->GetCount(), 1);
  // The project survives the half-failed batch: both clips, the range and the line stay.
  Axis()->GetAudioElements(clips);
  EXPECT_EQ(clips.size(), 2u);

  // Preview at 500 ms: the line shows over the video.
  page->UpdatePlayTime(500, 3000);
  const VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player->ClipOverlay().Elements().size(), 0u);
  page->UpdatePlayTime(2900, 3000);
  EXPECT_EQ(player->ClipOverlay().Elements().size(), 0u);

  // Export through the task centre, then run it.
  Click(L"btn_start_convert");
  ASSERT_EQ(host.pending.size(), 1u);
  const FakeDubbingPageHost::Task exportTask = host.pending.front();
  EXPECT_EQ(exportTask.funcType, FFMPEG_FUNC_VIDEO_DUBBING);
  EXPECT_TRUE(exportTask.showInTaskCentre);
  EXPECT_EQ(host.toasts.back(), L"任务已成功添加到任务列表处理!");
  const Json::Value& request = exportTask.params;
  EXPECT_EQ(request["input"]["audio"].size(), 2u);
  EXPECT_EQ(request["input"]["muffling"][0]["begin"].asInt(), 1000);
  ASSERT_TRUE(request.isMember("subtitlefile"));
  const std::string ass = ReadAll(dir.Utf8("Temp/" + request["subtitlefile"].asString()));
  EXPECT_NE(ass.find("\\{\\\u2060b1\\}大家好\\N第二行"), std::string::npos) << ass;

  // The page closing while the export runs leaves the task whole.
  window.Find<CContainerUI>(L"host")->Remove(page);
  page = nullptr;
  ASSERT_EQ(Deliver(), 1);
  const std::string output = request["output"].asString();
  ASSERT_TRUE(std::filesystem::exists(output)) << output;

  // Frames: the subtitle burns into the bottom of the picture at 0.5 s.
  const std::string frameOut = dir.Utf8("out.gray"), frameIn = dir.Utf8("in.gray");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-ss", "0.5", "-i", output, "-frames:v", "1", "-f",
                                    "rawvideo", "-pix_fmt", "gray", frameOut}));
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-ss", "0.5", "-i", video, "-frames:v", "1", "-f",
                                    "rawvideo", "-pix_fmt", "gray", frameIn}));
  const std::string a = ReadAll(frameOut), b = ReadAll(frameIn);
  ASSERT_EQ(a.size(), 320u * 240u);
  ASSERT_EQ(b.size(), a.size());
  int changedBottom = 0, changedTop = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const int d = std::abs(static_cast<unsigned char>(a[y * 320 + x]) -
                             static_cast<unsigned char>(b[y * 320 + x]));
      // Two lines of 40-px text stand on the bottom margin: the upper third stays the video's.
      if (d > 60 && y > 140) ++changedBottom;
      if (d > 60 && y < 80) ++changedTop;
    }
  EXPECT_GT(changedBottom, 150) << "no subtitle in the bottom band";
  EXPECT_EQ(changedTop, 0);

  // Audio: present for the whole video.
  const std::string pcm = dir.Utf8("out.pcm");
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-i", output, "-map", "0:a", "-ac", "1", "-ar", "8000", "-f", "s16le", pcm}));
  const std::string samples = ReadAll(pcm);
  EXPECT_GT(samples.size(), 2u * 8000u * 25 / 10);
  // The video's own tone plays before the muted range and is gone inside it, where no clip
  // plays either (the text clip ends at 1.2 s, the file clip starts at 2.5 s).
  const auto peak = [&](double from, double to) {
    int most = 0;
    for (size_t i = static_cast<size_t>(from * 8000); i < static_cast<size_t>(to * 8000); ++i) {
      if (2 * i + 1 >= samples.size()) break;
      const auto lo = static_cast<unsigned char>(samples[2 * i]);
      const auto hi = static_cast<unsigned char>(samples[2 * i + 1]);
      const int value = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
      most = std::max(most, std::abs(value));
    }
    return most;
  };
  EXPECT_GT(peak(0.02, 0.18), 1000) << "the video's tone before the muted range";
  EXPECT_LT(peak(1.4, 2.3), 33) << "sound inside the muted range (above -60 dBFS)";
}

TEST_F(DubbingPageTest, SilentOddAndPictureLessVideos) {
  LoadVideo(MakeVideo("silent.mp4", "321x241", false));
  ASSERT_NE(page->GetVideoRecord(), nullptr);
  const int width = page->GetVideoRecord()->width;
  EXPECT_GE(width, 320);
  Click(L"btn_add_muffling");
  EXPECT_EQ(host.boxes.back(), L"视频中不含音频，无需添加消音!");
  Click(L"btn_reg_video_subtitle");
  EXPECT_EQ(host.boxes.back(), L"您选择的视频不含音频，无法识别原声字幕！");
  Click(L"btn_reg_audio_subtitle");
  EXPECT_EQ(host.boxes.back(), L"您还未添加配音，无法识别配音字幕！");
  Json::Value request;
  std::wstring error;
  ASSERT_TRUE(page->BuildExportRequest(request, error));
  EXPECT_FALSE(request["input"]["video"]["haveaudio"].asBool());

  // An audio file under a video's name: refused, the loaded video stays.
  host.answers.push_back(1);
  LoadVideo(MakeTone("tone.mp4", 1.0));
  EXPECT_EQ(host.tips.back(), L"无法读取视频画面，请换一个视频");
  EXPECT_EQ(page->GetVideoRecord()->width, width);
}

TEST_F(DubbingPageTest, SecondVideoAskedAndCancelKeepsTheProject) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  LoadVideo(video);
  Axis()->AddMufflingElement(L"消声片段", 0, 500);
  Axis()->AddSubtitleElement(L"一", "", 100, 900);
  host.answers.push_back(1);
  LoadVideo(video);
  EXPECT_EQ(host.boxes.back(), L"是否要清空上一次视频配音配置？");
  SubtitleElementMap subtitles;
  Axis()->GetSubtitleElements(subtitles);
  EXPECT_EQ(subtitles.size(), 1u);
  host.answers.push_back(0);
  LoadVideo(video);
  Axis()->GetSubtitleElements(subtitles);
  EXPECT_TRUE(subtitles.empty());
  EXPECT_EQ(window.Find<CContainerUI>(L"list_subtitle")->GetCount(), 0);
}

// What a person types into a subtitle line, in the list or in the panel, ctrl+z takes back and
// ctrl+y puts in again.
TEST_F(DubbingPageTest, SubtitleLinesUndoAndRedoTyping) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const std::string a = Axis()->AddSubtitleElement(L"一", "", 100, 400);
  std::string c1, c2;
  page->OnElementSelectChanged(kSubtitleElement, a, true, c1, c2, 0);
  auto* list = window.Find<CContainerUI>(L"list_subtitle");
  auto* panel = window.Find<CControlUI>(L"ver_set_subtitle_text");
  ASSERT_TRUE(list && panel);
  struct Line {
    const char* where;
    std::function<CControlUI*()> find;
  } lines[] = {
      {"the panel", [&] { return window.pm.FindSubControlByName(panel, L"edit_subtitle"); }},
      {"the list",
       [&] { return window.pm.FindSubControlByName(list->GetItemAt(0), L"edit_subtitle"); }},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.where);
    window.Find<CTabLayoutUI>(L"tab_material")
        ->SelectItem(line.where == std::string("the panel") ? 2 : 3);
    window.pm.UpdateLayout();
    CControlUI* edit = line.find();
    ASSERT_TRUE(edit && edit->IsVisible());
    const std::wstring before = edit->GetText();
    duitest::ClickControl(window.GetHWND(), edit);
    duitest::KeyClick(window.GetHWND(), Qt::Key_End);
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B}) duitest::KeyClick(window.GetHWND(), key);
    ASSERT_EQ(std::wstring(line.find()->GetText()), before + L"ab");
    duitest::KeyClick(window.GetHWND(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(std::wstring(line.find()->GetText()), before);
    EXPECT_EQ(Axis()->GetSubtitleElement(a)->_text, before);
    duitest::KeyClick(window.GetHWND(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(std::wstring(line.find()->GetText()), before + L"ab");
    EXPECT_EQ(Axis()->GetSubtitleElement(a)->_text, before + L"ab");
  }
}

TEST_F(DubbingPageTest, SubtitleListOrderEditingAndDeleting) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const std::string a = Axis()->AddSubtitleElement(L"五", "", 2500, 2900);
  Axis()->AddSubtitleElement(L"一", "", 100, 400);
  Axis()->AddSubtitleElement(L"三", "", 1000, 1400);
  auto* list = window.Find<CContainerUI>(L"list_subtitle");
  ASSERT_EQ(list->GetCount(), 3);
  const auto textAt = [&](int i) {
    return std::wstring(
        window.pm.FindSubControlByName(list->GetItemAt(i), L"edit_subtitle")->GetText());
  };
  const auto numberAt = [&](int i) {
    return std::wstring(
        window.pm.FindSubControlByName(list->GetItemAt(i), L"lbl_subtitle_no")->GetText());
  };
  EXPECT_EQ(textAt(0), L"一");
  EXPECT_EQ(textAt(2), L"五");
  EXPECT_EQ(numberAt(2), L"3");

  // Selecting a subtitle shows it in the panel; typing in another row leaves the panel alone.
  std::string c1, c2;
  page->OnElementSelectChanged(kSubtitleElement, a, true, c1, c2, 0);
  auto* panel = window.Find<CControlUI>(L"ver_set_subtitle_text");
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_EQ(window.Find<CTabLayoutUI>(L"tab_material")->GetCurSel(), 2);
  CControlUI* rowEdit = window.pm.FindSubControlByName(list->GetItemAt(0), L"edit_subtitle");
  rowEdit->SetText(L"一一");
  window.pm.SendNotify(rowEdit, L"textchanged");
  EXPECT_EQ(std::wstring(window.pm.FindSubControlByName(panel, L"edit_subtitle")->GetText()),
            L"五");
  EXPECT_EQ(Axis()->GetSubtitleElement(a)->_text, L"五");

  // Deleting the panel's subtitle from its row goes back to the output page.
  window.pm.SendNotify(window.pm.FindSubControlByName(list->GetItemAt(2), L"btn_delete"), L"click");
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_EQ(window.Find<CTabLayoutUI>(L"tab_material")->GetCurSel(), 0);

  // Clearing asks; Cancel keeps the track.
  host.answers = {1, 0};
  Click(L"btn_clear_subtitle");
  EXPECT_EQ(list->GetCount(), 2);
  Click(L"btn_clear_subtitle");
  EXPECT_EQ(list->GetCount(), 0);
}

// An element's own menu can delete it or clear its track; the axis then still reports the
// state the element had, and no panel may come back for an element that is gone.
TEST_F(DubbingPageTest, NoPanelForAnElementItsOwnMenuRemoved) {
  struct Case {
    int kind;
    int item;
    const wchar_t* panel;
  };
  const Case cases[] = {{kAudioElement, 1, L"hor_sel_audio_volume"},
                        {kAudioElement, 2, L"hor_sel_audio_volume"},
                        {kSubtitleElement, 0, L"ver_set_subtitle_text"},
                        {kSubtitleElement, 1, L"ver_set_subtitle_text"}};
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  axistest::ScriptedPrompts prompts;
  page->SetTimeAxisPrompts(&prompts);
  auto* tab = window.Find<CTabLayoutUI>(L"tab_material");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", menu item " << c.item);
    const std::string id =
        c.kind == kAudioElement
            ? Axis()->AddAudioElement(L"/tmp/a.mp3", "", L"配音片段", 500, 1500, 0, 1, "")
            : Axis()->AddSubtitleElement(L"字幕", "", 500, 1500);
    window.pm.UpdateLayout();
    COptionUI* ctrl = Axis()->FindElementControl(c.kind, id);
    ASSERT_NE(ctrl, nullptr);
    ctrl->Selected(true, false);
    std::string c1, c2;
    page->OnElementSelectChanged(c.kind, id, true, c1, c2, 0);
    auto* panel = window.Find<CControlUI>(c.panel);
    ASSERT_TRUE(panel->IsVisible());
    window.pm.SendNotify(ctrl, L"clickmenuitem", c.item);
    ASSERT_FALSE(Axis()->GetAudioElement(id) || Axis()->GetSubtitleElement(id));
    EXPECT_FALSE(panel->IsVisible()) << "a panel bound to a deleted element";
    EXPECT_EQ(std::wstring(panel->GetUserData()), L"");
    EXPECT_NE(tab->GetCurSel(), 2) << "the text page shown for a deleted subtitle";
  }
  EXPECT_EQ(prompts.asked.size(), 4u);
}

// A long recognition lays its lines as one batch: the list is put in order once, not after
// every line (600 sorts of 600 rows took over a second to lay out).
TEST_F(DubbingPageTest, RecognisedLinesAreSortedOncePerBatch) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  LoadVideo(video);
  constexpr int kLines = 600;
  Json::Value sentences(Json::arrayValue);
  for (int i = 0; i < kLines; ++i) {
    const int begin = (i * 7919 % kLines) * 4;  // every slot once, out of order
    Json::Value line;
    line["text"] = "句" + std::to_string(begin);
    line["begin_time"] = begin;
    line["end_time"] = begin + 3;
    sentences.append(line);
  }
  recognised[video] = JsonToString(sentences);
  auto* counted = static_cast<TestDubbingPage*>(page);
  Click(L"btn_reg_video_subtitle");
  counted->sorts = 0;
  ASSERT_EQ(Deliver(), 1);
  auto* list = window.Find<CContainerUI>(L"list_subtitle");
  ASSERT_EQ(list->GetCount(), kLines);
  EXPECT_EQ(counted->sorts, 1);
  for (int i : {0, 1, kLines / 2, kLines - 1}) {
    CControlUI* row = list->GetItemAt(i);
    EXPECT_EQ(std::wstring(window.pm.FindSubControlByName(row, L"edit_subtitle")->GetText()),
              L"句" + std::to_wstring(i * 4));
    EXPECT_EQ(std::wstring(window.pm.FindSubControlByName(row, L"lbl_subtitle_no")->GetText()),
              std::to_wstring(i + 1));
  }
  // A single line added by hand still finds its place at once.
  Axis()->AddSubtitleElement(L"中间", "", 6, 7);
  ASSERT_EQ(list->GetCount(), kLines + 1);
  EXPECT_EQ(
      std::wstring(window.pm.FindSubControlByName(list->GetItemAt(2), L"edit_subtitle")->GetText()),
      L"中间");
}

TEST_F(DubbingPageTest, FontDownloadThatFailsRestoresTheFontAndEnablesTheWindow) {
  auto* combo = window.Find<CComboUI>(L"combo_font_name");
  ASSERT_GE(combo->GetCount(), 20);
  const std::wstring before = page->GetFontName();
  const int first = combo->GetCount() - 20;
  combo->SelectItem(first, false, true);
  ASSERT_EQ(host.downloads.size(), 1u);
  EXPECT_EQ(host.downloads[0].url, host.downloadHost + "/font/font1.ttf");
  EXPECT_EQ(host.downloads[0].localPath, dir.Wide("Font/font1.ttf"));
  EXPECT_TRUE(host.busy);
  DownloadFileMsg failed;
  failed.callerTag = host.downloads[0].callerTag;
  failed.secondTag = host.downloads[0].secondTag;
  page->OnDownloadFile(failed);
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(host.toasts.back(), L"下载字体失败!");
  EXPECT_EQ(page->GetFontName(), before);

  // A page served over the font's address is not a font: removed, not registered.
  dir.Write("Font/font1.ttf", "<html>busy</html>");
  DownloadFileMsg html = failed;
  html.localPath = dir.Wide("Font/font1.ttf");
  combo->SelectItem(first, false, true);
  EXPECT_FALSE(host.busy) << "a file already there is not downloaded again";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Font/font1.ttf"));
  EXPECT_TRUE(page->InstalledFonts().empty());

  // A download that cannot start does not leave the window disabled either.
  host.refuseDownloads = true;
  combo->SelectItem(first + 1, false, true);
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(host.toasts.back(), L"下载字体失败!");
}

TEST_F(DubbingPageTest, ExportRefusedIntoAFolderThatCannotHoldIt) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  dir.Write("blocker", "x");
  host.outputDir = dir.Wide("blocker/out/");
  Click(L"btn_start_convert");
  EXPECT_TRUE(host.pending.empty());
  EXPECT_EQ(host.boxes.back(), L"输出路径无法写入，请重新选择输出路径!");
  // The temporary folder failing for the subtitle file is told, not sent on.
  host.outputDir = dir.Wide("out/");
  host.tempDir = dir.Wide("blocker/Temp/");
  Axis()->AddSubtitleElement(L"一", "", 100, 400);
  Click(L"btn_start_convert");
  EXPECT_TRUE(host.pending.empty());
  EXPECT_EQ(host.boxes.back(), L"字幕文件写入失败，请检查磁盘空间");
}

}  // namespace
