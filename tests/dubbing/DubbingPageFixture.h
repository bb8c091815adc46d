/*
 * Runs the dubbing page in a test window and answers the services it asks for. SetUp sets the skin
 * paths, fills a temporary folder, waits for libvlc, and then builds the page and lays it out. The
 * tasks the page starts go to the fake host, and Deliver passes the pending ones through Run and
 * hands the results to OnTaskResult, so a test decides when an answer arrives. The tests work the
 * page through Click, LoadVideo and Axis, and PreviewState describes the preview when a wait
 * fails.
 */
#pragma once

// The dubbing page offscreen over a scripted host: a window to hold it, videos and tones made by
// ffmpeg, media information and exports run for real, recognition answered from a table.
#include <gtest/gtest.h>

#include <vlc/vlc.h>
#include <QApplication>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DubbingPageDemo.h"
#include "FakeDubbingPageHost.h"
#include "Task/FFMpegFuncTask.h"
#include "base/Encoding.h"
#include "base/JsonHelper.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UIOption.h"
#include "logic/BaseAsyncTask.h"
#include "media/MediaInfoWork.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "support/TempFolder.h"
#include "ui/VlcMediaPlayer.h"

namespace dubbing_page {

using namespace DuiLib;

using dubbing_demo::kWindow;

// The preview's libvlc, silent, started once for the program.
inline libvlc_instance_t* Vlc() {
  // A function-local static is initialised on the first call only, so later tests reuse the same
  // instance. The arguments are set before the thread starts.
  static const bool started = [] {
    VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
    holder._extraArgs = {"--aout=adummy", "--quiet"};
    return holder.StartInitThread();
  }();
  (void)started;
  // Waits up to 150 s. After a timeout the return value is null, which SetUp turns into a failure.
  duitest::RunUntil([] { return VlcInstanceHolder::Instance().Get() != nullptr; }, 150000);
  return VlcInstanceHolder::Instance().Get();
}

// A file that cannot be opened reads as an empty string, just as an empty file does.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The page with its page-base services answered by the fake host.
class TestDubbingPage : public CPageVideoDubbing {
 public:
  explicit TestDubbingPage(FakeDubbingPageHost* host) : CPageVideoDubbing(host), _fake(host) {}
  int64_t StartPageTask(int funcType, Json::Value& params, bool showInTaskCenter,
                        const Json::Value& extra) override {
    const std::string id = _fake->StartPageTask(funcType, params, showInTaskCenter, extra);
    // The page wants a number where the host gives text: "41" becomes 41 and an empty id becomes
    // -1. Other text without leading digits would make stoll throw.
    return id.empty() ? -1 : std::stoll(id);
  }
  bool OpenFileDialog(const std::wstring& filterName, const std::wstring& pattern,
                      std::vector<std::wstring>& paths, bool) override {
    const std::wstring path = _fake->OpenFileDialog(filterName, pattern);
    // An empty path stands for a cancelled dialog: paths stays as it was and the result is false.
    if (!path.empty()) paths.push_back(path);
    return !path.empty();
  }
  bool ShowTip(const std::wstring& text) override {
    _fake->ShowTip(text);
    return true;
  }
  std::wstring GetOutputDir() override { return _fake->GetOutputDir(); }
  void SortSubtitleList() override {
    // Counts the call and then runs the real sort, so the page's behaviour is unchanged.
    ++sorts;
    CPageVideoDubbing::SortSubtitleList();
  }
  int sorts = 0;
  std::wstring MakeOutputFileName(const std::wstring& source, const std::wstring& ext,
                                  const std::wstring&, const std::wstring&) override {
    return _fake->MakeOutputFileName(source, ext);
  }

