/*
 * Drives a page through its window and its own methods with the outside world replaced: recorded
 * jobs, scripted dialogs and a shell that logs what it is asked to open, show or ask. A test opens
 * a page of some kind, brings files in by dialog, folder or drop, then compares the page's records
 * with the controls of the matching rows. Jobs are noted instead of run, so a test plays the
 * worker by handing answers to OnTaskResult, and the order of those answers is part of what is
 * tested. The output folder is shared by the pages, so the fixture points it at a new temporary
 * folder before each test.
 */
#include <gtest/gtest.h>

#include <QPixmap>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "PageTestSupport.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "duilib/UIEdit.h"
#include "duilib/UILabel.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "duilib/UIText.h"
#include "logic/UserInfoMgr.h"
#include "platform/Unicode.h"
#include "support/FolderContents.h"

using namespace page_test;
using testing_support::TempFolder;
namespace fs = std::filesystem;

namespace {

// Colours are compared by the name the label holds, not by pixel, so the tests do not depend on
// how a skin paints them.
const std::wstring kRed = L"FUNC_COLOR_01";
const std::wstring kGrey = L"TRANS_COLOR_02";

// Registered during static initialisation, before the tests run. googletest takes ownership of the
// object, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PageEnvironment);

// Each test builds its PageWindow as a local, so the window is destroyed before these members: the
// skins, fakes and folders outlive every page that uses them.
class PageBody : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answer 0 accepts a question box and 1 refuses it, so by default deletions go through. A test
    // that wants a refusal sets 1 itself.
    _shell.answer = 0;
    // The setting outlives a single test, and an earlier one may have left it on a folder that has
    // since been removed.
    SetOutputPath(_out.wstr());
  }
  // A file in the test folder with a few bytes.
  std::wstring File(const std::string& name, const std::string& bytes = "data") {
    _files.Write(name, bytes);
    return _files.Wide(name);
  }
  // The cast is unchecked: the named control must be a label and the row must already be listed.
  std::wstring Colour(PageWindow& w, int row, const wchar_t* name) {
    return static_cast<DuiLib::CLabelUI*>(w.RowControl(row, name))->GetTextColorName().GetData();
  }
  bool Shown(PageWindow& w, int row, const wchar_t* name) {
    return w.RowControl(row, name)->IsVisible();
  }
  // Keeps the order of the records, so comparing the result checks order and duplicates as well as
  // membership.
  std::vector<std::wstring> Paths(TestPage& page) {
    std::vector<std::wstring> paths;
    for (const auto& r : page.GetFileRecords()) paths.push_back(r->filePath);
    return paths;
  }

  ScopedPageSkins _skins;
  TempFolder _files;
  TempFolder _out;
  FakeShell _shell;
  FakeDialogs _dialogs;
  JobRecorder _jobs;
};

TEST_F(PageBody, StartsEmptyWithItsTipLineAndOutputFolder) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_DUBBING));
  EXPECT_EQ(w.page->GetPageKind(), PAGE_KIND_VIDEO_DUBBING);
  EXPECT_EQ(w.page->_tabWorkspace->GetCurSel(), 0);
  EXPECT_EQ(std::wstring(w.window.Find<DuiLib::CTextUI>(L"text_tip")->GetText()),
            L"{f 0}{c #b8b8b9}视频时长不超过{/c}{c #007aff}30分钟{/c}{/f}");
  EXPECT_EQ(std::wstring(w.window.Find<DuiLib::CEditUI>(L"edit_output_path")->GetText()),
            GetOutputPath());
  // With no file listed the play duration is 1, not 0.
  EXPECT_EQ(w.page->GetPlayDuration(), 1);
}

