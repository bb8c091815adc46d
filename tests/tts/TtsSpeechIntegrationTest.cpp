/*
 * Drives the text-to-speech pop-up and page from a button click to a finished audio file or a
 * played preview, with loopback services, FFmpeg and the audio player behind them. A click starts
 * a task on the worker pool, and the task's messages return through a router that picks the page
 * or the pop-up by caller tag. Pool and router live as long as the process, so the page pointer
 * and the list of final messages are file-level state that the fixtures reset around each test.
 * The tests wait, with a time limit, for a final message or a change on screen before they check
 * results.
 */
#include "Task/FFMpegFuncMsgRouter.h"
#include "Task/FFMpegFuncTask.h"
#include "TtsGuiSupport.h"
#include "base/FFmpegPlugin.h"
#include "base/JsonHelper.h"
#include "duilib/UIOption.h"
#include "duilib/UIText.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "media/QvMediaPlayer.h"
#include "media/SpeechTestSupport.h"
#include "mediafile/TestMedia.h"
#include "service/CloudServices.h"
#include "service/MakerWebService.h"
#include "tts/ClipJson.h"
#include "tts/PageTextToAudio.h"
#include "tts/TextToAudioEditUI.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageTaskHandOver.h"

#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace tts_test;
using speech_test::FakeSpeechClock;
using speech_test::ReadBytes;
using standin::CloudServices;

// The page receiving caller tag "0" in these tests, and every final message of tag "0".
CPageTextToAudio* g_page = nullptr;
// Kept in order of arrival. Tests note the size, click, and wait for it to grow, so one job must
// add one entry.
std::vector<std::shared_ptr<FFMpegFuncMsg>> g_pageFinals;

// The process's worker pool and message window, with tag "0" routed to the page under test and
// "15" to the open pop-up, as the program routes them; made once per program.
void StartRuntime() {
  static bool started = false;
  if (started) return;
  started = true;
  ASSERT_TRUE(MsgMgr::Instance().Init());
  TaskMgr::Instance().Init(4);
  // Static because it stays attached to the process-wide message manager after the first test has
  // ended. For the same reason the receivers capture nothing and look up their target on each
  // message.
  static FFMpegFuncMsgRouter router;
  router.SetReceiver(0, [](const std::shared_ptr<FFMpegFuncMsg>& msg) {
    // Progress messages reach the page too, but only results are counted. The result is stored
    // before the page handles it, so it is recorded even when no page is set.
    if (msg->isResult) g_pageFinals.push_back(msg);
    if (g_page) g_page->OnTaskResult(msg);
  });
  router.SetReceiver(15, [](const std::shared_ptr<FFMpegFuncMsg>& msg) {
    // Looked up anew each time because every conversion opens another pop-up. A message that
    // arrives with none open is dropped.
    if (const auto wnd = UIMgr::Instance().GetTextToAudioWnd()) wnd->OnTaskResult(msg);
  });
  router.Attach(MsgMgr::Instance());
}

