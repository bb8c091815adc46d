/*
 * Runs FFMpegFuncTask with stub work functions bound into its static table, so that what gets
 * tested is the frame around the work: reading the parameters, the plug-in check, progress and
 * final messages, and turning exceptions into failures. The fixture builds a task from JSON text,
 * runs it on the calling thread and gives back what its poster received. The table belongs to the
 * process and not to a test, so a binding has to be undone when its test ends. Further tests cover
 * message routing by tag, two small helpers, and one job sent through the real worker pool and
 * message manager.
 */
#include "Task/FFMpegFuncTask.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncMsgRouter.h"
#include "base/JsonHelper.h"
#include "logic/LogicTestSupport.h"
#include "media/FakeFFmpeg.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using testing_support::FakeFFmpeg;

// Every message the task posts, in order.
struct Recorded {
  std::vector<std::shared_ptr<FFMpegFuncMsg>> messages;
  // The returned function keeps this object's address, so the recorder must stay alive and in
  // place while a task can still post through it.
  FFMpegFuncTask::Poster Poster() {
    return [this](const std::shared_ptr<FFMpegFuncMsg>& msg) { messages.push_back(msg); };
  }
  // Takes the last message whatever its flags say. With nothing recorded, back() is undefined
  // behaviour.
  const FFMpegFuncMsg& Final() const { return *messages.back(); }
  // Counts messages with both flags set, so a second final message shows up even when progress
  // messages lie around it.
  int FinalCount() const {
    int n = 0;
    for (const auto& m : messages) n += m->isResult && m->isTaskFinish ? 1 : 0;
    return n;
  }
};

// Stub work functions for the types a test uses; the table is restored afterwards.
class FFMpegFuncTaskTest : public ::testing::Test {
 protected:
  // A stub captures the fixture's address and googletest builds a new fixture for each test, so a
  // stub left bound would point to a destroyed object. Types 0 to 30 are cleared here; a test that
  // binds a type outside that range must unbind it itself.
  void TearDown() override {
    for (int type = 0; type <= 30; ++type) FFMpegFuncTask::SetWorkFunction(type, nullptr);
  }
  // Binds a stub that counts its calls and answers ok.
  void Stub(int type, bool ok = true) {
    FFMpegFuncTask::SetWorkFunction(type, [this, ok](FFMpegFuncTask& task, TaskContext*,
                                                     const std::shared_ptr<FFMpegFuncMsg>& msg) {
      // Stays 0 when the task refuses the job before the work starts, which is how tests tell a
      // refusal from work that ran and failed.
      ++calls;
      lastTask = &task;
      msg->result["seen"] = task._funcType;
      return ok;
    });
  }
  // Runs the task to its end on this thread, so the recorder is complete on return. The task is a
  // local, so the fields that tests look at are copied into the fixture first; the next call
  // overwrites them.
  Recorded Run(int type, const Json::Value& params) {
    Recorded recorded;
    FFMpegFuncTask task(type, "3", R"({"row":1})", JsonToString(params), recorded.Poster());
    // No task manager hands out a number here, so one is set by hand; the tests look for 77 in the
    // posted messages.
    task.taskId = 77;
    TaskContext context;
    task.Run(&context);
    mediaDuration = task._mediaDuration;
    userId = task._userId;
    ffmpegExe = task._ffmpegExe;
    return recorded;
  }

  FakeFFmpeg plugIn{{"", "", 0}};
  int calls = 0;
  FFMpegFuncTask* lastTask = nullptr;
  // Starts at -1, a value no test expects, so an expected 0 must have been copied from a task.
  int mediaDuration = -1;
  std::string userId;
  std::wstring ffmpegExe;
};

Json::Value WithPlugIn(const std::wstring& folder) {
  Json::Value params;
  params["ffmpegpath"] = platform::WideToUtf8String(folder);
  return params;
}

