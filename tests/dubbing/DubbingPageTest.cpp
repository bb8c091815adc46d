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

namespace {

TEST_F(DubbingPageTest, VideoLimitsOfSizeAndLength) {
  dir.Write("big.mp4", "");
  dir.Write("bigger.mp4", "");
  std::filesystem::resize_file(dir.path() / "big.mp4", 2147483648ull);
  std::filesystem::resize_file(dir.path() / "bigger.mp4", 2147483649ull);
  host.files = {dir.Wide("bigger.mp4"), dir.Wide("big.mp4")};
  Click(L"btn_select_file");
  EXPECT_EQ(host.tips.back(), L"只支持大小不超过2G的视频");
  EXPECT_TRUE(host.pending.empty());
  Click(L"btn_select_file");
  ASSERT_EQ(host.pending.size(), 1u);
  host.pending.clear();

  // A length over 30 minutes is refused; exactly 30 minutes loads.
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  for (int64_t duration : {1800001, 1800000}) {
    auto info = std::make_shared<FFMpegFuncMsg>();
    info->funcType = FFMPEG_FUNC_GET_MEDIA_INFO;
    info->isResult = info->isSuccess = true;
    info->paramText = R"({"flag":2})";
    info->result["file"] = video;
    info->result["duration"] = Json::Int64(duration);
    info->result["width"] = 320;
    info->result["height"] = 240;
    page->OnTaskResult(info);
  }
  EXPECT_EQ(host.tips.back().find(L"只支持时长不超过"), 0u);
  ASSERT_NE(page->GetVideoRecord(), nullptr);
  EXPECT_EQ(page->GetVideoRecord()->duration, 1800000);
  EXPECT_EQ(Axis()->GetDuration(), 1800000);
  // Dropped files: only a video counts, its extension in any case.
  host.pending.clear();
  dir.Write("clip.AVI", "x");
  page->AddFiles({dir.Wide("notes.txt"), dir.Wide("clip.AVI")});
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().params["input"].asString(), dir.Utf8("clip.AVI"));
}

}  // namespace

namespace {

// The page as the program makes it: its own skin and page base, the output folder from the
// settings. Its jobs are taken where the page base hands them to the logic manager.
class RealDubbingPageTest : public DubbingPageTest {
 protected:
  void SetUp() override {
    SetOutputPath(dir.Wide("common out"));
    SetPageDirectTaskStarter([this](int funcType, const std::string& paramText,
                                    const std::string& tag1, const std::string& tag2) -> int64_t {
      EXPECT_EQ(tag1, "4");
      Json::Value params, extra;
      ParseJson(paramText, params);
      ParseJson(tag2, extra);
      const std::string id = host.StartPageTask(funcType, params, false, extra);
      return id.empty() ? -1 : std::stoll(id);
    });
    DubbingPageTest::SetUp();
  }
  void TearDown() override {
    DubbingPageTest::TearDown();
    SetPageDirectTaskStarter({});
    SetTaskListFlyObserver({});
  }
  CPageVideoDubbing* MakePage() override { return new CPageVideoDubbing(&host); }
};

TEST_F(RealDubbingPageTest, ExportsIntoTheCommonOutputFolderAfterThePlugInCheck) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  page->AddFiles({Utf8ToWide(video)});
  ASSERT_EQ(Deliver(), 1);
  ASSERT_NE(page->GetVideoRecord(), nullptr);

  // A started export's picture flies from the button to the go-to-task-list button.
  std::vector<std::wstring> flights;
  SetTaskListFlyObserver([&](const std::wstring& image, CControlUI* from, TaskListFlyTarget to) {
    EXPECT_EQ(from, window.Find<CControlUI>(L"btn_start_convert"));
    EXPECT_EQ(to, TaskListFlyTarget::kGoToTaskListButton);
    flights.push_back(image);
  });

  // The export is where this page offers the media plug-in; missing, it stops quietly.
  host.plugInMissing = true;
  Click(L"btn_start_convert");
  EXPECT_EQ(host.plugInChecks, 1);
  EXPECT_TRUE(host.pending.empty());
  EXPECT_TRUE(host.boxes.empty()) << WideToUtf8(host.boxes.back());