// Both synthesis services and the maker's service on loopback, real FFmpeg in the plug-in
// folder, the speech work functions on the worker pool and the real audio player (into a sink
// that plays in real time but makes no sound).
class TtsSpeechTest : public TtsGuiTest {
 protected:
  void SetUp() override {
    // The settings file fixes the per-user folder first, so the store set below lands in it.
    service_test::UrlIniPath();
    TtsGuiTest::SetUp();
    // The skip returns from this function only. A derived SetUp has to ask IsSkipped() itself, and
    // TearDown still runs with the later steps undone.
    if (testmedia::Media().folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
    ASSERT_TRUE(maker.Start());
    ASSERT_TRUE(cloud.Start());
    cloud.ServeTokensFrom(maker);
    auto settings = service_test::CloudHosts(cloud.BaseUrl());
    // The cloud hosts and the maker's address go into one settings file, so both families of
    // voices stay on loopback.
    settings["api_domain"] = maker.Root();
    service_test::WriteSettings(settings);
    // The name is appended as plain text, so the install path has to end with a separator.
    const std::filesystem::path ffmpeg =
        platform::WideToUtf8String(GetFFmpegInstallPath()) + "ffmpeg";
    std::error_code error;
    // The error code keeps a failed link from throwing; the plug-in check below then reports it as
    // a test failure.
    if (!std::filesystem::exists(ffmpeg))
      std::filesystem::create_symlink("/usr/bin/ffmpeg", ffmpeg, error);
    ASSERT_TRUE(IsFFmpegPlugInInstalled());
    // The work functions get the address of this fixture's clock, which is why TearDown registers
    // them again without it.
    RegisterSpeechWorkFunctions(&clock);
    StartRuntime();
    // Set before the player is initialised. With sync=true the sink consumes audio at playing
    // speed, which the highlight test needs in order to see the sentences one after another.
    setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 1);
    ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR),
                                      platform::Utf8ToWideString(testmedia::Media().folder)));
    LastTextToAudioJson().clear();
    g_pageFinals.clear();
    // The page's and the pop-up's jobs go to the worker pool as the logic manager would send
    // them.
    SetPageDirectTaskStarter(
        [](int type, const std::string& params, const std::string& tag1, const std::string& tag2) {
          // The page passes the parameters before the two tags and Start takes them after, so they
          // change places here. All are strings, so the compiler would not notice a mix-up.
          return static_cast<int64_t>(
              FFMpegFuncTask::Start(TaskMgr::Instance(), type, tag1, tag2, params));
        });
    CTextToAudioWnd::SetTaskStarter(
        [](int type, const std::string& tag1, const std::string& tag2, const std::string& params) {
          return FFMpegFuncTask::Start(TaskMgr::Instance(), type, tag1, tag2, params);
        });
  }
  void TearDown() override {
    // Playback stops first, while the page and the task starter are still in place.
    QvMediaPlayer::Instance().Stop();
    SetPageDirectTaskStarter({});
    g_page = nullptr;
    // Drops the pointer to the fake clock, which dies with this fixture while the registration
    // lives on.
    RegisterSpeechWorkFunctions();
    TtsGuiTest::TearDown();
  }

  // Answers a job plan that delivers the bytes of the given file. Callers add sentence times or a
  // failure before handing it to the service.
  CloudServices::JobPlan Plan(const std::string& audio) const {
    CloudServices::JobPlan plan;
    plan.audio = ReadBytes(audio);
    return plan;
  }

  standin::MakerWebService maker;
  standin::CloudServices cloud;
  FakeSpeechClock clock;
};

// Opens the pop-up with a clip, converts `text` with `voice` and answers the clip JSON.
std::string ConvertInPopup(const std::string& voice, const std::wstring& text) {
  std::string clip;
  // The script is prepared before the window opens because the call that shows it returns only
  // once it has closed. Nothing in the script closes the pop-up: a true answer means the
  // conversion finished and filled in the clip.
  ModalScript script([&] {
    CTextToAudioWnd* wnd = OpenPopup();
    ASSERT_TRUE(wnd);
    wnd->Controller().SetCurrentAnchor(voice);
    wnd->Controller().SetText(text, true);
    ClickIn(*wnd, L"btn_start_convert");
  });
  EXPECT_TRUE(UIMgr::Instance().ShowTextToAudioWnd(clip, nullptr));
  return clip;
}