TEST_F(PageBody, DialogFilesAreListedNumberedAndAskedForTheirMediaInformation) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_AUDIO));
  // One file of exactly 2048 bytes to give the size text 2K, one with an upper-case extension and
  // one with none. The dialog's choice is listed even without an extension, whereas a drop is
  // filtered by type.
  _dialogs.files = {File("a.mp4", std::string(2048, 'x')), File("b.MOV"), File("noext")};
  w.Notify(L"btn_select_file", L"click");
  ASSERT_EQ(_dialogs.filters.size(), 1u);
  EXPECT_EQ(_dialogs.filters[0].name, L"视频文件(" + std::wstring(kVideoPattern) + L")");
  ASSERT_EQ(w.page->GetFileRecords().size(), 3u);
  EXPECT_EQ(w.page->_tabWorkspace->GetCurSel(), 1);

  const ToolFileInfoPtr first = w.page->GetFirstFileRecord();
  // An id is a GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  EXPECT_EQ(first->fileId.size(), 38u);
  EXPECT_EQ(first->fileKind, 1);
  EXPECT_EQ(first->extName, L"MP4");
  EXPECT_EQ(first->fileSize, 2048);
  // -1 stands for a length not known yet, which the row shows as two dashes until the media
  // information arrives.
  EXPECT_EQ(first->duration, -1);
  EXPECT_EQ(w.page->GetFileRecords().back()->extName, L"未知");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.RowText(i, L"lbl_file_no"), std::to_wstring(i + 1));
    EXPECT_EQ(w.RowText(i, L"lbl_duration"), L"--");
    EXPECT_EQ(w.RowText(i, L"lbl_statu"), L"待转换");
    EXPECT_TRUE(Shown(w, i, L"btn_play"));
    EXPECT_FALSE(Shown(w, i, L"btn_try_listen"));
    // The row carries its record's id as user data, which ties a list item to its record without
    // relying on its position.
    EXPECT_EQ(std::wstring(w.Row(i)->GetUserData()),
              std::next(w.page->GetFileRecords().begin(), i)->get()->fileId);
  }
  EXPECT_EQ(w.RowText(0, L"lbl_file_name"), L"a.mp4");
  EXPECT_EQ(w.RowText(0, L"lbl_file_size"), L"2K");
  // QV_PAGE_SHOT=file.png keeps a picture of the page for a look by eye.
  if (const char* shot = getenv("QV_PAGE_SHOT")) {
    // Brings the layout up to date first, so that the grabbed picture shows the rows just added.
    w.window.pm.UpdateLayout();
    w.window.GetHWND()->grab().save(QString::fromUtf8(shot));
  }

  // Three files stay within the number of media-information jobs allowed at once, so all have
  // started without any answer.
  ASSERT_EQ(_jobs.jobs.size(), 3u);
  const StartedJob& job = _jobs.jobs[0];
  EXPECT_EQ(job.funcType, FFMPEG_FUNC_GET_MEDIA_INFO);
  // tag1 is the page's kind written as text, 2 here and 1 on the audio-to-text page. tag2 is the
  // extra JSON, an empty object when there is nothing to add.
  EXPECT_EQ(job.tag1, "2");
  EXPECT_EQ(job.tag2, "{}");
  EXPECT_EQ(job.params["input"].asString(), platform::WideToUtf8String(first->filePath));
  EXPECT_FALSE(job.params["getcover"].asBool());
  for (const char* key : {"ffmpegpath", "channel", "subChannel", "loginToken", "id", "did"}) {
    EXPECT_TRUE(job.params[key].isString()) << key;
  }

  // The same files again add nothing.
  w.Notify(L"btn_select_file", L"click");
  EXPECT_EQ(w.page->GetFileRecords().size(), 3u);
  EXPECT_EQ(_jobs.jobs.size(), 3u);
}

TEST_F(PageBody, MediaInformationJobsRunAFewAtATimeAndSkipRemovedRows) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
  std::vector<std::wstring> paths;
  for (int i = 0; i < 10; ++i) paths.push_back(File(std::to_string(i) + ".mp3"));
  w.page->OnDropFiles(paths);
  // Ten files are listed but just the first share of jobs has started; the others wait for a
  // running job to give its final answer.
  ASSERT_EQ(_jobs.jobs.size(), CPageBody::kMediaInfoAtOnce);
  // Rows 4 and 5 go before their turn; a job the page did not start frees nothing.
  w.page->RemoveFileRecord(std::next(w.page->GetFileRecords().begin(), 4)->get()->fileId);
  // The first removal moved the old row 5 to index 4, so the same index takes both rows.
  w.page->RemoveFileRecord(std::next(w.page->GetFileRecords().begin(), 4)->get()->fileId);
  StartedJob stranger = _jobs.jobs[0];
  // An id that no started job has. The message otherwise looks like a real final answer, so the id
  // alone must keep it from freeing a place.
  stranger.id = 999;
  w.page->OnTaskResult(JobRecorder::Final(stranger, true));
  auto progress = JobRecorder::Final(_jobs.jobs[0], true);
  // A progress report has the id of a running job but is not its result, so that job still holds
  // its place.
  progress->isResult = false;
  w.page->OnTaskResult(progress);
  EXPECT_EQ(_jobs.jobs.size(), CPageBody::kMediaInfoAtOnce);
  // The size is read again on each pass because an answer makes the page start another job, which
  // lengthens the vector. An index is used since that growth may invalidate iterators. The answers
  // are failures, which must free a place just as successes do, or the queue would stop at the
  // first bad file.
  for (std::size_t i = 0; i < _jobs.jobs.size(); ++i) {
    w.page->OnTaskResult(JobRecorder::Final(_jobs.jobs[i], false));
  }
  std::vector<std::string> inputs;
  for (const StartedJob& job : _jobs.jobs) inputs.push_back(job.params["input"].asString());
  EXPECT_EQ(inputs, (std::vector<std::string>{_files.Utf8("0.mp3"), _files.Utf8("1.mp3"),
                                              _files.Utf8("2.mp3"), _files.Utf8("3.mp3"),
                                              _files.Utf8("6.mp3"), _files.Utf8("7.mp3"),
                                              _files.Utf8("8.mp3"), _files.Utf8("9.mp3")}));
}

