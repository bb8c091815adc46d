#include "media/FFmpegRunner.h"

#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/JsonHelper.h"
#include "media/FFmpegPaths.h"
#include "media/FakeFFmpeg.h"
#include "mediafile/TestMedia.h"
#include "net/NetTestSupport.h"
#include "platform/Unicode.h"
#include "support/SmallMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using testing_support::FakeFFmpeg;

// Console output recorded from FFmpeg 5.1 writing into a pipe: the statistics end in CR, an LF
// ends the others; one record ends in CR LF.
const char kRecorded[] =
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from 'in.mp4':\n"
    "  Duration: 00:01:40.00, start: 0.000000, bitrate: 1205 kb/s\n"
    "  Stream #0:0(und): Video: h264 (High), yuv420p, 320x240, 25 fps, 25 tbr\n"
    "Press [q] to stop, [?] for help\n"
    "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:10.00 bitrate=N/A speed=N/A    \r"
    "frame=   20 fps=0.0 q=28.0 size=     0kB time=00:00:25.00 bitrate=   0.0kbits/s    \r"
    "frame=   40 fps= 39 q=28.0 size=     1kB time=00:00:50.00 bitrate=  35.3kbits/s    \r\n"
    "frame=   41 fps= 39 q=28.0 size=     1kB time=00:00:40.00 bitrate=  35.3kbits/s    \r"
    "frame= 2500 fps= 40 q=-1.0 Lsize=  13kB time=00:01:40.00 bitrate=  35.3kbits/s speed=40x\n"
    "video:12kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: 8%\n";

struct TaskRun {
  std::vector<std::shared_ptr<FFMpegFuncMsg>> messages;
  std::shared_ptr<FFMpegFuncTask> task;
  int64_t clock = 100;

  TaskRun(int type, const std::wstring& plugInFolder) {
    Json::Value params;
    params["ffmpegpath"] = platform::WideToUtf8String(plugInFolder);
    task = std::make_shared<FFMpegFuncTask>(
        type, "1", "", JsonToString(params),
        [this](const std::shared_ptr<FFMpegFuncMsg>& msg) { messages.push_back(msg); });
    task->_ffmpegPath = plugInFolder;
    task->_ffmpegExe = plugInFolder + L"ffmpeg";
    // Every reading of the clock is a new second, so throttling never hides a value.
    task->_clock = [this] { return clock++; };
  }
  std::vector<int> Progress() const {
    std::vector<int> values;
    for (const auto& m : messages) values.push_back(m->progress);
    return values;
  }
};

TEST(FFmpegRunner, RecordedOutputBecomesScaledProgress) {
  FakeFFmpeg fake({kRecorded, "", 0});
  const struct {
    int type;
    bool parse;
    int scale;
    int offset;
    std::vector<int> progress;
  } cases[] = {{4, true, 100, 0, {50, 100}}, {6, true, 40, 10, {30, 50}}, {13, true, 100, 0, {}},
               {19, true, 100, 0, {}},       {8, true, 100, 0, {}},       {4, false, 100, 0, {}}};
  for (const auto& c : cases) {
    TaskRun run(c.type, fake.Folder());
    run.task->_progressScale = c.scale;
    run.task->_progressOffset = c.offset;
    std::wstring error;
    EXPECT_TRUE(RunFFmpeg(nullptr, error, *run.task, {L"-i", L"in.mp4"}, c.parse));
    EXPECT_EQ(run.Progress(), c.progress) << c.type;
    for (const auto& m : run.messages) {
      EXPECT_FALSE(m->isResult);
      EXPECT_TRUE(m->isSuccess);
    }
  }
}

TEST(FFmpegRunner, TheDurationFoundStaysForTheNextRunOfTheTask) {
  FakeFFmpeg fake({kRecorded, "", 0});
  TaskRun run(4, fake.Folder());
  std::wstring error;
  ASSERT_TRUE(RunFFmpeg(nullptr, error, *run.task, {}, true));
  EXPECT_EQ(run.task->_mediaDuration, 100);
  // The second run starts its percentage afresh.
  ASSERT_TRUE(RunFFmpeg(nullptr, error, *run.task, {}, true));
  EXPECT_EQ(run.Progress(), (std::vector<int>{50, 100, 50, 100}));
}

