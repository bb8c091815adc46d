/*
 * Drives a task list model through a fake host and checks which rows it keeps, which tasks run and
 * what the host is told. A request enters by AddTask, gets a running place in StartWaitingTasks
 * and ends through OnTaskMessage, which also hands the freed place to a waiting task. The fake
 * host is both input and record: tests set its files, clock and start refusals, then read back its
 * starts, quits, events, ended keys and badge. An output file has to be in the host before the
 * success message arrives, because the model looks for it at that moment.
 */
#include "pages/TaskCenterModel.h"

#include "Task/FFMpegFuncMsg.h"
#include "base/CommonHelper.h"
#include "base/Encoding.h"
#include "base/JsonHelper.h"
#include "pages/TaskCenterTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The text is joined without escaping, so arguments must hold no quotes or backslashes. Members
// come out as input, lan, loginToken, output, an order the equality test deliberately breaks.
std::string Params(const std::string& input, const std::string& output,
                   const std::string& token = "t1") {
  return "{\"input\":\"" + input + "\",\"lan\":\"zh\",\"loginToken\":\"" + token +
         "\",\"output\":\"" + output + "\"}";
}

// With the defaults this makes a message with a null result and no text; a test that needs the
// text sets msg.msg on the returned copy.
FFMpegFuncMsg Message(int64_t taskId, bool isResult, bool isSuccess, int progress = 0,
                      Json::Value result = Json::Value()) {
  FFMpegFuncMsg msg;
  msg.taskId = static_cast<int32_t>(taskId);
  msg.isResult = isResult;
  msg.isSuccess = isSuccess;
  msg.progress = progress;
  msg.result = result;
  return msg;
}

class TaskCenterModelTest : public ::testing::Test {
 protected:
  // The key returned can belong to an older row when the request equals a listed one, so tests
  // wanting separate rows vary the input. Starting right after adding means the row is already
  // running, refused or queued on return.
  int64_t Add(int pageKind, int funcType, const std::string& params,
              const std::string& extra = "{\"fileId\":\"f\"}") {
    auto result = model.AddTask(extra, pageKind, funcType, params, std::to_string(pageKind));
    model.StartWaitingTasks();
    return result.key;
  }
  // Gives -1 for a key that is no longer listed, so a removed row fails the comparison instead of
  // crashing the test.
  int Status(int64_t key) { return model.GetTask(key) ? model.GetTask(key)->_status : -1; }
  // Finishes the running task of the key with its output present.
  void Finish(int64_t key, Json::Value result = Json::Value(Json::objectValue)) {
    // The key must still be listed, since the task is used without a check.
    auto task = model.GetTask(key);
    // Without this entry the success message would turn the row into a failed one.
    host.files[task->_outputPath] = 2048;
    model.OnTaskMessage(Message(task->_taskId, true, true, 100, result));
  }

  // Declared before the model because members are built in this order and the model is constructed
  // from the host. Later changes to the host, such as refuseStarts, take effect in the model.
  FakeTaskCenterHost host;
  TaskCenterModel model{host};
};

TEST_F(TaskCenterModelTest, EqualityIgnoresOutputAndMemberOrderButNotTheLogin) {
  const int64_t key = Add(1, 22, Params("/m/a.mp3", "/out/a_1.srt"));
  struct Case {
    const char* name;
    std::string params;
    int funcType;
    int64_t expected;
  };
  // Each case differs from the listed request in one respect. The output path and member order do
  // not count, while login, function type and input do; text that does not parse matches nothing
  // and gives -1.
  const std::vector<Case> cases = {
      {"other output", Params("/m/a.mp3", "/out/a_2.srt"), 22, key},
      {"members reordered",
       "{\"output\":\"x\",\"loginToken\":\"t1\",\"lan\":\"zh\",\"input\":\"/m/a.mp3\"}", 22, key},
      {"other login", Params("/m/a.mp3", "/out/a_1.srt", "t2"), 22, -1},
      {"other type", Params("/m/a.mp3", "/out/a_1.srt"), 21, -1},
      {"other input", Params("/m/b.mp3", "/out/a_1.srt"), 22, -1},
      {"not JSON", "input=/m/a.mp3", 22, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model.FindEqualTask(c.params, c.funcType), c.expected) << c.name;
  }
}