  host.plugInMissing = false;
  Click(L"btn_start_convert");
  EXPECT_EQ(host.plugInChecks, 2);
  EXPECT_TRUE(host.boxes.empty()) << WideToUtf8(host.boxes.back());
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().funcType, FFMPEG_FUNC_VIDEO_DUBBING);
  const std::string output = host.pending.front().params["output"].asString();
  EXPECT_EQ(output.rfind(dir.Utf8("common out/视频配音/v(mp4)_"), 0), 0u) << output;
  EXPECT_EQ(host.toasts.back(), L"任务已成功添加到任务列表处理!");
  EXPECT_EQ(flights, std::vector<std::wstring>{L"Public/icon_video.png"});
  ASSERT_EQ(Deliver(), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(output)) << output;
  EXPECT_GT(std::filesystem::file_size(output), 1000u);
  // The folder is shown on the page, as on the other tool pages.
  auto* edit = window.Find<CEditUI>(L"edit_output_path");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(std::wstring(edit->GetText()), GetOutputPath());
}

}  // namespace

namespace {

// The preview of videos of two shapes: a red picture with a yellow bottom band and a blue left
// band, so that a stretched, squeezed or cut picture shows in the pixels.
TEST_F(DubbingPageTest, PreviewShowsTheWholePictureAtItsOwnShapeAboveThePlayBar) {
  struct Case {
    const char* size;
    double aspect;
    int height;
  };
  for (const Case& c : {Case{"640x360", 16.0 / 9.0, 360}, Case{"480x360", 4.0 / 3.0, 360},
                        Case{"1920x1080", 16.0 / 9.0, 1080}}) {
    SCOPED_TRACE(c.size);
    const std::string path = dir.Utf8(std::string("shape ") + c.size + ".mp4");
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                      std::string("color=c=red:duration=2:rate=25:size=") + c.size +
                                          ",drawbox=x=0:y=ih*9/10:w=iw:h=ih/10:color=yellow:t=fill"
                                          ",drawbox=x=0:y=0:w=iw/10:h=ih*9/10:color=blue:t=fill",
                                      "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
                                      "ultrafast", path}));
    host.answers.push_back(0);
    LoadVideo(path);
    VlcMediaPlayer* player = page->GetVideoPlayer();
    ASSERT_NE(player, nullptr);
    const uint64_t painted = player->GetFramesPainted();
    // Paused on its first picture before libvlc showed one, the preview stays dark until it
    // plays; then it is played.
    if (!duitest::RunUntil([&] { return player->GetFramesPainted() > painted; }, 5000)) {
      ASSERT_NE(player->_player, nullptr);
      libvlc_media_player_play(player->_player);
    }
    ASSERT_TRUE(duitest::RunUntil([&] { return player->GetFramesPainted() > painted; }, 30000));
    // The picture: every pixel of the player's area that is not its dark background.
    const RECT area = player->GetPos();
    const auto isPicture = [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 150; };
    const auto isYellow = [](QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90; };
    const auto isBlue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90; };
    QImage shot;
    int left = 0, right = 0, top = 0, bottom = 0;
    // Shown once a picture of this video stands in the area (the first ones may be black).
    duitest::RunUntil(
        [&] {
          shot = window.GetHWND()->grab().toImage();
          left = area.right, right = area.left - 1, top = area.bottom, bottom = area.top - 1;
          for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
              if (isPicture(shot.pixel(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
              }
          return left < right && top < bottom && isBlue(shot.pixel(left + 2, (top + bottom) / 2));
        },
        10000);
    if (const QByteArray out = qgetenv("QV_DUBBING_PREVIEW_SHOT"); !out.isEmpty())
      shot.save(QString::fromUtf8(out) + c.size + ".png");
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width / height, c.aspect, c.aspect * 0.02) << width << "x" << height;
    // Fitted into the area and centred there, never larger than the video itself.
    const double scale = std::min({1.0, (area.right - area.left) / (c.height * c.aspect),
                                   (area.bottom - area.top) / double(c.height)});
    EXPECT_NEAR(height, c.height * scale, 2);
    EXPECT_LE(std::abs((left - area.left) - (area.right - 1 - right)), 1);
    EXPECT_LE(std::abs((top - area.top) - (area.bottom - 1 - bottom)), 1);
    // The bottom band and the left band are whole, and the play bar lies below the picture.
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    EXPECT_TRUE(isYellow(shot.pixel(midX, bottom - 1))) << std::hex << shot.pixel(midX, bottom - 1);
    EXPECT_TRUE(isYellow(shot.pixel(midX, bottom - static_cast<int>(height / 20))));
    EXPECT_FALSE(isYellow(shot.pixel(midX, bottom - static_cast<int>(height * 0.12))));
    EXPECT_TRUE(isBlue(shot.pixel(left + static_cast<int>(width / 20), midY)));
    EXPECT_FALSE(isBlue(shot.pixel(left + static_cast<int>(width * 0.12), midY)));
    auto* play = window.Find<CControlUI>(L"opt_play_video");
    ASSERT_NE(play, nullptr);
    EXPECT_LT(bottom, play->GetPos().top);
  }
}

}  // namespace