TEST_F(TtsSpeechTest, ThePopupConvertsMarkedUpTextInBothDialects) {
  cloud.SetNextJobPlan(Plan(testmedia::Media().mp3));
  cloud.SetSsmlAudio(ReadBytes(testmedia::Media().mp3));
  // One voice from each family: "xiaoyun" goes through the maker's service, and "xiaoxiao_s1" is
  // voice "xiaoxiao" with its style "s1", spoken from SSML.
  for (const char* voice : {"xiaoyun", "xiaoxiao_s1"}) {
    const std::string clipText = ConvertInPopup(voice, L"你好[break=500]世界&<1>[number=12]");
    Json::Value clip;
    ASSERT_TRUE(ParseJson(clipText, clip)) << voice << " " << clipText;
    const std::string audio = clip["audiopath"].asString();
    EXPECT_TRUE(std::filesystem::is_regular_file(audio)) << voice << " " << audio;
    EXPECT_GT(clip["duration"].asInt(), 500) << voice;
    EXPECT_EQ(clip["anchorId"].asString(), voice);
    // The plain text loses the pause and keeps the number's digits: "世界&<1>[number=12]" becomes
    // "世界&<1>12", with the user's own & and < unescaped.
    EXPECT_EQ(clip["formattext"].asString(), "你好世界&<1>12");
  }
  const auto calls = maker.Calls("voice/synthetic");
  // Two conversions but one call, since the SSML voice does not use this address.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].Field("text").find("<break time=\"500ms\"/>"), std::string::npos)
      << calls[0].Field("text");
  EXPECT_NE(calls[0].Field("text").find("&amp;&lt;1&gt;"), std::string::npos);
  const std::string ssml = cloud.LastSsml();
  // The two dialects quote attributes differently: single quotes here, double quotes in the
  // maker's text above.
  EXPECT_NE(ssml.find("<break time='500ms'/>"), std::string::npos) << ssml;
  // The emotion code of style "s1" in the test catalogue, which shows that the suffix of the voice
  // id was resolved.
  EXPECT_NE(ssml.find("cheerful"), std::string::npos) << ssml;
}

// Adds the page in a real window and an output folder of its own. Tests act through Click and the
// controller, and read results from g_pageFinals and Outputs().
class TtsPageSpeechTest : public TtsSpeechTest {
 protected:
  void SetUp() override {
    TtsSpeechTest::SetUp();
    // Without this check a skipped base SetUp would be followed by opening the window with no
    // services or player set up.
    if (IsSkipped()) return;
    SetOutputPath(output.wstr() + L"/");
    ASSERT_TRUE(host.Open(1120, 700));
    // The page is created with the window, so it can be looked up only after Open. From here on
    // the router delivers messages with tag "0" to it.
    g_page = host.Find<CPageTextToAudio>(L"page_tts");
    ASSERT_TRUE(g_page);
    g_page->SetPageKind(0);
    g_page->SelectDefaultAnchor();
  }
  void TearDown() override {
    // Cleared before the window goes, as the window destroys the page and a late message would
    // otherwise reach a dead pointer.
    g_page = nullptr;
    // After a skip or a failed Open there is no window to destroy.
    if (DuiLib::IsWindow(host.GetHWND())) host.DestroyWindow();
    TtsSpeechTest::TearDown();
  }
  void Click(const wchar_t* name) {
    // The click lands at the control's position, which has to be up to date after earlier changes
    // to the page.
    host.pm.UpdateLayout();
    duitest::ClickControl(host.GetHWND(), g_page->FindSubControl(name));
  }
  std::vector<std::filesystem::path> Outputs() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(output.path())) {
      // The ".sentence" files are left out so that the count covers the converted audio alone.
      if (entry.is_regular_file() && entry.path().extension() != ".sentence") {
        files.push_back(entry.path());
      }
    }
    return files;
  }

  // Declared before the window and so destroyed after it: the folder outlasts the page that writes
  // there.
  testing_support::TempFolder output;
  duitest::TestWindow host{kPageHostXml, CustomCtrlBuildCallback::Instance()};
};