// What an equal request does to the listed task, by the listed task's state.
TEST_F(TaskCenterModelTest, EqualRequestReusesOrReplacesByState) {
  // The three finished states start alike and differ in what happens later: the file stays, the
  // file vanishes, or the new request asks for another folder.
  enum State { kWaiting, kRunning, kFailed, kFinished, kFinishedFileGone, kFinishedOtherFolder };
  struct Case {
    const char* name;
    State state;
    bool reused;
    bool oldRowRemoved;
    std::vector<std::string> events;  // after the equal request
  };
  // Reuse and removal are separate outcomes. A failed row, or a finished one whose file is gone,
  // is replaced; a finished row in another folder stays beside the new one, so both flags are
  // false there.
  const std::vector<Case> cases = {
      {"waiting", kWaiting, true, false, {}},
      {"running", kRunning, true, false, {}},
      {"failed", kFailed, false, true, {}},
      {"finished", kFinished, true, false, {"audio_client_success"}},
      {"finished, file gone", kFinishedFileGone, false, true, {}},
      {"finished, other folder", kFinishedOtherFolder, false, false, {}},
  };
  for (const Case& c : cases) {
    // A new host and model per case keep running places, badge and events from leaking into the
    // next case.
    FakeTaskCenterHost caseHost;
    TaskCenterModel m(caseHost);
    // Fill the running places first so a new request waits.
    for (int i = 0; i < (c.state == kWaiting ? 5 : 0); ++i) {
      // The inputs differ so that none of the five is taken for a repeat; the shared output does
      // not matter, as it is not compared.
      m.AddTask("{}", 3, 21, Params("/v/" + std::to_string(i), "/o/x"), "3");
    }
    m.StartWaitingTasks();
    const int64_t old = m.AddTask("{}", 1, 22, Params("/m/a.mp3", "/out/a_1.txt"), "1").key;
    m.StartWaitingTasks();
    auto task = m.GetTask(old);
    if (c.state == kFailed) m.OnTaskMessage(Message(task->_taskId, true, false));
    if (c.state == kFinished || c.state == kFinishedFileGone || c.state == kFinishedOtherFolder) {
      // The file goes in after the start and before the success message, which needs it to finish
      // the row.
      caseHost.files[L"/out/a_1.txt"] = 10;
      m.OnTaskMessage(Message(task->_taskId, true, true));
      ASSERT_TRUE(task->IsFinished()) << c.name;
      if (c.state == kFinishedFileGone) caseHost.files.clear();
    }
    // Drops the event of the first finish, so the success event expected for the finished case can
    // come only from the equal request.
    caseHost.events.clear();
    // A distinct clock value makes the refreshed time of a reused row visible.
    caseHost.now = 5000;
    const std::size_t startsBefore = caseHost.starts.size();
    const int badgeBefore = m.GetNotViewedCount();
    // The file name always changes from a_1 to a_2, so in the plain finished case only the folder
    // is the same, and that is enough for reuse.
    const std::string folder = c.state == kFinishedOtherFolder ? "/elsewhere/" : "/out/";
    auto result = m.AddTask("{}", 1, 22, Params("/m/a.mp3", folder + "a_2.txt"), "1");
    m.StartWaitingTasks();

    EXPECT_EQ(result.reused, c.reused) << c.name;
    EXPECT_EQ(result.key == old, c.reused) << c.name;
    // The row answering the request is on top whether it was reused or newly made.
    EXPECT_EQ(m.GetRows().front(), result.key) << c.name;
    EXPECT_EQ(m.GetTask(old) == nullptr, c.oldRowRemoved) << c.name;
    EXPECT_EQ(caseHost.events, c.events) << c.name;
    // The old row is still listed in this branch, so the earlier task can be read. It keeps
    // a_1.txt although a_2.txt was asked for, and nothing is started or added to the badge.
    if (c.reused) {
      EXPECT_EQ(caseHost.starts.size(), startsBefore) << c.name;
      EXPECT_EQ(m.GetNotViewedCount(), badgeBefore) << c.name;
      EXPECT_EQ(task->_time, 5000) << c.name;
      EXPECT_EQ(task->_outputPath, L"/out/a_1.txt") << c.name;
    } else {
      // A replacement counts as a new row even when the old one was removed: the old row's count
      // is not taken back.
      EXPECT_EQ(m.GetNotViewedCount(), badgeBefore + 1) << c.name;
      EXPECT_EQ(m.GetTask(result.key)->_outputPath, Utf8ToWide(folder + "a_2.txt")) << c.name;
    }
  }
}