// Types 3, 9, 20, 21 and 23 are refused without the plug-in, while 25, 27 and 29 run without it.
// Type 1 depends on its parameters: it runs without the plug-in until "getcover" is true.
TEST_F(FFMpegFuncTaskTest, PlugInCheckByType) {
  const struct {
    int type;
    bool getCover;
    bool refused;
  } cases[] = {{1, false, false},  {1, true, true},   {3, false, true},  {9, false, true},
               {20, false, true},  {21, false, true}, {23, false, true}, {25, false, false},
               {27, false, false}, {29, false, false}};
  for (const auto& c : cases) {
    // Each type gets working code first. A type with none ends in a failed message of its own,
    // which would hide the answer of the plug-in check.
    Stub(c.type);
    Json::Value params;  // no plug-in folder at all
    params["getcover"] = c.getCover;
    const Recorded recorded = Run(c.type, params);
    // A refusal is reported through the same single message as a result, so the count is 1 in both
    // outcomes.
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.Final().isSuccess, !c.refused) << c.type;
    EXPECT_EQ(recorded.Final().msg, c.refused ? "多媒体组件未安装！" : "") << c.type;
    // With the plug-in every type runs.
    Json::Value installed = WithPlugIn(plugIn.Folder());
    installed["getcover"] = c.getCover;
    EXPECT_TRUE(Run(c.type, installed).Final().isSuccess) << c.type;
  }
}

// An empty folder joined with the program's name would leave a bare relative name, which resolves
// against the current folder. The test therefore moves into the folder that holds the fake
// program, where such a lookup would succeed.
TEST_F(FFMpegFuncTaskTest, AnEmptyPlugInPathIsRefusedEvenWithAProgramInTheCurrentFolder) {
  Stub(3);
  char before[4096] = {};
  ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
  ASSERT_EQ(::chdir(platform::WideToUtf8String(plugIn.Folder()).c_str()), 0);
  Json::Value params;
  params["ffmpegpath"] = "";
  const Recorded recorded = Run(3, params);
  // The working directory belongs to the whole process, so it is put back before the results are
  // checked.
  ASSERT_EQ(::chdir(before), 0);
  EXPECT_EQ(recorded.Final().msg, "多媒体组件未安装！");
  EXPECT_EQ(calls, 0);
}

TEST_F(FFMpegFuncTaskTest, ARelativePlugInPathIsMadeAbsolute) {
  Stub(3);
  char cwd[4096] = {};
  ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
  const std::string folder = platform::WideToUtf8String(plugIn.Folder());
  const std::string relative = std::filesystem::relative(folder, cwd).string();
  Json::Value params;
  params["ffmpegpath"] = relative;  // without its trailing '/'
  EXPECT_TRUE(Run(3, params).Final().isSuccess);
  EXPECT_EQ(ffmpegExe[0], L'/');
  // Compares the files and not their spelling, since the absolute path may still contain ".."
  // parts or pass through links.
  EXPECT_TRUE(
      std::filesystem::equivalent(platform::WideToUtf8String(ffmpegExe), folder + "ffmpeg"));
}

// No stub is bound here. Types 21 and 28 answer with a text that names their number, the other
// types with an empty text, and all of them still post their one final message.
TEST_F(FFMpegFuncTaskTest, TypesWithoutWorkExactlyOneFailedFinalMessage) {
  const struct {
    int type;
    const char* msg;
  } cases[] = {{2, ""},
               {24, ""},
               {0, ""},
               {30, ""},
               {-5, ""},
               {21, "功能类型 21 在此版本中不可用"},
               {28, "功能类型 28 在此版本中不可用"}};
  for (const auto& c : cases) {
    const Recorded recorded = Run(c.type, WithPlugIn(plugIn.Folder()));
    ASSERT_EQ(recorded.messages.size(), 1u) << c.type;
    const FFMpegFuncMsg& msg = recorded.Final();
    EXPECT_TRUE(msg.isResult && msg.isTaskFinish);
    EXPECT_FALSE(msg.isSuccess);
    EXPECT_EQ(msg.msg, c.msg) << c.type;
    // The failure's text is its reason too; nothing else is in the result.
    Json::Value result;
    // With an empty text the expected result stays a null value, so even an empty object in the
    // message would fail the comparison.
    if (*c.msg != '\0') result["reason"] = c.msg;
    EXPECT_EQ(msg.result, result) << c.type;
  }
}