TEST_F(PageBody, DropsKeepOnlyThePagesExistingFilesEachOnce) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_AUDIO));
  const std::wstring mp4 = File("one.mp4");
  const std::wstring avi = File("two.AVI");
  const std::wstring xavi = File("threexavi");
  const std::wstring txt = File("notes.txt");
  fs::create_directories(_files.path() / "folder.mkv");
  const std::wstring vanished = _files.Wide("gone.mp4");
  // Eight entries leave two. The others fall out for a name that ends in avi without a dot, a type
  // the page does not take, a folder with a video's extension, a path that does not exist, a
  // repeat and an empty path.
  w.page->OnDropFiles({mp4, avi, xavi, txt, _files.Wide("folder.mkv"), vanished, mp4, L""});
  EXPECT_EQ(Paths(*w.page), (std::vector<std::wstring>{mp4, avi}));
  EXPECT_EQ(w.RowText(1, L"lbl_file_no"), L"2");

  // The task list takes no drops.
  PageWindow tasks;
  ASSERT_TRUE(tasks.Open(PAGE_KIND_TASK_CENTER));
  tasks.page->OnDropFiles({mp4});
  EXPECT_TRUE(tasks.page->GetFileRecords().empty());
}

TEST_F(PageBody, OneFilePageReplacesItsFileButACancelKeepsIt) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_DOC_TRANSLATE));
  const std::wstring a = File("a.docx");
  const std::wstring b = File("b.txt");
  _dialogs.files = {a};
  w.Notify(L"btn_select_file", L"click");
  EXPECT_EQ(Paths(*w.page), std::vector<std::wstring>{a});
  // An empty list is what a cancelled dialog gives. The old file must be replaced after a valid
  // choice is known, not before the dialog opens.
  _dialogs.files.clear();
  w.Notify(L"btn_select_file", L"click");
  EXPECT_EQ(Paths(*w.page), std::vector<std::wstring>{a});
  w.page->OnDropFiles({a});
  EXPECT_EQ(Paths(*w.page), std::vector<std::wstring>{a});
  // The first file that fits the page wins: the picture is passed over, b.txt replaces a.docx, and
  // d.txt is not considered though it would fit too.
  w.page->OnDropFiles({File("c.png"), b, File("d.txt")});
  EXPECT_EQ(Paths(*w.page), std::vector<std::wstring>{b});
  EXPECT_EQ(w.RowText(0, L"lbl_file_no"), L"1");
  // A document has no media information to ask for, so listing one starts no job.
  EXPECT_TRUE(_jobs.jobs.empty());
  // A vanished choice in the one-file dialog is no choice.
  _dialogs.files = {_files.Wide("vanished.txt")};
  w.Notify(L"btn_select_file", L"click");
  EXPECT_EQ(Paths(*w.page), std::vector<std::wstring>{b});
}

TEST_F(PageBody, RemovingRowsRenumbersAndAsksFirst) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
  w.page->OnDropFiles({File("1.mp3"), File("2.wav"), File("3.flac")});
  ASSERT_EQ(w.page->GetFileRecords().size(), 3u);

  // The user refuses: the question is asked, but the record and its row stay.
  _shell.answer = 1;
  w.Notify(w.RowControl(1, L"btn_delete"), L"click");
  EXPECT_EQ(w.page->GetFileRecords().size(), 3u);
  ASSERT_EQ(_shell.boxes.size(), 1u);
  EXPECT_EQ(_shell.boxes[0].title, L"温馨提示");
  EXPECT_EQ(_shell.boxes[0].text, L"确定要删除吗？删除后将无法恢复");
  EXPECT_EQ(_shell.boxes[0].iconKind, 2);
  EXPECT_EQ(_shell.boxes[0].showCancel, 1);

  _shell.answer = 0;
  w.Notify(w.RowControl(1, L"btn_delete"), L"click");
  // Record and row must go together. The third file moves up to index 1 and its number changes
  // from 3 to 2.
  ASSERT_EQ(w.page->GetFileRecords().size(), 2u);
  EXPECT_EQ(w.page->_listFile->GetCount(), 2);
  EXPECT_EQ(w.RowText(1, L"lbl_file_name"), L"3.flac");
  EXPECT_EQ(w.RowText(1, L"lbl_file_no"), L"2");

  w.Notify(L"btn_clear_list", L"click");
  EXPECT_EQ(_shell.boxes.back().text, L"确定要清空列表吗？清空后将无法恢复");
  EXPECT_TRUE(w.page->GetFileRecords().empty());
  EXPECT_EQ(w.page->_listFile->GetCount(), 0);
  // With the last file gone the workspace returns to tab 0, the one an empty page starts on;
  // listing a file switches to tab 1.
  EXPECT_EQ(w.page->_tabWorkspace->GetCurSel(), 0);
  // A row id nobody has is ignored.
  w.page->RemoveFileRecord(L"{00000000-0000-0000-0000-000000000000}");
}