namespace {

// Recognition needs the media plug-in for the sound: missing, both buttons offer it (the check
// shows its own install and messages) and start nothing; installed, they start their tasks.
TEST_F(DubbingPageTest, RecognitionChecksTheMediaPlugInFirst) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const std::string speech = MakeTone("speech.wav", 1.0);
  Axis()->AddAudioElement(Utf8ToWide(speech), "", L"speech.wav", 0, 1000, 0, 1, "");
  const int checksBefore = host.plugInChecks;
  host.plugInMissing = true;
  for (const wchar_t* button : {L"btn_reg_audio_subtitle", L"btn_reg_video_subtitle"}) {
    SCOPED_TRACE(WideToUtf8(button));
    host.toasts.clear();
    host.busyTexts.clear();
    Click(button);
    EXPECT_TRUE(host.pending.empty());
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.busyTexts.empty());
    EXPECT_TRUE(host.toasts.empty()) << WideToUtf8(host.toasts.back());
  }
  EXPECT_EQ(host.plugInChecks, checksBefore + 2);

  host.plugInMissing = false;
  Click(L"btn_reg_audio_subtitle");
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().funcType, FFMPEG_FUNC_AUDIO_TO_TEXT);
  EXPECT_EQ(host.busyTexts.back(), L"正在识别配音字幕(1/1)");
}

}  // namespace

namespace {

// Subtitles longer than the picture is wide, in Chinese, in English and one long enough to
// fill the picture several times: burnt into the export, every character stays inside it.
TEST_F(DubbingPageTest, LongSubtitlesStayInsideTheExportedPicture) {
  const std::string video = MakeVideo("long.mp4", "640x360", true);
  LoadVideo(video);
  std::wstring chinese;
  for (int i = 0; i < 4; ++i) chinese += L"这是一条很长的字幕，观众需要从头到尾完整地看到它。";
  const std::wstring english =
      L"This subtitle is much longer than the picture is wide, and every word of it should be "
      L"seen";
  std::wstring flood;
  for (int i = 0; i < 12; ++i) flood += chinese;
  struct Case {
    std::wstring text;
    int begin;
  };
  const Case cases[] = {{chinese, 0}, {english, 1000}, {flood, 2000}};
  for (const Case& c : cases) Axis()->AddSubtitleElement(c.text, "", c.begin, c.begin + 900);
  Click(L"btn_start_convert");
  ASSERT_EQ(host.pending.size(), 1u);
  const std::string output = host.pending.front().params["output"].asString();
  ASSERT_EQ(Deliver(), 1);
  ASSERT_TRUE(std::filesystem::exists(output)) << output;
  if (const char* keep = std::getenv("QV_DUBBING_LONG_SUBTITLES_VIDEO"))
    std::filesystem::copy_file(output, keep, std::filesystem::copy_options::overwrite_existing);

  constexpr int kWidth = 640, kHeight = 360;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin);
    const std::string at = std::to_string((c.begin + 450) / 1000.0);
    const std::string frameOut = dir.Utf8("long-out.gray"), frameIn = dir.Utf8("long-in.gray");
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-ss", at, "-i", output, "-frames:v", "1", "-f",
                                      "rawvideo", "-pix_fmt", "gray", frameOut}));
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-ss", at, "-i", video, "-frames:v", "1", "-f",
                                      "rawvideo", "-pix_fmt", "gray", frameIn}));
    const std::string a = ReadAll(frameOut), b = ReadAll(frameIn);
    ASSERT_EQ(a.size(), std::size_t{kWidth} * kHeight);
    ASSERT_EQ(b.size(), a.size());
    int text = 0, edges = 0, top = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int d = std::abs(static_cast<unsigned char>(a[y * kWidth + x]) -
                               static_cast<unsigned char>(b[y * kWidth + x]));
        if (d <= 60) continue;
        ++text;
        if (x < 3 || x >= kWidth - 3) ++edges;
        if (y < 3) ++top;
      }
    EXPECT_GT(text, 1000);
    EXPECT_EQ(edges, 0) << "text cut by the picture's sides";
    EXPECT_EQ(top, 0) << "text cut by the picture's top";
  }
}

}  // namespace