TEST_F(FFMpegFuncTaskTest, MessagesCarryTheTaskAndProgressComesBeforeTheOneFinal) {
  FFMpegFuncTask::SetWorkFunction(
      4, [](FFMpegFuncTask& task, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>& msg) {
        // Progress goes out as separate messages while the work runs; the msg argument is the one
        // posted at the end, with what the work put into its result.
        task.PostProgress(10);
        task.PostProgress(150);  // unchanged: the work function scales its own values
        msg->result["file"] = "/out.mp3";
        return true;
      });
  Json::Value params = WithPlugIn(plugIn.Folder());
  params["fileduration"] = 999;
  // A number on purpose: the task's user id is a string, so 123 has to come out as "123".
  params["id"] = 123;
  const Recorded recorded = Run(4, params);
  ASSERT_EQ(recorded.messages.size(), 3u);
  EXPECT_EQ(recorded.FinalCount(), 1);
  for (std::size_t i = 0; i < 3; ++i) {
    const FFMpegFuncMsg& m = *recorded.messages[i];
    EXPECT_EQ(m.taskId, 77);
    EXPECT_EQ(m.funcType, 4);
    EXPECT_EQ(m.tag1, "3");
    EXPECT_EQ(m.tag2, R"({"row":1})");
    EXPECT_EQ(m.errorCode, 0);
    EXPECT_EQ(m.paramText, JsonToString(params));
    EXPECT_TRUE(m.isSuccess);
    // Only the third message is a result; the two before it are progress.
    EXPECT_EQ(m.isResult, i == 2);
  }
  EXPECT_EQ(recorded.messages[0]->progress, 10);
  EXPECT_EQ(recorded.messages[1]->progress, 150);
  // Checked after the work has written "file", so a null result here shows that progress messages
  // do not share the final message's content.
  EXPECT_TRUE(recorded.messages[1]->result.isNull());
  EXPECT_EQ(recorded.Final().progress, 0);
  EXPECT_EQ(recorded.Final().result["file"].asString(), "/out.mp3");
  EXPECT_EQ(mediaDuration, 0);  // 999 ms
  EXPECT_EQ(userId, "123");
}

// Type 6 fails after it has already posted progress, type 7 before it has posted anything. Both
// must still end in one final message with the general failure text.
TEST_F(FFMpegFuncTaskTest, AThrowingWorkFunctionStillEndsWithOneFailedFinalMessage) {
  FFMpegFuncTask::SetWorkFunction(
      6, [](FFMpegFuncTask& task, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>&) -> bool {
        task.PostProgress(5);
        Json::Value text("not an object");
        return text["member"].asBool();  // jsoncpp throws on this
      });
  FFMpegFuncTask::SetWorkFunction(
      7, [](FFMpegFuncTask&, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>&) -> bool {
        // An int is not derived from std::exception, so a handler for that class alone would let
        // it through.
        throw 42;
      });
  for (int type : {6, 7}) {
    const Recorded recorded = Run(type, WithPlugIn(plugIn.Folder()));
    EXPECT_EQ(recorded.FinalCount(), 1);
    EXPECT_FALSE(recorded.Final().isSuccess);
    EXPECT_EQ(recorded.Final().msg, "任务执行失败!");
  }
}