TEST_F(TtsPageSpeechTest, ConvertsToAnAudioFileWithBackgroundMusicInBothDialects) {
  cloud.SetNextJobPlan(Plan(testmedia::Media().longMp3));
  cloud.SetSsmlAudio(ReadBytes(testmedia::Media().longMp3));
  const std::wstring music = platform::Utf8ToWideString(testmedia::Media().wav);
  // Stands in for the music chooser: a local file serves as both id and path, and true means that
  // a choice was made.
  UIMgr::EditorOpeners().selectBgm = [&](std::wstring& id, int, std::wstring& path) {
    id = music;
    path = music;
    return true;
  };
  Click(L"btn_sel_bgm");
  std::size_t expected = 0;
  for (const char* voice : {"xiaoyun", "xiaoxiao"}) {
    ASSERT_TRUE(g_page->SetCurrentAnchor(voice));
    g_page->Controller().SetText(L"第一句。[break=300]第二句。", true);
    Click(L"btn_start_convert");
    ++expected;
    // Waiting for an exact count ties each result to its own voice: 1 after the first pass, 2
    // after the second.
    ASSERT_TRUE(duitest::RunUntil([&] { return g_pageFinals.size() == expected; }, 60000)) << voice;
    EXPECT_TRUE(g_pageFinals.back()->isSuccess) << voice << " " << g_pageFinals.back()->msg;
  }
  // Both passes convert the same text, so two files also show that the second did not overwrite
  // the first.
  ASSERT_EQ(Outputs().size(), 2u);
  for (const auto& file : Outputs()) {
    EXPECT_GT(std::filesystem::file_size(file), 1000u) << file;
    // The name starts with the text without its marks: "第一句。[break=300]第二句。" gives "第一句。第…", with
    // no trace of the pause.
    EXPECT_NE(file.string().find("输入文字转语音/第一句。第"), std::string::npos) << file;
  }
  EXPECT_FALSE(maker.Calls("voice/synthetic").empty());
  EXPECT_NE(cloud.LastSsml().find("<break time='300ms'/>"), std::string::npos);
}

TEST_F(TtsPageSpeechTest, APreviewPlaysWithTheHighlightMovingSentenceBySentence) {
  CloudServices::JobPlan plan = Plan(testmedia::Media().longMp3);
  for (auto [begin, end, text] :
       {std::tuple{0, 800, "第一句。"}, std::tuple{1000, 1900, "第二句。"}}) {
    Json::Value sentence;
    sentence["begin_time"] = begin;
    sentence["end_time"] = end;
    sentence["text"] = text;
    plan.sentences.append(sentence);
  }
  cloud.SetNextJobPlan(plan);
  ASSERT_TRUE(g_page->SetCurrentAnchor("xiaoyun"));
  g_page->Controller().SetText(L"第一句。{n}第二句。", true);
  Click(L"btn_try_listen");
  ASSERT_TRUE(duitest::RunUntil([] { return g_page->Controller().IsPreviewShown(); }, 60000));
  EXPECT_EQ(std::wstring(g_page->FindSubControl(L"btn_try_listen")->GetText()), L"停止试听");
  EXPECT_FALSE(g_page->FindSubControl(L"btn_import_doc")->IsEnabled());

  // The highlight follows the audio: sentence 0, then 1, never back, until playback ends.
  std::vector<int> seen;
  std::vector<std::wstring> views;
  const bool ended = duitest::RunUntil(
      [&] {
        const int current = g_page->Controller().Highlighter().CurrentSentence();
        if (seen.empty() || seen.back() != current) {
          // Polling sees the same sentence many times, so only changes are stored, each with the
          // text shown at that moment.
          seen.push_back(current);
          views.push_back(dynamic_cast<DuiLib::CTextUI*>(g_page->FindSubControl(L"text_try_listen"))
                              ->GetText()
                              .GetData());
        }
        return !g_page->Controller().IsPreviewShown();
      },
      20000);
  ASSERT_TRUE(ended);
  std::vector<int> sentences;
  for (int s : seen) {
    // Negative values mean that no sentence is highlighted and are dropped. A run of -1, 0, 1
    // leaves 0, 1, while a step back such as 0, 1, 0 would fail the comparison.
    if (s >= 0) sentences.push_back(s);
  }
  EXPECT_EQ(sentences, (std::vector<int>{0, 1})) << ::testing::PrintToString(seen);
  bool sawSecond = false;
  for (const std::wstring& view : views) {
    // The user's braces are shown as typed, never read as markup.
    if (view.find(L"{c 007aff}第二句。") != std::wstring::npos) sawSecond = true;
    // A doubled opening brace is how the view's markup writes a literal one, so a typed "{n}" has
    // to appear as "{{n}".
    EXPECT_NE(view.find(L"{{n}"), std::wstring::npos) << platform::WideToUtf8String(view);
  }
  EXPECT_TRUE(sawSecond);
  EXPECT_EQ(std::wstring(g_page->FindSubControl(L"btn_try_listen")->GetText()), L"试听一下");
  EXPECT_EQ(g_page->Controller().GetText(), L"第一句。{n}第二句。");
}