TEST_F(PageBody, RowStatusTextColourAndButtonsByStatusAndKind) {
  struct Case {
    int kind;
    int status;
    const wchar_t* text;
    bool red;
    bool play, tryListen, edit;
  };
  // Which button shows depends on both status and kind. When done, audio-to-text swaps play for
  // edit, while text-to-audio swaps try-listen for play, having audio by then. Status 7 has no
  // text of its own and falls back to the waiting one.
  const Case cases[] = {
      {PAGE_KIND_AUDIO_TO_TEXT, 1, L"待转换", false, true, false, false},
      {PAGE_KIND_AUDIO_TO_TEXT, 2, L"排队中", false, true, false, false},
      {PAGE_KIND_AUDIO_TO_TEXT, 3, L"转换中", false, true, false, false},
      {PAGE_KIND_AUDIO_TO_TEXT, 4, L"转换失败", true, true, false, false},
      {PAGE_KIND_AUDIO_TO_TEXT, 5, L"转换成功", false, false, false, true},
      {PAGE_KIND_AUDIO_TO_TEXT, 7, L"待转换", false, true, false, false},
      {PAGE_KIND_VIDEO_TO_AUDIO, 5, L"转换成功", false, true, false, false},
      {PAGE_KIND_TEXT_TO_AUDIO, 5, L"转换成功", false, true, false, false},
      {PAGE_KIND_TEXT_TO_AUDIO, 1, L"待转换", false, false, true, false},
  };
  const std::wstring audio = File("row.mp3");
  const std::wstring video = File("row.mp4");
  const std::wstring text = File("row.txt", "你好");
  // Each case has its own window, so no row, text or button state carries over from the case
  // before.
  for (const Case& c : cases) {
    PageWindow w;
    ASSERT_TRUE(w.Open(c.kind));
    w.page->OnDropFiles({c.kind == PAGE_KIND_TEXT_TO_AUDIO    ? text
                         : c.kind == PAGE_KIND_VIDEO_TO_AUDIO ? video
                                                              : audio});
    ASSERT_EQ(w.page->GetFileRecords().size(), 1u);
    const ToolFileInfoPtr record = w.page->GetFirstFileRecord();
    // The record is shared with the page, so writing to it changes the page's own data. The row
    // follows when UpdateFileItemStatus is called.
    record->status = c.status;
    // 3723000 ms is 3600 + 120 + 3 seconds, shown as 01:02:03. A text row ignores it and shows its
    // character count, 2 for the two characters in row.txt.
    record->duration = 3723000;
    w.page->UpdateFileItemStatus(record);
    EXPECT_EQ(w.RowText(0, L"lbl_statu"), c.text);
    EXPECT_EQ(Colour(w, 0, L"lbl_statu"), c.red ? kRed : kGrey) << c.status;
    EXPECT_EQ(Shown(w, 0, L"btn_play"), c.play) << c.kind << "/" << c.status;
    EXPECT_EQ(Shown(w, 0, L"btn_try_listen"), c.tryListen) << c.kind << "/" << c.status;
    EXPECT_EQ(Shown(w, 0, L"btn_edit"), c.edit) << c.kind << "/" << c.status;
    EXPECT_EQ(w.RowText(0, L"lbl_duration"),
              c.kind == PAGE_KIND_TEXT_TO_AUDIO ? L"2字" : L"01:02:03");
  }
}

