#include "pages/PageTaskCenter.h"

#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/FFmpegPlugin.h"
#include "base/JsonHelper.h"
#include "duilib/TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "media/MediaInfoWork.h"
#include "media/ProcessingWorkFunctions.h"
#include "media/SpeechClock.h"
#include "media/TextToSpeech.h"
#include "mediafile/TestMedia.h"
#include "net/ServiceTestSupport.h"
#include "pages/AudioToFileEditWnd.h"
#include "pages/PageConvertBase.h"
#include "pages/PagePlugInCheck.h"
#include "pages/PagesControls.h"
#include "pages/PagesGuiSupport.h"
#include "pages/PagesServiceSupport.h"
#include "pages/PagesTestRuntime.h"
#include "service/CloudServices.h"
#include "service/MakerWebService.h"
#include "standin/StandinProcess.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/TaskListFly.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

using namespace DuiLib;
using testing_support::ReadBytes;
using testing_support::TempFolder;

namespace {

// A real engine's job (media information, a conversion, a recognition by the local service's
// own program) takes seconds alone and many times that beside a crowded machine's other work:
// the bound is minutes, which costs nothing when the job ends sooner.
constexpr int kTaskCentreJobBoundMs = 240000;

// The element names of the four pages are resolved by the builder callback given to the test
// window. The name attributes are what the fixture uses to find the pages and to switch between
// them.
const wchar_t kCentreHostXml[] =
    LR"(<Window size="1100,720">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="15" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <TabLayout name="tab_body">
    <VideoToTextPage name="page_video_to_text"/>
    <VideoToAudioPage name="page_video_to_audio"/>
    <AudioToTextPage name="page_audio_to_text"/>
    <TaskCenterPage name="page_task_center"/>
  </TabLayout>
</Window>)";

// Time that moves only when a recognition job sleeps between polls.
class InstantClock : public ISpeechClock {
 public:
  // Starts from a fixed second and advances by the time slept: after two sleeps of 500 ms it is
  // one second later.
  int64_t NowSeconds() override { return 1700000000 + _ms.load() / 1000; }
  // Returns at once, so a job that polls many times, or waits until it gives up, takes no real
  // time.
  void Sleep(int milliseconds, TaskContext*) override { _ms += milliseconds; }

 private:
  // Atomic because jobs sleep on worker threads and may share this one clock.
  std::atomic<int64_t> _ms{0};
};

class TaskCenterGuiTest : public ::testing::Test {
 protected:
  // Runs once before the first fixture object exists, and so before its window member is built.
  static void SetUpTestSuite() { pagestest::PreparePagesProgram(); }

  void SetUp() override {
    ASSERT_FALSE(testmedia::Media().folder.empty());
    ASSERT_TRUE(jobs.Ready());
    pagestest::UseSkins();
    ASSERT_TRUE(pagestest::StartFakeServices(maker, cloud));
    SetStorePath(store.wstr());
    const std::filesystem::path ffmpeg =
        std::filesystem::path(WideToUtf8(GetFFmpegInstallPath())) / "ffmpeg";
    // The link may be there from an earlier test, and create_symlink throws when the name is
    // taken.
    if (!std::filesystem::exists(ffmpeg))
      std::filesystem::create_symlink("/usr/bin/ffmpeg", ffmpeg);
    ASSERT_TRUE(IsFFmpegPlugInInstalled());
    RegisterMediaWorkFunctions();
    RegisterProcessingWorkFunctions();
    // The recognition jobs get the instant clock, which belongs to this fixture; the tear-down
    // registers them again without it.
    RegisterSpeechWorkFunctions(&clock);
    // The answer a recognition gets unless a test sets another one before it starts its job.
    Answer(R"([{"text":"你好","begin_time":0,"end_time":400},
               {"text":"世界","begin_time":400,"end_time":900}])");