TEST_F(TaskCenterModelTest, AtMostFiveRunAndTheOldestWaitingStartsNext) {
  std::vector<int64_t> keys;
  // Seven requests for five places leave keys[5] and keys[6] waiting.
  for (int i = 0; i < 7; ++i) keys.push_back(Add(2, 6, Params("/v/" + std::to_string(i), "/o")));
  EXPECT_EQ(model.GetRunningCount(), 5);
  EXPECT_EQ(model.GetWaitingCount(), 2);
  EXPECT_EQ(Status(keys[5]), TOOL_TASK_WAITING);
  // The host sees the tag 5 here, not the 2 that Add passes as the last argument.
  for (const auto& start : host.starts) EXPECT_EQ(start.callerTag, "5");

  // A failure frees a place just as a success does. The message itself starts keys[5], bringing
  // the count back to five, so keys[6] goes on waiting.
  model.OnTaskMessage(Message(model.GetTask(keys[2])->_taskId, true, false));
  EXPECT_EQ(Status(keys[2]), TOOL_TASK_FAILED);
  EXPECT_EQ(Status(keys[5]), TOOL_TASK_RUNNING);
  EXPECT_EQ(Status(keys[6]), TOOL_TASK_WAITING);
  EXPECT_EQ(model.GetRunningCount(), 5);
}

TEST_F(TaskCenterModelTest, TwoHundredQueuedRunInTheOrderTheyCame) {
  std::vector<int64_t> keys;
  for (int i = 0; i < 200; ++i) {
    keys.push_back(Add(3, 21, Params("/v/" + std::to_string(i) + ".mp4", "/o/r.txt")));
  }
  EXPECT_EQ(model.GetRunningCount(), 5);
  EXPECT_EQ(model.GetWaitingCount(), 195);
  EXPECT_EQ(model.GetNotViewedCount(), 200);
  // Finishing by index works only if the queue keeps its order: finishing keys[0] starts keys[5],
  // finishing keys[1] starts keys[6], and so on, so each key is running when its turn comes.
  for (int done = 0; done < 200; ++done) {
    Finish(keys[done]);
    EXPECT_LE(model.GetRunningCount(), 5);
  }
  // Stops the test here on a wrong count, since the loop below indexes the starts up to 199.
  ASSERT_EQ(host.starts.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    // The .mp4 ending is part of the search so that /v/1 cannot match /v/10.
    EXPECT_NE(host.starts[i].params.find("/v/" + std::to_string(i) + ".mp4"), std::string::npos);
  }
  EXPECT_FALSE(model.HasUnfinishedTask());
}