// A pipe or a folder that took a preview's name in the store's Temp is nobody's speech: the
// next 试听一下 of that text speaks anew and plays the new speech, as for any other file there.
TEST_F(TtsPageSpeechTest, APipeOrAFolderUnderAPreviewsNameIsSpokenAnewAndPlayed) {
  ASSERT_TRUE(g_page->SetCurrentAnchor("xiaoyun"));
  g_page->Controller().SetText(L"再听一遍。", true);
  // Plays one preview from click to end and answers its final message, or null if none came in
  // time.
  const auto preview = [&] {
    cloud.SetNextJobPlan(Plan(testmedia::Media().mp3));
    const std::size_t finals = g_pageFinals.size();
    Click(L"btn_try_listen");
    EXPECT_TRUE(duitest::RunUntil([&] { return g_pageFinals.size() > finals; }, 60000));
    // Seeing the preview appear has to come before waiting for it to vanish, or the second wait
    // would succeed at once.
    EXPECT_TRUE(duitest::RunUntil([] { return g_page->Controller().IsPreviewShown(); }, 60000));
    const bool ended =
        duitest::RunUntil([] { return !g_page->Controller().IsPreviewShown(); }, 60000);
    EXPECT_TRUE(ended);
    return g_pageFinals.size() > finals ? g_pageFinals.back() : nullptr;
  };
  const auto first = preview();
  ASSERT_TRUE(first && first->isSuccess);
  const std::string name = first->result["file"].asString();
  const std::size_t calls = maker.Calls("voice/synthetic").size();
  enum class Kind { kPipe, kFolder };
  for (const Kind kind : {Kind::kPipe, Kind::kFolder}) {
    SCOPED_TRACE(kind == Kind::kPipe ? "a pipe" : "a folder");
    std::filesystem::remove(name);
    if (kind == Kind::kPipe) {
      // Opening a pipe for reading blocks while nobody writes to it, so code that took this name
      // for an audio file would hang instead of failing.
      ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
    } else {
      ASSERT_TRUE(std::filesystem::create_directory(name));
    }
    const auto again = preview();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isSuccess) << again->msg;
    // The new speech gets another name, and the pipe or folder must still be there afterwards.
    EXPECT_NE(again->result["file"].asString(), name);
    EXPECT_FALSE(Toasted(L"播放失败!"));
    EXPECT_EQ(
        kind == Kind::kPipe ? std::filesystem::is_fifo(name) : std::filesystem::is_directory(name),
        true);
  }
  // One further call for the pipe and one for the folder: neither was taken for speech that could
  // be played again.
  EXPECT_EQ(maker.Calls("voice/synthetic").size(), calls + 2);
  std::filesystem::remove(name);
}

TEST_F(TtsPageSpeechTest, AServiceFailingMidJobIsShownAndTheTextKept) {
  CloudServices::JobPlan plan = Plan(testmedia::Media().mp3);
  plan.fails = true;
  cloud.SetNextJobPlan(plan);
  ASSERT_TRUE(g_page->SetCurrentAnchor("xiaoyun"));
  g_page->Controller().SetText(L"会失败的试听", true);
  Click(L"btn_try_listen");
  // The service's own word on why follows the fixed text.
  ASSERT_TRUE(duitest::RunUntil([&] { return Toasted(L"文字生成语音失败！TASK_FAILED"); }, 60000));
  // A failure also has to end the busy notice, or the page would stay blocked behind it.
  EXPECT_FALSE(TtsNotices::IsBusy(host.GetHWND()));
  EXPECT_FALSE(g_page->Controller().IsPreviewShown());
  EXPECT_EQ(g_page->Controller().GetText(), L"会失败的试听");
}

}  // namespace