TEST_F(PageBody, TextFilesShowTheirLengthAndAreTooLongOrEmptyInRed) {
  // The limit of 100000 characters is inclusive: 100000 is grey and 100001 red. Text made of white
  // space counts as 0 and is red like an empty file. The count is in UTF-16 units, which is why
  // the one emoji gives 2 even where a wchar_t holds it whole.
  const struct {
    std::string bytes;
    const wchar_t* text;
    bool red;
  } cases[] = {
      {"", L"0字", true},
      {" \r\n\t ", L"0字", true},
      {std::string(100000, 'a'), L"100000字", false},
      {std::string(100001, 'a'), L"100001字", true},
      // One character beyond the basic plane counts as two.
      {"\xF0\x9F\x98\x80", L"2字", false},
      // Far beyond the limit it is not read at all.
      {std::string(5000000, 'a'), L"超过100000字", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    PageWindow w;
    ASSERT_TRUE(w.Open(PAGE_KIND_TEXT_TO_AUDIO));
    // The cases share one folder, so each gets its own file name: t0, t1 and so on.
    std::string name(1, 't');
    name += std::to_string(n++);
    w.page->OnDropFiles({File(name + ".txt", c.bytes), File("skip.mp3")});
    ASSERT_EQ(w.page->GetFileRecords().size(), 1u);
    EXPECT_EQ(w.RowText(0, L"lbl_duration"), c.text);
    EXPECT_EQ(Colour(w, 0, L"lbl_duration"), c.red ? kRed : kGrey) << c.bytes.size();
    EXPECT_TRUE(Shown(w, 0, L"btn_try_listen"));
    EXPECT_FALSE(Shown(w, 0, L"btn_play"));
  }
}

TEST_F(PageBody, MediaInformationFillsTheRowOfItsFile) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_TEXT));
  const std::wstring a = File("a.mp4");
  const std::wstring b = File("b.mp4");
  w.page->OnDropFiles({a, b});
  // Builds a worker's final answer. The row is found by the path under "file", not by a job id, so
  // an empty path here makes an answer that belongs to no row. The JSON is taken by value, so
  // adding the path leaves the caller's object as it was.
  const auto result = [](const std::wstring& file, bool ok, Json::Value r) {
    auto msg = std::make_shared<FFMpegFuncMsg>();
    msg->funcType = FFMPEG_FUNC_GET_MEDIA_INFO;
    msg->isSuccess = ok;
    msg->isResult = true;
    if (!file.empty()) r["file"] = platform::WideToUtf8String(file);
    msg->result = r;
    return msg;
  };
  Json::Value info;
  info["width"] = 1920;
  info["height"] = 1080;
  // The length comes as text here and as a number in the answers further down; the page has to
  // read both.
  info["duration"] = "3723000";
  info["videoFormat"] = "AVC";
  info["vbitrate"] = 800;
  // The second file's answer comes first, which shows that rows are matched by path and not by
  // order of arrival.
  w.page->OnTaskResult(result(b, true, info));
  const ToolFileInfoPtr rb = w.page->GetFileRecords().back();
  EXPECT_EQ(rb->realWidth, 1920);
  EXPECT_EQ(rb->realHeight, 1080);
  EXPECT_EQ(rb->duration, 3723000);
  EXPECT_EQ(rb->videoFormat, "AVC");
  // The answer held no audio format, so the field stays empty.
  EXPECT_EQ(rb->audioFormat, "");
  EXPECT_EQ(rb->videoBitrate, 800);
  EXPECT_EQ(w.RowText(1, L"lbl_duration"), L"01:02:03");
  EXPECT_EQ(w.RowText(0, L"lbl_duration"), L"--");

  // Failed, fileless, of another type or for a row deleted meanwhile: nothing changes.
  Json::Value other;
  other["duration"] = 5000;
  // Each of these differs from a good answer in one respect. Had any been accepted for the first
  // file, its duration would be 5000 instead of -1.
  w.page->OnTaskResult(result(a, false, other));
  w.page->OnTaskResult(result(L"", true, other));
  auto typed = result(a, true, other);
  typed->funcType = FFMPEG_FUNC_VIDEO_TO_AUDIO;
  w.page->OnTaskResult(typed);
  w.page->OnTaskResult(result(_files.Wide("deleted.mp4"), true, other));
  w.page->OnTaskResult(nullptr);
  EXPECT_EQ(w.page->GetFirstFileRecord()->duration, -1);
  EXPECT_EQ(w.RowText(0, L"lbl_duration"), L"--");
}

TEST_F(PageBody, StartPageTaskAddsTheCommonKeysAndPicksItsRoad) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
  // Types just outside the accepted range: 29 is taken below while 0, 30 and -1 are not. A refusal
  // comes before the common keys are added, so the caller's params keep their single key.
  for (int type : {0, 30, -1}) {
    Json::Value params;
    params["id"] = "mine";
    EXPECT_EQ(w.page->StartPageTask(type, params, false, Json::Value()), -1);
    EXPECT_EQ(params.size(), 1u);
    EXPECT_EQ(params["id"].asString(), "mine");
  }
  EXPECT_TRUE(_jobs.jobs.empty());

  Json::Value params;
  params["id"] = "mine";
  params["input"] = "x";
  // The recorder numbers its jobs from 101. The params are changed in place: the caller's own "id"
  // gives way to the user's id, and the added keys can be read back from the same object.
  EXPECT_EQ(w.page->StartPageTask(29, params, false, Json::Value()), 101);
  ASSERT_EQ(_jobs.jobs.size(), 1u);
  EXPECT_EQ(_jobs.jobs[0].params["id"].asString(), UserInfoMgr::Instance().GetUserId());
  EXPECT_EQ(params["loginToken"].asString(), UserInfoMgr::Instance().GetLoginToken());
  EXPECT_EQ(_jobs.jobs[0].tag1, "1");
  // JsonCpp returns member names in sorted order, so the list can be compared directly. Besides
  // the caller's "input" it holds the six common keys.
  EXPECT_EQ(params.getMemberNames(),
            (std::vector<std::string>{"channel", "did", "ffmpegpath", "id", "input", "loginToken",
                                      "subChannel"}));

  // Without a task list the listed jobs also start at once.
  Json::Value extra;
  extra["pageIndex"] = 1;
  EXPECT_EQ(w.page->StartPageTask(22, params, true, extra), 102);
  EXPECT_EQ(_jobs.jobs[1].tag2, "{\"pageIndex\":1}");

  // Stands in for the task list and writes each call as one line of extra, kind, type and kind
  // text, with a final p if the params still hold "input".
  struct TaskList : IPageTaskHandOver {
    int64_t AddTaskItem(const std::string& extraText, int kind, int type,
                        const std::string& paramText, const std::string& kindText) override {
      calls.push_back(extraText + "|" + std::to_string(kind) + "|" + std::to_string(type) + "|" +
                      kindText + "|" +
                      (paramText.find("\"input\"") != std::string::npos ? "p" : ""));
      // Larger than 32 bits can hold, so an id cut to an int on its way back would fail the
      // comparison.
      return 7000000000LL;
    }
    std::vector<std::string> calls;
  } taskList;
  // The page code keeps a pointer to this local object until it is set back to null at the end.
  // The checks in between use EXPECT, which does not leave the test early, so the reset is
  // reached.
  SetPageTaskHandOver(&taskList);
  EXPECT_EQ(w.page->StartPageTask(22, params, true, extra), 7000000000LL);
  EXPECT_EQ(taskList.calls, std::vector<std::string>{"{\"pageIndex\":1}|1|22|1|p"});
  // Media information never goes through the task list, nor jobs not meant for it.
  EXPECT_EQ(w.page->StartPageTask(1, params, true, Json::Value()), 103);
  EXPECT_EQ(w.page->StartPageTask(28, params, false, Json::Value()), 104);
  EXPECT_EQ(taskList.calls.size(), 1u);
  SetPageTaskHandOver(nullptr);
}