    ASSERT_TRUE(host.Open(1100, 720));
    center = Page<CPageTaskCenter>(L"page_task_center");
    ASSERT_TRUE(center);
    // The list page works with the same task manager that runs the jobs, not one of its own.
    center->GetRuntime().taskMgr = &jobs.Tasks();
    // Keeps the opened editor in the fixture so that a test can reach its controls. Opening
    // another one destroys the one before.
    center->SetEditorOpener([this](const std::wstring& name, const std::wstring& audio,
                                   const std::wstring& result, const std::string& text) {
      editor = std::make_unique<CAudioToFileEditWnd>(name, audio, result, text);
      return editor->Open(host.GetHWND());
    });
    // Results reach the pages the way the logic layer's router finds them: as IPageBody.
    for (int kind : {1, 2, 3, 5}) {
      // The tag is captured by value because the receiver outlives the loop. The page is looked up
      // anew for each message: 1, 2 and 3 are the tool pages, 5 is the task list.
      jobs.Route(kind, [this, kind](const std::shared_ptr<FFMpegFuncMsg>& msg) {
        CControlUI* page = kind == 5 ? static_cast<CControlUI*>(center) : PageOfKind(kind);
        // A cast across to another base of the page object, which only the dynamic type can
        // answer; null means that the page cannot take results.
        IPageBody* receiver = dynamic_cast<IPageBody*>(page);
        ASSERT_TRUE(receiver) << kind;
        receiver->OnTaskResult(msg);
      });
    }
    for (const wchar_t* name :
         {L"page_video_to_text", L"page_video_to_audio", L"page_audio_to_text"}) {
      Page<CPageBody>(name)->SetOutputPath(out.wstr(), false);
    }
  }
  void TearDown() override {
    // The editor was opened on the host window, so it goes first. A test may have closed it
    // already, hence the check.
    if (editor && IsWindow(editor->GetHWND())) editor->DestroyWindow();
    editor.reset();
    // Lets the workers end before the pages that receive their messages go.
    duitest::RunUntil(
        [this] { return !center->HasUnfinishedTask() && jobs.Tasks().GetTaskCount() == 0; },
        kTaskCentreJobBoundMs);
    // The receivers look for their pages in the host window, so they are taken out before it is
    // destroyed.
    for (int kind : {1, 2, 3, 5}) jobs.Route(kind, nullptr);
    host.DestroyWindow();
    // As the program's way out: a picture still flying to the task list goes too.
    UIMgr::Instance().CloseAllWnd();
    // Replaces the registration that used this fixture's clock, which is destroyed right after the
    // test.
    RegisterSpeechWorkFunctions();
  }

  template <class T>
  T* Page(const wchar_t* name) {
    // Null when no control has the name or when it is of another type.
    return dynamic_cast<T*>(host.pm.FindControl(name));
  }
  CPageBody* PageOfKind(int kind) {
    // Kinds other than 1 and 2 fall through to the video-to-text page, so the task list's 5 must
    // be handled before calling this.
    return kind == 1   ? Page<CPageBody>(L"page_audio_to_text")
           : kind == 2 ? Page<CPageBody>(L"page_video_to_audio")
                       : Page<CPageBody>(L"page_video_to_text");
  }
  void Show(const wchar_t* name) {
    static_cast<CTabLayoutUI*>(host.pm.FindControl(L"tab_body"))
        ->SelectItem(host.pm.FindControl(name));
    // Lays the page out at once, since a click needs the control's final position.
    host.pm.UpdateLayout();
  }
  void Answer(const std::string& sentences) {
    Json::Value answer;
    answer["task_id"] = "flash-1";
    answer["status"] = 20000000;
    answer["message"] = "SUCCESS";
    // Parses the array straight into its nested place; the objects on the way there are created by
    // the access.
    ParseJson(sentences, answer["flash_result"]["sentences"]);
    cloud.SetRecognizerAnswer(answer);
  }
  // Adds the file to the page and waits for its media information.
  void AddFile(CPageBody* page, const std::string& path) {
    // A failed assertion in here leaves this helper and not the test that called it.
    ASSERT_TRUE(page->AddFiles({Utf8ToWide(path)}));
    // The duration stays negative until the media information job has answered, so zero or more
    // means that the record is filled in.
    ASSERT_TRUE(duitest::RunUntil(
        [&] {
          ToolFileInfoPtr record;
          return page->FindFileRecordByPath(Utf8ToWide(path), record) && record->duration >= 0;
        },
        kTaskCentreJobBoundMs));
  }
  void ClickIn(const wchar_t* pageName, CControlUI* control) {
    // The page must be in front before the click is sent to the control's place. The control
    // itself was found earlier, by the caller, which works on hidden tabs too.
    Show(pageName);
    ASSERT_TRUE(control);
    duitest::ClickControl(host.GetHWND(), control);
  }
  CControlUI* Sub(CControlUI* parent, const wchar_t* name) {
    return host.pm.FindSubControlByName(parent, name);
  }
  std::shared_ptr<ToolTaskInfo> TopTask() {
    // Null for an empty list, so callers that wait have to check for it.
    const auto& rows = center->GetModel().GetRows();
    return rows.empty() ? nullptr : center->GetModel().GetTask(rows.front());
  }
  bool WaitTopDone() {
    // Success here means ended, whether finished or failed; false means that the time ran out. The
    // top task is fetched on each pass, so a row replaced in the meantime is followed.
    return duitest::RunUntil(
        [&] {
          auto task = TopTask();
          return task && (task->IsFinished() || task->IsFailed());
        },
        kTaskCentreJobBoundMs);
  }
  // The audio page's conversion of the file, until its row in the task list has ended.
  bool ConvertOnAudioPage(const std::string& path) {
    // Returns true for a failed conversion too, which is what the failure tests rely on.
    auto* page = Page<CPageBody>(L"page_audio_to_text");
    AddFile(page, path);
    ClickIn(L"page_audio_to_text", Sub(page, L"btn_start_convert"));
    return WaitTopDone();
  }
  // What the task list shows beside its top row's failure; "?" when it shows no reason.
  std::wstring TopRowFailureReason() {
    Show(L"page_task_center");
    // A row in another state gives its status in the result, so a failing comparison tells what
    // was shown instead.
    if (RowText(0, L"lbl_statu") != L"转换失败") return L"not failed: " + RowText(0, L"lbl_statu");
    CControlUI* reason = Sub(Rows()->GetItemAt(0), L"lbl_fail_reason");
    return reason != nullptr && reason->IsVisible() ? std::wstring(reason->GetText()) : L"?";
  }
  CListUI* Rows() { return static_cast<CListUI*>(Sub(center, L"list_file")); }
  std::wstring RowText(int index, const wchar_t* name) {
    CControlUI* label = Sub(Rows()->GetItemAt(index), name);
    // "?" tells a missing label from one that is there but empty.
    return label ? std::wstring(label->GetText()) : L"?";
  }

  // Members are destroyed in reverse order: the window goes before the job runtime, and the clock
  // that jobs may use goes last.
  InstantClock clock;
  pagestest::JobRuntime jobs;
  pagestest::RecordingNotices notices;
  pagestest::RecordingShell shell;
  pagestest::ScriptedDialogs dialogs;
  standin::MakerWebService maker;
  standin::CloudServices cloud;
  TempFolder store;
  TempFolder out;
  duitest::TestWindow host{kCentreHostXml, CustomCtrlBuildCallback::Instance()};
  // Owned by the host window, not by the fixture.
  CPageTaskCenter* center = nullptr;
  std::unique_ptr<CAudioToFileEditWnd> editor;
};