TEST_F(FFMpegFuncTaskTest, ParametersOfTheWrongKindOrNotJsonReadAsDefaults) {
  Stub(1);
  Stub(3);
  // The first text does not parse, the second parses but is no object, and the third is an object
  // whose members have the wrong kinds.
  const char* texts[] = {"not json", "[1,2]", R"({"ffmpegpath":{"a":1},"getcover":"yes",
                          "fileduration":"abc","id":[1],"channel":{}})"};
  for (const char* text : texts) {
    Recorded recorded;
    // Both tasks of a round post into the same recorder, so Final() must be read right after each
    // run. Type 3 needs the plug-in and shows that no path was read; type 1 runs without it and
    // lets the other defaults be checked.
    FFMpegFuncTask task(3, "1", "", text, recorded.Poster());
    task.Run(nullptr);
    EXPECT_EQ(recorded.Final().msg, "多媒体组件未安装！") << text;
    FFMpegFuncTask info(1, "1", "", text, recorded.Poster());
    info.Run(nullptr);
    EXPECT_TRUE(recorded.Final().isSuccess) << text;  // "getcover" reads false
    EXPECT_EQ(info._userId, "");
    EXPECT_EQ(info._mediaDuration, 0);
  }
}

// The plug-in folder is valid in both runs, so the refusals can only come from the parameters. The
// second run gets a different output file first, which leaves the codec value as the only thing
// wrong.
TEST_F(FFMpegFuncTaskTest, UnsafeOptionValuesAndAnOutputOverItsInputNeverReachTheWork) {
  Stub(4);
  testing_support::TempFolder folder;
  folder.Write("in.mp3", "x");
  Json::Value params = WithPlugIn(plugIn.Folder());
  params["input"] = folder.Utf8("in.mp3");
  params["output"] = folder.Utf8("in.mp3");
  EXPECT_EQ(Run(4, params).Final().msg, "输出文件不能与输入文件相同!");
  params["output"] = folder.Utf8("out.mp3");
  params["acodec"] = "copy -f mp3 /tmp/x";
  EXPECT_EQ(Run(4, params).Final().msg, "参数 acodec 的值无效!");
  EXPECT_EQ(calls, 0);
  // The input still holds its one byte, so the refused job did not write over it.
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "in.mp3"), "x");
}

// Covers two bound receivers, a tag without a receiver, a null message and a receiver that has
// been taken away again.
TEST(FFMpegFuncMsgRouter, RoutesByTheDecimalValueOfTheFirstTag) {
  FFMpegFuncMsgRouter router;
  std::vector<int> seen;
  router.SetReceiver(0, [&](const std::shared_ptr<FFMpegFuncMsg>&) { seen.push_back(0); });
  router.SetReceiver(15, [&](const std::shared_ptr<FFMpegFuncMsg>&) { seen.push_back(15); });
  auto msg = [](const char* tag) {
    auto m = std::make_shared<FFMpegFuncMsg>();
    m->tag1 = tag;
    return m;
  };
  EXPECT_TRUE(router.Route(msg("15")));
  EXPECT_TRUE(router.Route(msg("0")));
  EXPECT_TRUE(router.Route(msg("")));  // no number reads as 0
  EXPECT_FALSE(router.Route(msg("7")));
  EXPECT_FALSE(router.Route(nullptr));
  // Setting a null receiver unbinds the number, so the same tag that was routed above is now
  // refused.
  router.SetReceiver(15, nullptr);
  EXPECT_FALSE(router.Route(msg("15")));
  // Two zeros, one for "0" and one for the empty tag; the refused messages left no entry.
  EXPECT_EQ(seen, (std::vector<int>{15, 0, 0}));
}

// The folder keeps its closing '/', so a file name can be appended directly. A path without any
// '/' returns false and leaves the output as it was.
TEST(FFMpegFuncHelpers, GetDirOfPath) {
  std::wstring out = L"unchanged";
  EXPECT_TRUE(GetDirOfPath(out, L"/a/b.mp4"));
  EXPECT_EQ(out, L"/a/");
  EXPECT_TRUE(GetDirOfPath(out, L"/b.mp4"));
  EXPECT_EQ(out, L"/");
  out = L"unchanged";
  EXPECT_FALSE(GetDirOfPath(out, L"b.mp4"));
  EXPECT_EQ(out, L"unchanged");
}