TEST_F(PageBody, OutputFolderSubFolderAndFileNames) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_TEXT));
  const std::wstring dir = w.page->GetOutputDir();
  EXPECT_EQ(dir, _out.wstr() + L"/视频转文字/");
  // Asking for the output folder also makes it, here with the page's own sub-folder.
  EXPECT_TRUE(fs::is_directory(platform::WideToUtf8String(dir)));

  // The source's extension goes into the name in lower case and in brackets, so movie.mp4 and
  // movie.mkv give results that can be told apart. The time follows, ending in the character for
  // seconds.
  const std::wstring first = w.page->MakeOutputFileName(L"/v/movie.MP4", L".srt", L"", L"");
  const std::wstring prefix = dir + L"movie(mp4)_";
  EXPECT_EQ(first.substr(0, prefix.size()), prefix);
  EXPECT_EQ(first.substr(first.size() - 5), L"秒.srt");
  // A second job of the same source in the same second gets a name of its own, and so does
  // one whose name is already taken on disk.
  std::set<std::wstring> names{first};
  // The first name was not written to disk, so the page itself must remember having given it out.
  // The later ones are also created as files, which covers a name that is taken on disk.
  for (int i = 0; i < 3; ++i) {
    const std::wstring next = w.page->MakeOutputFileName(L"/v/movie.MP4", L".srt", L"", L"");
    EXPECT_TRUE(names.insert(next).second) << platform::WideToUtf8String(next);
    std::ofstream(platform::WideToUtf8String(next)) << "x";
  }
  // Without a source the tag takes the place of the file name. The 7 characters after the folder
  // are "sub/" (4) and the tag with its underscore (3).
  const std::wstring tagged = w.page->MakeOutputFileName(L"", L".mp3", L"合成", L"sub");
  EXPECT_EQ(tagged.substr(0, dir.size() + 7), dir + L"sub/合成_");

  PageWindow ocr;
  ASSERT_TRUE(ocr.Open(PAGE_KIND_IMAGE_OCR));
  // This page has no sub-folder of its own and writes straight into the chosen folder.
  EXPECT_EQ(ocr.page->GetOutputDir(), _out.wstr() + L"/");

  // An emptied output edit falls back to the settings' folder, never the file system's root.
  ocr.window.Find<DuiLib::CEditUI>(L"edit_output_path")->SetText(L"");
  EXPECT_EQ(ocr.page->GetOutputDir(), _out.wstr() + L"/");
}

// A folder on a removable disk that is not plugged in: the page names it, so that a start says
// the disk is missing, but makes nothing in the media folder, which lies on the system disk.
TEST_F(PageBody, AnOutputFolderOnADiskThatIsAwayIsNotMade) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_TEXT));
  // The process id keeps the name apart from that of another run at the same time, and the
  // assertion makes sure the folder is absent beforehand.
  const fs::path away = "/media/qvtest-away-" + std::to_string(::getpid());
  ASSERT_FALSE(fs::exists(away));
  const std::wstring chosen = platform::Utf8ToWideString((away / "输出").string());
  w.window.Find<DuiLib::CEditUI>(L"edit_output_path")->SetText(chosen.c_str());
  const std::wstring dir = w.page->GetOutputDir();
  EXPECT_EQ(dir, chosen + L"/视频转文字/");
  EXPECT_FALSE(DriveOfPathExists(dir));
  EXPECT_FALSE(fs::exists(away));
  // Takes the folder away again should the page have made it, so that a failed run leaves nothing
  // behind. The error code form does not throw when there is nothing to remove.
  std::error_code ignored;
  fs::remove_all(away, ignored);
}