TEST_F(TaskCenterGuiTest, VideoToSubtitlesThroughTheTaskListThenEditedAndSaved) {
  auto* page = Page<CPageBody>(L"page_video_to_text");
  AddFile(page, testmedia::Media().videoWithAudio);
  Show(L"page_video_to_text");
  // The format is chosen before the start click, as the request carries the choices made up to
  // then.
  static_cast<COptionUI*>(Sub(page, L"opt_output_srt"))->Selected(true);
  ClickIn(L"page_video_to_text", Sub(page, L"btn_start_convert"));
  ASSERT_EQ(center->GetModel().GetRows().size(), 1u);
  ASSERT_TRUE(WaitTopDone());
  auto task = TopTask();
  ASSERT_TRUE(task->IsFinished()) << task->_status;
  EXPECT_EQ(task->_funcType, 21);
  // rfind at position 0 is a test for a prefix: the page writes into a folder of its own below the
  // chosen output path.
  EXPECT_EQ(task->_outputPath.rfind(out.Wide("视频转文字/"), 0), 0u);
  EXPECT_EQ(task->_outputPath.substr(task->_outputPath.size() - 4), L".srt");
  // The two sentences of the default answer, with their 0, 400 and 900 ms written as subtitle
  // times.
  const std::string recognised =
      "1\r\n00:00:00,000 --> 00:00:00,400\r\n你好\r\n\r\n2\r\n00:00:00,400 --> 00:00:00,900\r\n世界"
      "\r\n\r\n";
  EXPECT_EQ(ReadBytes(WideToUtf8(task->_outputPath)), recognised);

  Show(L"page_task_center");
  EXPECT_EQ(RowText(0, L"lbl_statu"), L"转换成功");
  EXPECT_EQ(RowText(0, L"lbl_file_type"), L"文本");
  // Two sentences of two characters each; cue numbers and times are not counted.
  EXPECT_EQ(RowText(0, L"lbl_duration"), L"4字");
  CControlUI* edit = Sub(Rows()->GetItemAt(0), L"btn_edit");
  ASSERT_TRUE(edit->IsVisible());
  ClickIn(L"page_task_center", edit);
  ASSERT_TRUE(editor);

  // The user corrects the second sentence and saves over the subtitle file, then as text.
  editor->GetPaintManager().UpdateLayout();
  auto* list = static_cast<CListUI*>(editor->GetPaintManager().FindControl(L"list_sentences"));
  ASSERT_EQ(list->GetCount(), 2);
  // The text is set with the lone CR that the edit control uses for a line break. The saved file
  // must have CR LF there, and the second cue then has two lines.
  static_cast<CRichEditUI*>(
      editor->GetPaintManager().FindSubControlByName(list->GetItemAt(1), L"richedit_sentence"))
      ->SetText(L"世界\r再见");
  duitest::ClickControl(editor->GetHWND(), editor->GetPaintManager().FindControl(L"btn_save"));
  // Saving writes over the task's own output file, and the times stay those of the recognition.
  EXPECT_EQ(ReadBytes(WideToUtf8(task->_outputPath)),
            "1\r\n00:00:00,000 --> 00:00:00,400\r\n你好\r\n\r\n2\r\n00:00:00,400 --> "
            "00:00:00,900\r\n世界\r\n再见\r\n\r\n");
  // The name ends in .srt but the chosen filter is the text one. The filter wins: the file is
  // saved as edited.txt, and no edited.srt appears.
  dialogs.chosen = out.Wide("edited.srt");
  dialogs.chosenFilter = 1;
  duitest::ClickControl(editor->GetHWND(), editor->GetPaintManager().FindControl(L"btn_save_as"));
  EXPECT_EQ(ReadBytes(out.path() / "edited.txt"), "你好\r\n世界\r\n再见\r\n");
  EXPECT_FALSE(std::filesystem::exists(out.path() / "edited.srt"));
}