 private:
  // Not owned: the host has to outlive the page.
  FakeDubbingPageHost* _fake;
};

class DubbingPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    // Run passes this folder as ffmpegpath, so the job finds the system's ffmpeg through the link.
    std::filesystem::create_symlink("/usr/bin/ffmpeg", dir.path() / "ffmpeg");
    for (const char* sub : {"out", "Temp", "Font"})
      std::filesystem::create_directories(dir.path() / sub);
    host.outputDir = dir.Wide("out/");
    host.tempDir = dir.Wide("Temp/");
    host.fontDir = dir.Wide("Font/");
    // A fatal assertion here or below leaves SetUp with page still null, which is why TearDown
    // checks it.
    ASSERT_NE(Vlc(), nullptr);
    ASSERT_TRUE(window.Open(1280, 800));
    // Called from SetUp, not from a constructor, so a derived fixture's override takes effect.
    page = MakePage();
    window.Find<CContainerUI>(L"host")->Add(page);
    window.pm.UpdateLayout();
    RegisterMediaWorkFunctions();
  }
  void TearDown() override {
    if (page) page->ClosePreview();
  }
  virtual CPageVideoDubbing* MakePage() { return new TestDubbingPage(&host); }

  // A still grey picture, so that only the subtitles change a frame of the export.
  std::string MakeVideo(const std::string& name, const std::string& size, bool audio,
                        int seconds = 3) {
    const std::string path = dir.Utf8(name);
    const std::string length = std::to_string(seconds);
    std::vector<std::string> args = {
        "-y", "-f", "lavfi", "-i",
        "color=c=0x606060:duration=" + length + ":size=" + size + ":rate=25"};
    // ffmpeg takes options by position: the second input has to come before the codec options,
    // which belong to the output file named last.
    if (audio) {
      args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + length});
    }
    args.insert(args.end(), {"-pix_fmt", "yuv444p", "-c:v", "libx264", "-preset", "ultrafast"});
    if (audio) args.insert(args.end(), {"-c:a", "aac", "-shortest"});
    args.push_back(path);
    // ASSERT needs a void function, so a failed run is only recorded and the path is returned all
    // the same.
    EXPECT_TRUE(testmedia::RunFfmpeg(args));
    return path;
  }
  // The file's extension picks the format, and to_string writes 1.5 as "1.500000".
  std::string MakeTone(const std::string& name, double seconds) {
    const std::string path = dir.Utf8(name);
    EXPECT_TRUE(
        testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                              "sine=frequency=880:duration=" + std::to_string(seconds), path}));
    return path;
  }

  // Media information and the export run for real; recognition answers from recognised.
  std::shared_ptr<FFMpegFuncMsg> Run(const FakeDubbingPageHost::Task& task) {
    if (task.funcType == FFMPEG_FUNC_AUDIO_TO_TEXT) {
      auto msg = std::make_shared<FFMpegFuncMsg>();
      const std::string input = task.params["input"].asString();
      auto it = recognised.find(input);
      // Succeeds only if the exact input path is a key of recognised.
      msg->isSuccess = it != recognised.end();
      if (msg->isSuccess) msg->result["text"] = it->second;
      // An input in both maps succeeds and its refusal is ignored; one in neither fails without a
      // reason.
      if (auto refused = refusals.find(input); !msg->isSuccess && refused != refusals.end())
        msg->result["reason"] = refused->second;
      return msg;
    }
    // A copy, so the task keeps the parameters the page sent.
    Json::Value params = task.params;
    params["ffmpegpath"] = dir.str() + "/";
    params["channel"] = "test";
    std::shared_ptr<FFMpegFuncMsg> final;
    FFMpegFuncTask job(task.funcType, "4", "", JsonToString(params),
                       [&](const std::shared_ptr<FFMpegFuncMsg>& m) {
                         // Keeps only a message marked as finished. If none has come by the time
                         // job.Run returns, the result is null.
                         if (m->isTaskFinish) final = m;
                       });
    TaskContext context;
    job.Run(&context);
    return final;
  }
  int Deliver() {
    return host.DeliverPending([this](const FakeDubbingPageHost::Task& t) { return Run(t); },
                               [this](const FFMpegFuncMsg& m) {
                                 if (page) page->OnTaskResult(std::make_shared<FFMpegFuncMsg>(m));
                               });
  }
  // Sends the notification straight to the page's handlers, without a mouse event. A missing
  // control ends only this helper; the calling test goes on.
  void Click(const wchar_t* name) {
    CControlUI* c = window.Find<CControlUI>(name);
    ASSERT_NE(c, nullptr) << WideToUtf8(name);
    window.pm.SendNotify(c, L"click");
  }
  // Loaded, the preview opens standing on its first picture; the video control gets there once
  // libvlc has started and paused (a scripted player stands there at once).
  void LoadVideo(const std::string& path) {
    // Queued before the click, because the click makes the page ask the host for a file.
    host.files.push_back(Utf8ToWide(path));
    Click(L"btn_select_file");
    // Loading has to leave exactly one pending task; its result gives the page the video.
    ASSERT_EQ(Deliver(), 1);
    const VlcMediaPlayer* player = page->GetVideoPlayer();
    if (player != nullptr && player->HasMedia()) {
      ASSERT_TRUE(duitest::RunUntil([&] { return player->LibvlcPaused(); }, 60000))
          << "the preview did not stand on its first picture: " << PreviewState();
    }
  }
  CTimeAxisUI* Axis() { return page->GetTimeAxis(); }
  // What the page and its video player say, for a failure's message.
  std::string PreviewState() {
    const VlcMediaPlayer* player = page->GetVideoPlayer();
    const auto* label = window.Find<DuiLib::CControlUI>(L"lbl_play_time");
    const auto* play = window.Find<DuiLib::COptionUI>(L"opt_play_video");
    if (player == nullptr || label == nullptr || play == nullptr) return "no preview";
    // The player's state and libvlc's are given separately because they can differ, for example
    // after the video's end.
    return "label " + WideToUtf8(label->GetText().GetData()) + ", play head " +
           std::to_string(Axis()->GetPlayPos()) + ", button " +
           (play->IsSelected() ? "pause" : "play") + ", preview " +
           (player->IsPlaying() ? "playing" : "paused") + " at " +
           std::to_string(player->GetTime()) + ", libvlc " +
           (player->LibvlcPlaying() ? "playing" : "not playing") + " at " +
           std::to_string(player->LibvlcTime()) + ", pictures painted " +
           std::to_string(player->GetFramesPainted());
  }

  testing_support::TempFolder dir;
  FakeDubbingPageHost host;
  // Declared after dir and host, so it is destroyed before them, while the host the page points to
  // still exists.
  duitest::TestWindow window{kWindow};
  // Null until SetUp has made the page; the fixture never deletes it itself.
  CPageVideoDubbing* page = nullptr;
  // Maps an input path to the recogniser's answer, a JSON list such as
  // [{"text":"...","begin_time":0,"end_time":1200}] with times in milliseconds.
  std::map<std::string, std::string> recognised;
  // The recogniser's reason for refusing an input.
  std::map<std::string, std::string> refusals;
};

}  // namespace dubbing_page