TEST_F(PageBody, OutputNamesOfLongInputNamesCanBeWritten) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
  const std::wstring dir = w.page->GetOutputDir();
  // Input names that the file system takes (up to 255 bytes), the output adding its type, the
  // time and, for a second output in the same second, a number.
  const struct {
    // The file system's limit is in UTF-8 bytes, not characters. 251 letters and ".wav" are
    // exactly 255; 83 Chinese characters of 3 bytes and a 4-byte extension are 253; "x", 62 emoji
    // of 4 bytes and the extension are 253 too. The last case has no source, but its tag alone is
    // 300 bytes. Shortening must therefore cut by bytes and between characters.
    std::wstring source;
    std::wstring ext;
    std::wstring tag;
    std::wstring subFolder;
  } cases[] = {
      {L"/in/" + std::wstring(251, L'a') + L".wav", L".txt", L"", L""},
      {L"/in/" + std::wstring(83, L'录') + L".wav", L".srt", L"", L""},
      {L"/in/x" + std::wstring(62, L'😀') + L".mp4", L".mp4", L"", L""},
      {L"/in/" + std::wstring(83, L'文') + L".txt", L".mp3", L"文件转语音", L"文件转语音"},
      {L"", L".wav", std::wstring(100, L'字'), L"输入文字转语音"},
  };
  for (const auto& c : cases) {
    // The second pass finds the first result on disk. If both fall in the same second the name
    // also needs a number, which has to fit within the limit.
    for (int twice = 0; twice < 2; ++twice) {
      const std::wstring path = w.page->MakeOutputFileName(c.source, c.ext, c.tag, c.subFolder);
      SCOPED_TRACE(platform::WideToUtf8String(path));
      // The shortening must come out of the name's stem: the extension has to survive whole.
      EXPECT_EQ(path.substr(path.size() - c.ext.size()), c.ext);
      CreateDirectoryRecursive(GetParentFolder(path));
      // The companion file's ".sentence" adds 9 bytes, so the result's own name may take at most
      // 246 of the 255.
      EXPECT_TRUE(WriteStringToFile(path, "result"));
      // The speech's sentences are kept beside its audio.
      EXPECT_TRUE(WriteStringToFile(path + L".sentence", "[]"));
    }
  }
}

TEST_F(PageBody, ChangingTheOutputFolderRefusesOneNobodyMayWriteTo) {
  // Two pages are open because the output folder belongs to both: a change made on one has to
  // appear in the other's edit.
  PageWindow a;
  PageWindow b;
  ASSERT_TRUE(a.Open(PAGE_KIND_AUDIO_TO_TEXT));
  ASSERT_TRUE(b.Open(PAGE_KIND_VIDEO_TO_TEXT));
  TempFolder chosen;
  fs::create_directories(chosen.path() / "ro");
  // Readable and enterable but not writable, so the folder looks usable until something tries to
  // create a file in it.
  fs::permissions(chosen.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // Root may write whatever the mode says, so the refusal of the read-only folder is checked for
  // other users alone.
  const bool rootIgnoresModes = geteuid() == 0;
  _dialogs.folder = chosen.Wide("ro") + L"/";
  a.Notify(L"btn_modify_path", L"click");
  const std::wstring before = _out.wstr();
  if (!rootIgnoresModes) {
    ASSERT_EQ(_shell.boxes.size(), 1u);
    EXPECT_EQ(_shell.boxes[0].iconKind, 1);
    EXPECT_EQ(_shell.boxes[0].showCancel, 0);
    EXPECT_EQ(std::wstring(a.window.Find<DuiLib::CEditUI>(L"edit_output_path")->GetText()), before);
  }
  // A folder that does not exist cannot be written either, even by root.
  _dialogs.folder = chosen.Wide("missing") + L"/";
  // Counted afresh because the step above adds a box for an ordinary user and none need come for
  // root.
  const std::size_t boxes = _shell.boxes.size();
  a.Notify(L"btn_modify_path", L"click");
  EXPECT_EQ(_shell.boxes.size(), boxes + 1);

  // Asked whether it takes a file, the folder keeps what it holds, files of any probe's name too.
  testing_support::PutFilesNamedAsWriteProbes(chosen);
  // Listed before the change and compared after it, so a write test that leaves its file behind or
  // overwrites an existing one is noticed.
  const auto held = testing_support::FolderContents(chosen.path());
  _dialogs.folder = chosen.Wide("") + L"/";
  a.Notify(L"btn_modify_path", L"click");
  EXPECT_EQ(std::wstring(b.window.Find<DuiLib::CEditUI>(L"edit_output_path")->GetText()),
            _dialogs.folder);
  EXPECT_EQ(GetOutputPath(), _dialogs.folder);
  EXPECT_EQ(testing_support::FolderContents(chosen.path()), held);
  fs::permissions(chosen.path() / "ro", fs::perms::owner_all);
  // The chosen folder is removed when this test ends, so the shared setting must not go on naming
  // it.
  SetOutputPath(_out.wstr());

  a.Notify(L"btn_open_path", L"click");
  // The setting was put back above, yet the button opens the chosen folder: it goes by what the
  // page shows, not by the setting.
  EXPECT_EQ(_shell.opened.back(), _dialogs.folder);
}

TEST_F(PageBody, RowButtonsOpenTheResultOnceDoneAndSayWhenTheFileIsGone) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_AUDIO));
  const std::wstring source = File("v.mp4");
  const std::wstring result = File("v.mp3");
  w.page->OnDropFiles({source});
  const ToolFileInfoPtr record = w.page->GetFirstFileRecord();
  // Before the job is done both buttons act on the source; with status 5 and a result path, the
  // same buttons act on the result.
  w.Notify(w.RowControl(0, L"btn_play"), L"click");
  w.Notify(w.RowControl(0, L"btn_open"), L"click");
  record->status = 5;
  record->resultPath = result;
  w.Notify(w.RowControl(0, L"btn_play"), L"click");
  w.Notify(w.RowControl(0, L"btn_open"), L"click");
  EXPECT_EQ(_shell.opened, (std::vector<std::wstring>{source, result}));
  EXPECT_EQ(_shell.shown, (std::vector<std::wstring>{source, result}));
  EXPECT_TRUE(_shell.boxes.empty());

  // The source still exists, but the page does not fall back to it: each button brings up a box,
  // and nothing more is opened or shown.
  fs::remove(platform::WideToUtf8String(result));
  w.Notify(w.RowControl(0, L"btn_play"), L"click");
  w.Notify(w.RowControl(0, L"btn_open"), L"click");
  EXPECT_EQ(_shell.opened.size(), 2u);
  EXPECT_EQ(_shell.shown.size(), 2u);
  ASSERT_EQ(_shell.boxes.size(), 2u);
  EXPECT_EQ(_shell.boxes[0].title, L"温馨提示");
}