TEST(FFmpegRunner, CancelMidRunStopsFFmpegAndSaysSo) {
  FakeFFmpeg fake(
      {"  Duration: 00:01:40.00, start: 0.0\ntime=00:00:10.00 x\r", "exec sleep 600", 0});
  platform::ManualResetEvent cancel;
  TaskContext context;
  context.cancelEvent = &cancel;
  // The user presses stop when the first progress arrives; FFmpeg then stays silent.
  FFMpegFuncTask task(4, "1", "", "{}",
                      [&](const std::shared_ptr<FFMpegFuncMsg>&) { cancel.Set(); });
  task._ffmpegExe = fake.Exe();
  std::wstring error;
  EXPECT_FALSE(RunFFmpeg(&context, error, task, {}, true));
  EXPECT_EQ(error, L"用户取消!");

  // The task's quit flag, set before the start: FFmpeg is never started.
  FakeFFmpeg unused({"", "", 0});
  task._ffmpegExe = unused.Exe();
  cancel.Reset();
  task.quitRequested = true;
  error.clear();
  EXPECT_FALSE(RunFFmpeg(&context, error, task, {}, true));
  EXPECT_EQ(error, L"任务被取消!");
  EXPECT_FALSE(unused.Ran());
}

// Each run hands back what its own output says; a run after a failed one borrows nothing.
TEST(FFmpegRunner, EachFailedRunCarriesWhatItsOwnOutputSays) {
  const struct {
    const char* output;
    int exitCode;
    bool ok;
    FailureCause cause;
  } cases[] = {
      // Exit code 0, yet the end of the file was never written.
      {"[mp3 @ 0x5] Error writing trailer of /o/a.mp3: No space left on device\n", 0, false,
       FailureCause::kDiskFull},
      {"/o/a.mp3: Read-only file system\n", 1, false, FailureCause::kNoWritePermission},
      {"Conversion failed!\n", 1, false, FailureCause::kNone},
      {"", 0, true, FailureCause::kNone},
  };
  for (const auto& c : cases) {
    FakeFFmpeg fake({c.output, "", c.exitCode});
    TaskRun run(4, fake.Folder());
    std::wstring error;
    const StepResult result = RunFFmpeg(nullptr, error, *run.task, {L"-i", L"/in.mp4"}, false);
    EXPECT_EQ(result.ok, c.ok) << c.output;
    EXPECT_EQ(result.cause, c.cause) << c.output;
  }
}

// FFmpeg cannot make a missing folder for its output and says only "No such file or
// directory"; the folder that cannot be made is the cause.
TEST(FFmpegRunner, AnOutputFolderThatCannotBeMadeIsTheCause) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  ASSERT_TRUE(disk.MakeReadOnly());
  testing_support::TempFolder plugIn;
  std::filesystem::create_symlink("/usr/bin/ffmpeg", plugIn.path() / "ffmpeg");
  TaskRun run(6, plugIn.wstr() + L"/");
  std::wstring error;
  const StepResult result = RunFFmpeg(nullptr, error, *run.task,
                                      {L"-y", L"-f", L"lavfi", L"-i", L"sine=duration=0.2", L"-vn",
                                       disk.Folder().Wide("视频转音频/a.mp3")},
                                      false);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.cause, FailureCause::kNoWritePermission);
  // A missing input says the same words about a file the job only reads.
  testing_support::TempFolder out;
  const StepResult noInput = RunFFmpeg(
      nullptr, error, *run.task, {L"-y", L"-i", out.Wide("无/in.mp4"), out.Wide("a.mp3")}, false);
  EXPECT_FALSE(noInput);
  EXPECT_EQ(noInput.cause, FailureCause::kNone);
  // A folder removed while the job ran, that could be made again: the cause is asked for
  // without making anything.
  const StepResult removed = RunFFmpeg(
      nullptr, error, *run.task,
      {L"-y", L"-f", L"lavfi", L"-i", L"sine=duration=0.2", L"-vn", out.Wide("删了/a.mp3")}, false);
  EXPECT_FALSE(removed);
  EXPECT_EQ(removed.cause, FailureCause::kNone);
  EXPECT_FALSE(std::filesystem::exists(out.Utf8("删了")));
}