namespace {

// A refused recognition says why: the outcome, then the recogniser's reason.
TEST_F(DubbingPageTest, RefusedRecognitionShowsTheRecognisersReason) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  LoadVideo(video);
  const std::string kReason = "UNSUPPORTED_LANGUAGE: 只能识别英语";
  refusals[video] = kReason;
  Click(L"btn_reg_video_subtitle");
  ASSERT_EQ(Deliver(), 1);
  EXPECT_EQ(host.toasts.back(), L"原声字幕识别失败：" + Utf8ToWide(kReason));

  const std::string heard = MakeTone("heard.wav", 1.0), refused = MakeTone("refused.wav", 1.0);
  recognised[heard] = R"([{"text":"一","begin_time":0,"end_time":500}])";
  refusals[refused] = kReason;
  Axis()->AddAudioElement(Utf8ToWide(heard), "", L"heard.wav", 0, 1000, 0, 1, "");
  Axis()->AddAudioElement(Utf8ToWide(refused), "", L"refused.wav", 1000, 2000, 0, 1, "");
  Click(L"btn_reg_audio_subtitle");
  ASSERT_EQ(Deliver(), 2);
  EXPECT_EQ(host.toasts.back(), L"配音字幕识别成功1个,失败1个：" + Utf8ToWide(kReason));
}

}  // namespace

namespace {

// Every number field of the page: a letter typed or pasted over its selected number, or the
// field emptied and left, leaves the number, and the value the preview and export use, as they
// were.
TEST_F(DubbingPageTest, NumberFieldsKeepTheirNumberWhenInputIsRefusedOrTheyAreLeftEmpty) {
  LoadVideo(MakeVideo("v.mp4", "320x240", false));
  // A clip selected, for its volume field.
  const std::string clip =
      Axis()->AddAudioElement(L"/tmp/a.mp3", "", L"配音片段", 500, 1500, 0, 1, "");
  window.pm.UpdateLayout();
  std::string unused1, unused2;
  page->OnElementSelectChanged(kAudioElement, clip, true, unused1, unused2, 0);
  struct Field {
    const wchar_t* edit;
    const wchar_t* slider;  // null: no slider
    const wchar_t* number;  // the page's start value
  } fields[] = {
      {L"edit_video_vol", L"slider_video_vol", L"100"},
      {L"edit_sel_audio_vol", L"slider_sel_audio_vol", L"100"},
      {L"edit_bgm_vol", L"slider_bgm_vol", L"100"},
      {L"edit_bgm_delay", nullptr, L"0"},
      {L"edit_font_size", L"slider_font_size", L"40"},
      {L"edit_font_transpent", L"slider_font_transparent", L"0"},
  };
  enum class Input { kLetterTyped, kLettersPasted, kEmptied };
  auto* tabs = window.Find<CTabLayoutUI>(L"tab_material");
  ASSERT_NE(tabs, nullptr);
  for (const Field& f : fields) {
    auto* edit = window.Find<CEditUI>(f.edit);
    ASSERT_NE(edit, nullptr) << WideToUtf8(f.edit);
    ASSERT_TRUE(edit->IsNumberOnly()) << WideToUtf8(f.edit);
    for (int i = 0; i < tabs->GetCount() && !edit->IsVisible(); ++i) tabs->SelectItem(i);
    window.pm.UpdateLayout();
    ASSERT_TRUE(edit->IsVisible()) << WideToUtf8(f.edit);
    for (Input input : {Input::kLetterTyped, Input::kLettersPasted, Input::kEmptied}) {
      SCOPED_TRACE(WideToUtf8(f.edit) + " " + std::to_string(static_cast<int>(input)));
      duitest::ClickControl(window.GetHWND(), edit);
      ASSERT_EQ(window.pm.GetFocus(), edit);
      ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
      duitest::KeyClick(window.GetHWND(), Qt::Key_A, Qt::ControlModifier);
      if (input == Input::kLetterTyped) {
        QTest::keyClick(window.GetHWND()->windowHandle(), 'a');
      } else if (input == Input::kLettersPasted) {
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        duitest::KeyClick(window.GetHWND(), Qt::Key_V, Qt::ControlModifier);
      } else {
        duitest::KeyClick(window.GetHWND(), Qt::Key_Delete);
      }
      duitest::KeyClick(window.GetHWND(), Qt::Key_Tab);
      EXPECT_EQ(std::wstring(edit->GetText()), f.number);
      if (f.slider) {
        EXPECT_EQ(window.Find<CSliderUI>(f.slider)->GetValue(), std::stoi(f.number));
      }
    }
  }
  ASSERT_NE(Axis()->GetAudioElement(clip), nullptr);
  EXPECT_EQ(Axis()->GetAudioElement(clip)->_volume, 100) << "the clip's volume";
}

}  // namespace