TEST_F(TaskCenterModelTest, OneDubbingExportAndOneTextFileConversionAtATime) {
  // Four of these six run, one below the general limit of five, so dub2 and file2 are held back by
  // the limit on their own kind and not by a lack of places.
  const int64_t dub1 = Add(4, 23, Params("/d/1", "/o/1.mp4"));
  const int64_t dub2 = Add(4, 23, Params("/d/2", "/o/2.mp4"));
  const int64_t file1 = Add(0, 26, Params("/t/1", "/o/1.mp3"), "{\"pageIndex\":1}");
  const int64_t file2 = Add(0, 26, Params("/t/2", "/o/2.mp3"), "{\"pageIndex\":1}");
  const int64_t typed1 = Add(0, 26, Params("/t/3", "/o/3.mp3"), "{\"pageIndex\":0}");
  // Extra data that does not parse counts as typed text, so the one-at-a-time limit for files does
  // not apply.
  const int64_t typed2 = Add(0, 26, Params("/t/4", "/o/4.mp3"), "not json");
  EXPECT_EQ(Status(dub1), TOOL_TASK_RUNNING);
  EXPECT_EQ(Status(dub2), TOOL_TASK_WAITING);
  EXPECT_EQ(Status(file1), TOOL_TASK_RUNNING);
  EXPECT_EQ(Status(file2), TOOL_TASK_WAITING);
  // Later requests pass the blocked dub2 and file2, so a waiting task held by its own limit does
  // not stop the queue behind it.
  EXPECT_EQ(Status(typed1), TOOL_TASK_RUNNING);
  EXPECT_EQ(Status(typed2), TOOL_TASK_RUNNING);

  // The two limits are released separately: the end of a dubbing lets dub2 in but leaves file2
  // waiting for file1.
  Finish(dub1, Json::Value(Json::objectValue));
  EXPECT_EQ(Status(dub2), TOOL_TASK_RUNNING);
  EXPECT_EQ(Status(file2), TOOL_TASK_WAITING);
  model.OnTaskMessage(Message(model.GetTask(file1)->_taskId, true, false));
  EXPECT_EQ(Status(file2), TOOL_TASK_RUNNING);
}

TEST_F(TaskCenterModelTest, RefusedStartFailsWithoutTakingAPlace) {
  host.refuseStarts = true;
  // The refusal comes during the start inside Add, so the row is already failed when Add returns.
  const int64_t refused = Add(1, 22, Params("/m/a", "/o/a.txt"));
  EXPECT_EQ(Status(refused), TOOL_TASK_FAILED);
  EXPECT_EQ(model.GetTask(refused)->_errorText, L"开启任务失败！");
  EXPECT_EQ(model.GetRunningCount(), 0);
  EXPECT_EQ(model.GetWaitingCount(), 0);
  host.refuseStarts = false;
  // Runs at once, which shows that the refused task left no place occupied.
  EXPECT_EQ(Status(Add(1, 22, Params("/m/b", "/o/b.txt"))), TOOL_TASK_RUNNING);
}