// FFmpeg wrote its staging file, then the folder became read-only: the rename says why.
TEST(FFmpegRunner, AFailedRenameOfTheStagingFileSaysWhy) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  {
    OutputStaging nothing(disk.Folder().Wide("空.mp3"));
    const StepResult committed = CommitStaging(nothing);
    EXPECT_FALSE(committed);
    EXPECT_EQ(committed.cause, FailureCause::kNone);
  }
  OutputStaging staging(disk.Folder().Wide("a.mp3"));
  testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "audio");
  ASSERT_TRUE(disk.MakeReadOnly());
  const StepResult committed = CommitStaging(staging);
  EXPECT_FALSE(committed);
  EXPECT_EQ(committed.cause, FailureCause::kNoWritePermission);
  EXPECT_FALSE(std::filesystem::exists(disk.Folder().Utf8("a.mp3")));
}

TEST(FFmpegRunner, LogsTheArgumentsOnlyWhenTheSettingAsksForIt) {
  testing_support::TempFolder data;
  testing_support::ScopedEnv dataEnv{"XDG_DATA_HOME", data.str()};
  FakeFFmpeg fake({"", "", 0});
  const struct {
    const char* setting;
    int logged;
  } cases[] = {{"", 0}, {"logffmpegparam=0\n", 0}, {"logffmpegparam=1\n", 1}};
  for (const auto& [setting, logged] : cases) {
    testing_support::WriteBytes(platform::WideToUtf8String(GetConfigDir()) + "config.ini",
                                std::string("[Param]\n") + setting);
    net_test::LogCapture log;
    TaskRun run(4, fake.Folder());
    std::wstring error;
    ASSERT_TRUE(RunFFmpeg(nullptr, error, *run.task, {L"-i", L"/in put.mp4", L"/out.mp3"}, true));
    EXPECT_EQ(log.Count(L"-i \"/in put.mp4\" /out.mp3"), logged) << setting;
  }
}

TEST(FFmpegRunner, RealFFmpegProgressStaysWithinItsShareAndGrows) {
  testing_support::TempFolder plugIn;
  std::filesystem::create_symlink("/usr/bin/ffmpeg", plugIn.path() / "ffmpeg");
  testing_support::TempFolder out;
  TaskRun run(6, plugIn.wstr() + L"/");
  run.task->_progressOffset = 20;
  run.task->_progressScale = 50;
  std::wstring error = L"kept";
  // A slow encoder so that several statistics lines come out.
  ASSERT_TRUE(RunFFmpeg(nullptr, error, *run.task,
                        {L"-y", L"-f", L"lavfi", L"-i", L"testsrc=size=640x480:rate=25:duration=3",
                         L"-c:v", L"mpeg4", L"-q:v", L"1", out.Wide("out.mp4")},
                        true, out.wstr()));
  EXPECT_EQ(error, L"kept");
  // lavfi has no duration; the job's own total stands in for it.
  EXPECT_TRUE(run.messages.empty());
  TaskRun timed(6, plugIn.wstr() + L"/");
  timed.task->_mediaDuration = 3;
  timed.task->_progressOffset = 20;
  timed.task->_progressScale = 50;
  ASSERT_TRUE(RunFFmpeg(nullptr, error, *timed.task,
                        {L"-y", L"-f", L"lavfi", L"-i", L"testsrc=size=640x480:rate=25:duration=3",
                         L"-c:v", L"mpeg4", L"-q:v", L"1", out.Wide("out.mp4")},
                        true));
  const std::vector<int> progress = timed.Progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GE(progress.front(), 20);
  EXPECT_LE(progress.back(), 70);
}

}  // namespace