TEST_F(PageBody, NamesInEveryScriptAreListedAndSentAsTheyAre) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
  // Each name breaks a different shortcut: characters outside the basic plane, right-to-left
  // scripts, accents as separate combining marks, quotes and shell signs, spaces at both ends, and
  // a leading dash that could pass for an option. The comparison is exact, so normalising,
  // trimming or quoting a name would fail.
  const std::vector<std::string> names = {
      "会议记录 2024.mp3", "😀 smile.wav",        "שלום עולם.flac", "e\xCC\x81te\xCC\x81.m4a",
      "مرحبا.aac",         "a\"b'c$(x);`y`.mp3", "  spaced  .ogg", "-dash.amr"};
  std::vector<std::wstring> paths;
  for (const std::string& n : names) paths.push_back(File(n));
  w.page->OnDropFiles(paths);
  ASSERT_EQ(w.page->GetFileRecords().size(), names.size());
  // The page runs a few media-information jobs at a time; each answer starts the next.
  ASSERT_EQ(_jobs.jobs.size(), CPageBody::kMediaInfoAtOnce);
  for (std::size_t i = 0; i < _jobs.jobs.size(); ++i) {
    // Successes and failures alternate, since either must let the next file's job start.
    w.page->OnTaskResult(JobRecorder::Final(_jobs.jobs[i], i % 2 == 0));
  }
  ASSERT_EQ(_jobs.jobs.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(platform::WideToUtf8String(w.RowText(static_cast<int>(i), L"lbl_file_name")),
              names[i]);
    EXPECT_EQ(_jobs.jobs[i].params["input"].asString(), _files.Utf8(names[i]));
  }
}

TEST_F(PageBody, AFolderOfThousandsOfFilesListsEveryMediaFileOnce) {
  PageWindow w;
  ASSERT_TRUE(w.Open(PAGE_KIND_AUDIO_TO_TEXT));
  // Every third of the 3000 files is a picture, which leaves 2000 sound files. They lie in six
  // sub-folders of 500, so the listing has to go down into folders.
  for (int i = 0; i < 3000; ++i) {
    _files.Write(
        "big/" + std::to_string(i / 500) + "/" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".mp3"),
        "x");
  }
  _dialogs.folder = _files.Wide("big");
  w.Notify(L"btn_select_dir", L"click");
  // The first share is listed at once, the rest over the next turns of the loop.
  EXPECT_EQ(w.page->GetFileRecords().size(), CPageBody::kFilesPerTurn);
  // A loaded machine may take a while; the bound only keeps a fault from hanging the run.
  ASSERT_TRUE(duitest::RunUntil([&] { return w.page->GetFileRecords().size() == 2000u; }, 120000));
  EXPECT_EQ(w.page->_listFile->GetCount(), 2000);
  EXPECT_EQ(w.RowText(1999, L"lbl_file_no"), L"2000");
  // The whole folder is chosen again, so each of its files is a repeat. Together with the drop it
  // adds just late.mp3, making 2001.
  w.Notify(L"btn_select_dir", L"click");
  // A drop while the folder is still being listed waits its turn, and each file comes once.
  w.page->OnDropFiles({_files.Wide("big/0/1.mp3"), File("late.mp3")});
  ASSERT_TRUE(duitest::RunUntil([&] { return w.page->GetFileRecords().size() == 2001u; }, 120000));
  EXPECT_EQ(w.page->GetFileRecords().back()->filePath, _files.Wide("late.mp3"));

  // Clearing the list drops what still waits to be listed.
  w.page->ClearFileRecords();
  w.Notify(L"btn_select_dir", L"click");
  // Cleared before the loop has turned, while files beyond the first share are still waiting.
  w.page->ClearFileRecords();
  // The condition is never met on purpose: the loop just turns for 50 ms, giving any share still
  // waiting the chance to appear.
  duitest::RunUntil([] { return false; }, 50);
  EXPECT_TRUE(w.page->GetFileRecords().empty());
}

}  // namespace