TEST_F(TaskCenterModelTest, ResultsSetStatusSizeAndCounts) {
  struct Case {
    const char* name;
    int pageKind;
    int funcType;
    bool success;
    bool fileWritten;
    std::string result;
    int status;
    int duration;
    int wordCount;
    std::vector<std::string> events;
  };
  // A word count may be a number or a string such as "7". A failed row keeps duration 0 even when
  // the result carries 10. For speech, 590000 raises no overrun while 590001 does, with the
  // duration and wordscount in the event and ahead of tts_success; anchorType 0 raises none. The
  // speech field wordscount does not reach the row's _wordCount, which stays 0.
  const std::vector<Case> cases = {
      {"recognition",
       1,
       22,
       true,
       true,
       R"({"wordcount":120,"text":"[]"})",
       TOOL_TASK_FINISHED,
       0,
       120,
       {"audio_client_success"}},
      {"video to text",
       3,
       21,
       true,
       true,
       R"({"wordcount":"7"})",
       TOOL_TASK_FINISHED,
       0,
       7,
       {"video_text_success"}},
      {"video to audio",
       2,
       6,
       true,
       true,
       R"({"duration":3725000})",
       TOOL_TASK_FINISHED,
       3725000,
       0,
       {"video_voice_success"}},
      {"no file", 2, 6, true, false, R"({"duration":10})", TOOL_TASK_FAILED, 0, 0, {}},
      {"failure", 1, 22, false, true, "{}", TOOL_TASK_FAILED, 0, 0, {}},
      {"dubbing failure", 4, 23, false, true, "{}", TOOL_TASK_FAILED, 0, 0, {"synthesis_failed"}},
      {"dubbing",
       4,
       23,
       true,
       true,
       R"({"duration":5})",
       TOOL_TASK_FINISHED,
       5,
       0,
       {"synthesis_success"}},
      {"speech at the limit",
       0,
       26,
       true,
       true,
       R"({"duration":590000,"anchorType":1,"wordscount":9})",
       TOOL_TASK_FINISHED,
       590000,
       0,
       {"tts_success"}},
      {"speech past the limit",
       0,
       26,
       true,
       true,
       R"({"duration":590001,"anchorType":1,"wordscount":9})",
       TOOL_TASK_FINISHED,
       590001,
       0,
       {"tts_duration_overrun:590001:9", "tts_success"}},
      {"speech past the limit, other voices",
       0,
       26,
       true,
       true,
       R"({"duration":590001,"anchorType":0})",
       TOOL_TASK_FINISHED,
       590001,
       0,
       {"tts_success"}},
  };
  for (const Case& c : cases) {
    FakeTaskCenterHost caseHost;
    TaskCenterModel m(caseHost);
    const int64_t key = m.AddTask("{}", c.pageKind, c.funcType, Params("/in", "/o/r"), "").key;
    m.StartWaitingTasks();
    auto task = m.GetTask(key);
    // The success flag is false here as well, but a message that is not a result only moves the
    // progress and must not fail the task.
    EXPECT_TRUE(m.OnTaskMessage(Message(task->_taskId, false, false, 40))) << c.name;
    EXPECT_EQ(task->_progress, 40) << c.name;
    if (c.fileWritten) caseHost.files[L"/o/r"] = 4096;
    Json::Value result;
    ParseJson(c.result, result);
    EXPECT_TRUE(m.OnTaskMessage(Message(task->_taskId, true, c.success, 100, result))) << c.name;
    EXPECT_EQ(task->_status, c.status) << c.name;
    EXPECT_EQ(task->_duration, c.duration) << c.name;
    EXPECT_EQ(task->_wordCount, c.wordCount) << c.name;
    // The failure case has its file written too, yet its size stays 0: the size is filled in only
    // for a finished row.
    EXPECT_EQ(task->_fileSize, c.status == TOOL_TASK_FINISHED ? 4096u : 0u) << c.name;
    EXPECT_EQ(caseHost.events, c.events) << c.name;
    EXPECT_EQ(m.GetRunningCount(), 0) << c.name;
    // A second final message of the same task changes nothing.
    EXPECT_FALSE(m.OnTaskMessage(Message(task->_taskId, true, true, 100, result))) << c.name;
  }
}