// The two text pages live in one window; a choice made on one leaves the other's as it was.
TEST_F(TaskCenterGuiTest, EachTextPageKeepsItsOwnFormatAndLanguage) {
  auto* audioPage = Page<CPageBody>(L"page_audio_to_text");
  auto* videoPage = Page<CPageBody>(L"page_video_to_text");
  AddFile(audioPage, testmedia::Media().mp3);
  AddFile(videoPage, testmedia::Media().videoWithAudio);
  const auto choose = [&](const wchar_t* pageName, CPageBody* page,
                          std::initializer_list<const wchar_t*> options) {
    for (const wchar_t* option : options) ClickIn(pageName, Sub(page, option));
  };
  // The video page chooses before and after the audio page. If the option groups were shared
  // across the window, its last choice of text and Chinese would clear the audio page's subtitle
  // and English.
  choose(L"page_video_to_text", videoPage, {L"opt_output_word", L"opt_lan_eng"});
  choose(L"page_audio_to_text", audioPage, {L"opt_lan_eng", L"opt_output_srt"});
  choose(L"page_video_to_text", videoPage, {L"opt_output_txt", L"opt_lan_zh"});
  // For each page, the options that must be on, those that must be off, and the values its request
  // must then carry.
  const struct {
    CPageBody* page;
    const wchar_t* selected[2];
    const wchar_t* cleared[3];
    const char* lan;
    int format;
  } pages[] = {
      {audioPage,
       {L"opt_output_srt", L"opt_lan_eng"},
       {L"opt_output_txt", L"opt_output_word", L"opt_lan_zh"},
       "eng",
       3},
      {videoPage,
       {L"opt_output_txt", L"opt_lan_zh"},
       {L"opt_output_word", L"opt_output_srt", L"opt_lan_eng"},
       "zh",
       1},
  };
  for (const auto& p : pages) {
    for (const wchar_t* name : p.selected) {
      EXPECT_TRUE(static_cast<COptionUI*>(Sub(p.page, name))->IsSelected())
          << p.page->GetPageKind() << " " << WideToUtf8(name);
    }
    for (const wchar_t* name : p.cleared) {
      EXPECT_FALSE(static_cast<COptionUI*>(Sub(p.page, name))->IsSelected())
          << p.page->GetPageKind() << " " << WideToUtf8(name);
    }
  }

  // What each page sends is its own choice.
  jobs.refuse = true;
  ClickIn(L"page_audio_to_text", Sub(audioPage, L"btn_start_convert"));
  ClickIn(L"page_video_to_text", Sub(videoPage, L"btn_start_convert"));
  ASSERT_EQ(center->GetModel().GetRows().size(), 2u);
  for (int64_t key : center->GetModel().GetRows()) {
    const auto task = center->GetModel().GetTask(key);
    // Rows are matched to pages by caller tag, so their order in the list does not matter.
    const auto& p = task->_callerTag == "1" ? pages[0] : pages[1];
    Json::Value params;
    ASSERT_TRUE(ParseJson(task->_params, params));
    EXPECT_EQ(params["lan"].asString(), p.lan) << task->_callerTag;
    EXPECT_EQ(params["outputformat"].asInt(), p.format) << task->_callerTag;
  }
}