// The default is 7, which no member holds, so a 7 means the default was used. An explicit null
// reads as 0 and not as the default, booleans read as 1 and 0, and the text "1.5" is not
// converted.
TEST(FFMpegFuncHelpers, JsonGetDouble) {
  Json::Value object;
  ASSERT_TRUE(ParseJson(R"({"n":null,"i":-3,"u":18446744073709551615,"r":1.5,"t":true,
                           "f":false,"s":"1.5","a":[1],"o":{}})",
                        object));
  const struct {
    const char* key;
    double value;
  } cases[] = {{"n", 0},      {"i", -3}, {"u", 18446744073709551615.0},
               {"r", 1.5},    {"t", 1},  {"f", 0},
               {"s", 7},      {"a", 7},  {"o", 7},
               {"missing", 7}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(JsonGetDouble(7, object, c.key), c.value) << c.key;
  // A value that is no object also gives the default; jsoncpp itself would throw on a member
  // lookup in a string.
  EXPECT_DOUBLE_EQ(JsonGetDouble(7, Json::Value("text"), "r"), 7);
}

// Through the worker pool and the message manager, as a page starts a job.
class FFMpegFuncTaskRuntimeTest : public logic_test::RuntimeFixture {};

TEST_F(FFMpegFuncTaskRuntimeTest, TheFinalMessageReachesTheUiThreadAndEndsTheTask) {
  FFMpegFuncTask::SetWorkFunction(
      5, [](FFMpegFuncTask& task, TaskContext* context, const std::shared_ptr<FFMpegFuncMsg>&) {
        task.PostProgress(50);
        // Success here means the pool handed over a context with a cancel event, so the isSuccess
        // check further down tests that as well.
        return context != nullptr && context->cancelEvent != nullptr;
      });
  // Two receivers; the job names the second by its tag.
  std::vector<std::shared_ptr<FFMpegFuncMsg>> received;
  std::vector<std::shared_ptr<FFMpegFuncMsg>> other;
  FFMpegFuncMsgRouter router;
  router.SetReceiver(6, [&](const std::shared_ptr<FFMpegFuncMsg>& msg) {
    received.push_back(msg);
    // The progress message comes through this receiver first, so Done has to wait for the one
    // marked as finishing the task.
    if (msg->isTaskFinish) Done();
  });
  router.SetReceiver(3, [&](const std::shared_ptr<FFMpegFuncMsg>& msg) { other.push_back(msg); });
  router.Attach(_messages);
  _tasks.Init(2);
  FakeFFmpeg plugIn({"", "", 0});
  Json::Value params = WithPlugIn(plugIn.Folder());
  auto task = std::make_shared<FFMpegFuncTask>(5, "6", "", JsonToString(params),
                                               [this](const std::shared_ptr<FFMpegFuncMsg>& msg) {
                                                 _messages.PostMsg(MSG_FFMPEG_FUNC, msg);
                                               });
  const int32_t id = _tasks.StartTask(L"FFMpeg", task);
  ASSERT_TRUE(RunLoop());
  ASSERT_TRUE(WaitRunsEnded(1));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0]->progress, 50);
  EXPECT_TRUE(received[1]->isSuccess);
  // Nothing in this test sets the task's number; the message must carry the one that StartTask
  // returned.
  EXPECT_EQ(received[1]->taskId, id);
  EXPECT_EQ(received[1]->tag1, "6");
  EXPECT_EQ(_tasks.GetTask(id), nullptr);
  EXPECT_TRUE(other.empty());
  // This fixture does not share the TearDown that clears the table, so the test removes its own
  // binding.
  FFMpegFuncTask::SetWorkFunction(5, nullptr);
}

}  // namespace