TEST_F(TaskCenterModelTest, EveryFailedRowSaysWhy) {
  // The expected text follows an order: the result's reason comes before the message text, which
  // is used when no reason is given. A success without its file says no speech was heard if the
  // sentence list is "[]", and otherwise that the output file was not found.
  const struct {
    const char* name;
    int pageKind;
    int funcType;
    bool success;
    std::string msg;
    std::string result;
    std::wstring reason;
  } cases[] = {
      {"the result's reason", 1, 22, false, "音频识别文字失败!",
       R"({"reason":"UNSUPPORTED_LANGUAGE"})", L"UNSUPPORTED_LANGUAGE"},
      {"the client's cause", 0, 26, false, "网络连接失败，提交文字转语音请求失败!",
       R"({"reason":"无法连接服务"})", L"无法连接服务"},
      // A job that never got to fill a reason still says what its step saw.
      {"the job's own text only", 2, 6, false, "输入文件不存在!", "{}", L"输入文件不存在!"},
      {"success without its file", 2, 6, true, "", "{}", L"找不到输出文件"},
      // A recording the recogniser heard no sentence in has nothing to write.
      {"audio heard without speech", 1, 22, true, "", R"({"text":"[]"})", L"没有识别到语音"},
      {"video heard without speech", 3, 21, true, "", R"({"text":"[]"})", L"没有识别到语音"},
      {"sentences heard but no file", 1, 22, true, "",
       R"({"text":"[{\"text\":\"hi\",\"begin_time\":0,\"end_time\":400}]"})", L"找不到输出文件"},
  };
  for (const auto& c : cases) {
    // The case name serves as input, which keeps the requests unequal on the shared model. No
    // output is put in the host, so the success cases fail for want of a file.
    const int64_t key =
        Add(c.pageKind, c.funcType, Params(c.name, std::string("/out/") + c.name + ".mp3"));
    FFMpegFuncMsg msg = Message(model.GetTask(key)->_taskId, true, c.success, 100);
    ParseJson(c.result, msg.result);
    msg.msg = c.msg;
    model.OnTaskMessage(msg);
    EXPECT_EQ(Status(key), TOOL_TASK_FAILED) << c.name;
    EXPECT_EQ(model.GetTask(key)->_errorText, c.reason) << c.name;
  }
}

// The row shows and opens the file the job wrote: the request's output, the result's file when
// the request named none, and the numbered name the output moved to when a file was put under
// its own while the job ran (that file is somebody else's).
TEST_F(TaskCenterModelTest, TheRowNamesTheFileTheJobWrote) {
  // The result's output replaces the requested path, as c.mp3 becomes c(2).mp3. A result with just
  // a file fills the path when the request named none; the recognition case names /o/b.txt and
  // keeps it, because its file is the recording that was read.
  const struct {
    const char* name;
    int funcType;
    std::string params;
    std::string result;
    std::wstring output;
  } cases[] = {
      {"no output asked", 26, R"({"input":"x"})",
       R"({"file":"/o/speech.mp3","text":"[{\"text\":\"a\"}]"})", L"/o/speech.mp3"},
      {"the output as asked", 6, Params("/m/a.mp4", "/o/a.mp3"),
       R"({"file":"/o/a.mp3","output":"/o/a.mp3"})", L"/o/a.mp3"},
      {"a numbered name", 6, Params("/m/c.mp4", "/o/c.mp3"),
       R"({"file":"/o/c(2).mp3","output":"/o/c(2).mp3"})", L"/o/c(2).mp3"},
      {"a recognition's file is its input", 22, Params("/m/b.wav", "/o/b.txt"),
       R"({"file":"/m/b.wav","text":"[{\"text\":\"a\"}]"})", L"/o/b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t key = Add(0, c.funcType, c.params);
    auto task = model.GetTask(key);
    // The file exists at the expected path, so looking under the requested c.mp3 would find
    // nothing and the row would not finish.
    host.files[c.output] = 1;
    Json::Value result;
    ASSERT_TRUE(ParseJson(c.result, result));
    model.OnTaskMessage(Message(task->_taskId, true, true, 100, result));
    EXPECT_EQ(task->_outputPath, c.output);
    // The text is kept as it came, and is empty for results that carry none.
    EXPECT_EQ(task->_resultText, JsonGetString(result, "text", ""));
    EXPECT_TRUE(task->IsFinished());
  }
}

TEST_F(TaskCenterModelTest, LogoutFailsEverythingAndLaterMessagesChangeNothing) {
  std::vector<int64_t> keys;
  for (int i = 0; i < 7; ++i) keys.push_back(Add(1, 22, Params("/m/" + std::to_string(i), "/o")));
  model.OnUserLogout();
  for (int64_t key : keys) {
    EXPECT_EQ(Status(key), TOOL_TASK_FAILED);
    EXPECT_EQ(model.GetTask(key)->_errorText, L"账号退出任务自动取消！");
  }
  // Five of the seven were running, and those are what the host is asked to quit; the two waiting
  // tasks had nothing to stop.
  EXPECT_EQ(host.quits.size(), 5u);
  EXPECT_EQ(model.GetRunningCount(), 0);
  EXPECT_EQ(model.GetWaitingCount(), 0);
  EXPECT_FALSE(model.HasUnfinishedTask());
  // With the file present, the late success would finish the row if the model still accepted it,
  // so the false return is really put to the test.
  host.files[L"/o"] = 1;
  EXPECT_FALSE(model.OnTaskMessage(Message(model.GetTask(keys[0])->_taskId, true, true)));
  EXPECT_EQ(Status(keys[0]), TOOL_TASK_FAILED);
}

// The exit's question waits on the tasks' ends: each end is told once, whatever ended it, and
// nothing else is.
TEST_F(TaskCenterModelTest, EveryEndIsToldOnceAndNothingElseIs) {
  host.refuseStarts = true;
  // A refused start is an end as well, so its key is expected in the list.
  const int64_t refused = Add(1, 22, Params("/m/refused", "/o/r.txt"));
  host.refuseStarts = false;
  std::vector<int64_t> keys;
  // Five of the nine run and four wait; neither queueing nor starting is told as an end.
  for (int i = 0; i < 9; ++i) keys.push_back(Add(1, 22, Params("/m/" + std::to_string(i), "/o")));
  EXPECT_EQ(host.ended, std::vector<int64_t>{refused});

  host.ended.clear();
  // Progress must not be told as an end.
  model.OnTaskMessage(Message(model.GetTask(keys[0])->_taskId, false, false, 40));
  // An equal request of a running task is the same task, moved to the top.
  EXPECT_TRUE(model.AddTask("{}", 1, 22, Params("/m/1", "/o/other"), "1").reused);
  EXPECT_EQ(host.ended, std::vector<int64_t>{});

  Finish(keys[0]);
  // With keys[0] finished and keys[1] failed, keys[5] and keys[6] have moved into their places,
  // leaving keys[2] to keys[6] running and keys[7] and keys[8] waiting.
  model.OnTaskMessage(Message(model.GetTask(keys[1])->_taskId, true, false));
  EXPECT_EQ(host.ended, (std::vector<int64_t>{keys[0], keys[1]}));

  // Five running and two waiting are left; the logout ends each of them.
  host.ended.clear();
  model.OnUserLogout();
  // The order in which logout ends tasks is not part of the check. Comparing the sorted list with
  // the keys as added relies on keys growing with each new row.
  std::sort(host.ended.begin(), host.ended.end());
  EXPECT_EQ(host.ended, (std::vector<int64_t>(keys.begin() + 2, keys.end())));
  // A message after logout adds no second end, so the count stays at 9 - 2 = 7.
  model.OnTaskMessage(Message(model.GetTask(keys[2])->_taskId, true, true));
  EXPECT_EQ(host.ended.size(), 7u);
}

TEST_F(TaskCenterModelTest, DeleteAndClearNeverRemoveARunningTask) {
  std::vector<int64_t> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(Add(1, 22, Params("/m/" + std::to_string(i), "/o")));
  // A running row and an unknown key are both refused with false; the waiting keys[5] may go.
  EXPECT_FALSE(model.RemoveTask(keys[0]));
  EXPECT_FALSE(model.RemoveTask(12345));
  EXPECT_TRUE(model.RemoveTask(keys[5]));
  EXPECT_EQ(model.GetWaitingCount(), 0);
  Finish(keys[1]);
  model.OnTaskMessage(Message(model.GetTask(keys[2])->_taskId, true, false));
  // One finished and one failed row are cleared, leaving the running keys[0], keys[3] and keys[4].
  const std::vector<int64_t> removed = model.ClearList();
  EXPECT_EQ(removed.size(), 2u);
  EXPECT_EQ(model.GetRows().size(), 3u);
  EXPECT_TRUE(model.HasUnfinishedTask());
}

TEST_F(TaskCenterModelTest, AFilterThatHidesEveryRowKeepsNewestFirst) {
  const int64_t first = Add(1, 22, Params("/m/1", "/o"));
  // The filter compares the page kind, and no row here has kind 4.
  model.SetTypeFilter(4);
  EXPECT_EQ(model.GetVisibleRowCount(), 0);
  // Added while hidden, the row must still land at the top of GetRows, which lists rows whatever
  // the filter.
  const int64_t second = Add(2, 6, Params("/m/2", "/o"));
  ASSERT_EQ(model.GetRows(), (std::vector<int64_t>{second, first}));
  EXPECT_FALSE(model.IsRowVisible(second));
  model.SetTypeFilter(2);
  EXPECT_TRUE(model.IsRowVisible(second));
  EXPECT_FALSE(model.IsRowVisible(first));
  model.SetTypeFilter(TaskCenterModel::kAllKinds);
  EXPECT_EQ(model.GetVisibleRowCount(), 2);
  EXPECT_LT(host.starts[0].params.find("/m/1"), std::string::npos);
}

TEST_F(TaskCenterModelTest, WaitingAndHiddenRowsStillStartOldestFirst) {
  for (int i = 0; i < 5; ++i) Add(1, 22, Params("/busy/" + std::to_string(i), "/o"));
  model.SetTypeFilter(4);
  const int64_t older = Add(2, 6, Params("/m/older", "/o"));
  const int64_t newer = Add(2, 6, Params("/m/newer", "/o"));
  // Rows are newest first, so the last one is the first busy task, which is running and can be
  // finished to free a place.
  Finish(model.GetRows().back());
  EXPECT_EQ(Status(older), TOOL_TASK_RUNNING);
  EXPECT_EQ(Status(newer), TOOL_TASK_WAITING);
}

TEST_F(TaskCenterModelTest, NotViewedCountCountsNewRowsOnly) {
  Add(1, 22, Params("/m/1", "/o/a"));
  // Equal to the request before it apart from the file name in the same folder, so it reuses that
  // row and the badge ends at 2, not 3.
  Add(1, 22, Params("/m/1", "/o/b"));
  Add(1, 22, Params("/m/2", "/o/c"));
  EXPECT_EQ(host.badge, 2);
  model.ClearNotViewedCount();
  EXPECT_EQ(host.badge, 0);
}

TEST_F(TaskCenterModelTest, HasUnfinishedTaskWithOneWaitingTaskOnly) {
  host.refuseStarts = true;
  Add(1, 22, Params("/m/1", "/o"));
  EXPECT_FALSE(model.HasUnfinishedTask());
  host.refuseStarts = false;
  // Calls AddTask without StartWaitingTasks, so the row stays waiting although places are free.
  auto result = model.AddTask("{}", 1, 22, Params("/m/2", "/o"), "1");
  EXPECT_TRUE(model.HasUnfinishedTask());
  // Takes back a row that has not started, and the waiting count falls with it.
  model.DropNewTask(result.key);
  EXPECT_FALSE(model.HasUnfinishedTask());
  EXPECT_EQ(model.GetWaitingCount(), 0);
}

TEST(RowKeyTest, GuidBytesReadLittleEndianAndNewGuidsArePositive) {
  // The key is the first eight GUID bytes read as a little-endian number. The first three groups
  // are stored low byte first, giving 01 to 07 and then 48, so the third group 4807 ends up on
  // top. A third group starting with 4 leaves the sign bit clear and the key positive.
  EXPECT_EQ(RowKeyFromGuid("{04030201-0605-4807-8899-AABBCCDDEEFF}"), 0x4807060504030201LL);
  // Text that is not a GUID gives -1, which cannot clash with a positive row key.
  EXPECT_EQ(RowKeyFromGuid("{}"), -1);
  for (int i = 0; i < 1000; ++i) EXPECT_GT(RowKeyFromGuid(NewGuidStringA()), 0);
}

}  // namespace