TEST_F(TaskCenterGuiTest, VideoToAudioThenTheSameRequestReusesTheFinishedRow) {
  auto* page = Page<CPageBody>(L"page_video_to_audio");
  AddFile(page, testmedia::Media().videoWithAudio);
  ClickIn(L"page_video_to_audio", Sub(page, L"btn_start_convert"));
  ASSERT_TRUE(WaitTopDone());
  auto task = TopTask();
  ASSERT_TRUE(task->IsFinished());
  EXPECT_EQ(task->_outputPath.substr(task->_outputPath.size() - 4), L".mp3");
  // An ID3 tag opens the file, which shows that it really is an MP3 and not just named so.
  EXPECT_EQ(ReadBytes(WideToUtf8(task->_outputPath)).substr(0, 3), "ID3");
  Show(L"page_task_center");
  EXPECT_EQ(RowText(0, L"lbl_file_type"), L"音频");
  // Only hours and minutes are compared, since the seconds depend on the test video.
  EXPECT_EQ(RowText(0, L"lbl_duration").substr(0, 6), L"00:00:");
  ClickIn(L"page_task_center", Sub(Rows()->GetItemAt(0), L"btn_play"));
  EXPECT_EQ(shell.opened, std::vector<std::wstring>{task->_outputPath});
  ClickIn(L"page_task_center", Sub(Rows()->GetItemAt(0), L"btn_open"));
  EXPECT_EQ(shell.shown, std::vector<std::wstring>{task->_outputPath});

  // The output still exists, so asking for the same again must neither add a row nor reach the job
  // starter; the counter would show even a start that was refused.
  const int startsBefore = jobs.starts;
  ClickIn(L"page_video_to_audio", Sub(page, L"btn_start_convert"));
  EXPECT_EQ(center->GetModel().GetRows().size(), 1u);
  EXPECT_EQ(jobs.starts, startsBefore);

  // The output deleted behind the list's back: play and open do nothing, a new request converts.
  std::filesystem::remove(WideToUtf8(task->_outputPath));
  // Forgets the earlier play, so that an entry here could come only from the next click.
  shell.opened.clear();
  ClickIn(L"page_task_center", Sub(Rows()->GetItemAt(0), L"btn_play"));
  EXPECT_TRUE(shell.opened.empty());
  ClickIn(L"page_video_to_audio", Sub(page, L"btn_start_convert"));
  // The new request takes the place of the row whose output is gone, so there is still one row but
  // another task object. The old one is held by the local pointer, so its address cannot be used
  // again and the comparison below is sound.
  ASSERT_EQ(center->GetModel().GetRows().size(), 1u);
  EXPECT_NE(TopTask(), task);
  ASSERT_TRUE(WaitTopDone());
  EXPECT_TRUE(TopTask()->IsFinished());
}

TEST_F(TaskCenterGuiTest, AFailedRecognitionShowsFailedAndCanBeDeleted) {
  // The service answers with a bare status 500, so the recogniser gives no reason of its own.
  cloud.Override("/stream/v1/FlashRecognizer", standin::Reply::Status(500));
  // True because the row has ended; that it ended in failure is checked next.
  ASSERT_TRUE(ConvertOnAudioPage(testmedia::Media().mp3));
  EXPECT_TRUE(TopTask()->IsFailed());
  // No word from the recogniser: the client's own reason beside the status.
  EXPECT_EQ(TopRowFailureReason(), L"服务出错");
  EXPECT_FALSE(Sub(Rows()->GetItemAt(0), L"btn_edit")->IsVisible());

  // Answer 1 cancels the question and 0 agrees to it. The row must survive the first click and go
  // with the second.
  shell.answer = 1;
  ClickIn(L"page_task_center", Sub(Rows()->GetItemAt(0), L"btn_delete"));
  EXPECT_EQ(shell.boxes.back(), L"确定要删除吗？删除后将无法恢复");
  EXPECT_EQ(Rows()->GetCount(), 1);
  shell.answer = 0;
  ClickIn(L"page_task_center", Sub(Rows()->GetItemAt(0), L"btn_delete"));
  EXPECT_EQ(Rows()->GetCount(), 0);
  // With its last row gone, the page shows the first tab of its workspace.
  EXPECT_EQ(static_cast<CTabLayoutUI*>(Sub(center, L"tab_workspace"))->GetCurSel(), 0);
}

}  // namespace

namespace {

// The recogniser refuses the sound and says why: the row shows the failure, then the reason,
// the service's code told in Chinese first.
TEST_F(TaskCenterGuiTest, ARefusedRecognitionShowsTheServicesReason) {
  Json::Value refusal;
  refusal["task_id"] = "";
  // A status other than the one in the default answer, with a message made of a code, a colon and
  // a free text. The row turns that round: the code in Chinese, the free text, then the code
  // itself in brackets.
  refusal["status"] = 40000003;
  refusal["message"] = "UNSUPPORTED_LANGUAGE: 只能识别英语";
  cloud.SetRecognizerAnswer(refusal);
  ASSERT_TRUE(ConvertOnAudioPage(testmedia::Media().mp3));
  EXPECT_TRUE(TopTask()->IsFailed());
  EXPECT_EQ(TopRowFailureReason(), L"不支持这种语言：只能识别英语（UNSUPPORTED_LANGUAGE）");
  CControlUI* reason = Sub(Rows()->GetItemAt(0), L"lbl_fail_reason");
  ASSERT_NE(reason, nullptr);
  // The reason stands to the right of the status and does not cover it.
  EXPECT_GT(reason->GetPos().left, Sub(Rows()->GetItemAt(0), L"lbl_statu")->GetPos().right);
  EXPECT_EQ(std::wstring(reason->GetToolTip().GetData()),
            L"不支持这种语言：只能识别英语（UNSUPPORTED_LANGUAGE）");
}

// A recording of a tone through the local service's English recogniser: it hears no sentence,
// so there is no text to write, and the row says so rather than blaming the output.
TEST_F(TaskCenterGuiTest, ARecordingWithoutSpeechSaysNoSpeechWasHeard) {
  // Started and checked before any request is made; if it does not come up, its own output is
  // shown with the failure.
  const standin::StandinProcess local(QV_STANDIN_PROGRAM, {},
                                      service_test::UrlIniPath().parent_path().string());
  ASSERT_TRUE(local.Ready()) << local.Output();
  TempFolder media;
  const std::string tone = media.Utf8("tone.mp3");
  // Four seconds of a 500 Hz sine: valid audio that ffmpeg can convert, but with nothing to
  // recognise, so the job fails at the text and not at the sound.
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i", "sine=frequency=500:duration=4", "-ac", "1", tone}));
  // The language is picked before the conversion starts, because it goes out with the request.
  ClickIn(L"page_audio_to_text", Sub(Page<CPageBody>(L"page_audio_to_text"), L"opt_lan_eng"));
  ASSERT_TRUE(ConvertOnAudioPage(tone));
  EXPECT_EQ(TopRowFailureReason(), L"没有识别到语音");
}

TEST_F(TaskCenterGuiTest, StartHandsOverEveryAcceptableFileAndTipsOnceForTheRest) {
  TempFolder media;
  const std::string big = media.Utf8("big.mp3");
  media.Write("big.mp3", "");
  // Only the size is set, no data is written: 600 MiB is 629145600 bytes, above the limit of 512
  // MiB, which is 536870912.
  std::filesystem::resize_file(big, 600LL * 1024 * 1024);
  media.Write("empty.mp3", "");
  auto* page = Page<CPageBody>(L"page_audio_to_text");
  AddFile(page, testmedia::Media().mp3);
  // Added without AddFile, which waits for a duration: neither file holds any media that could
  // give one.
  ASSERT_TRUE(page->AddFiles({Utf8ToWide(big), media.Wide("empty.mp3")}));
  AddFile(page, testmedia::Media().wav);
  ASSERT_EQ(page->GetFileRecords().size(), 4u);
  // The list is what matters here, not the conversions.
  jobs.refuse = true;
  int flights = 0;
  std::wstring image;
  // Counts the pictures that fly to the task list: one click gives one flight, although two files
  // are handed over.
  SetTaskListFlyObserver([&](const std::wstring& picture, CControlUI*, TaskListFlyTarget target) {
    ++flights;
    image = picture;
    EXPECT_EQ(target, TaskListFlyTarget::kToolTreeNode);
  });

  int checks = 0;
  // A result other than 0 stops the start before any row is made. The check is asked once for the
  // click, not once for each of the four files.
  SetPagePlugInCheck([&] { return ++checks, 1; });
  ClickIn(L"page_audio_to_text", Sub(page, L"btn_start_convert"));
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(center->GetModel().GetRows().empty());

  SetPagePlugInCheck([] { return 0; });
  ClickIn(L"page_audio_to_text", Sub(page, L"btn_start_convert"));
  // Both hooks are program-wide and the observer refers to locals of this test, so they are
  // emptied as soon as the click is done.
  SetPagePlugInCheck({});
  SetTaskListFlyObserver({});
  // Of the four files the mp3 and the wav go to the list; the big one and the empty one do not,
  // and there is a single message box.
  EXPECT_EQ(center->GetModel().GetRows().size(), 2u);
  EXPECT_EQ(flights, 1);
  EXPECT_EQ(image, L"Public/icon_text.png");
  EXPECT_EQ(shell.boxes, std::vector<std::wstring>{L"只能支持大小在512M内、时长在2小时内的音频哦"});
  // The refused and the empty file stay listed.
  EXPECT_EQ(page->GetFileRecords().size(), 4u);
  for (int64_t key : center->GetModel().GetRows()) {
    const auto task = center->GetModel().GetTask(key);
    Json::Value params;
    ASSERT_TRUE(ParseJson(task->_params, params));
    // No option was clicked in this test, so these are the page's defaults: Chinese, and plain
    // text as format 1.
    EXPECT_EQ(params["lan"].asString(), "zh");
    EXPECT_EQ(params["outputformat"].asInt(), 1);
    EXPECT_EQ(task->_callerTag, "1");
    EXPECT_NE(task->_extra.find("fileId"), std::string::npos);
    // The starter gave -1 because of the refusal set above, and the row records that as its error.
    EXPECT_EQ(task->_errorText, L"开启任务失败！");
  }
}

}  // namespace
