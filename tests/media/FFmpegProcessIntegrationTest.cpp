/*
 * Starts real child processes through RunFFmpegProcess and checks the returned flag, the collected
 * output and the error text. Most tests run a FakeFFmpeg script, which records how it was called
 * and then ends as told; the last two run /usr/bin/ffmpeg. A ProcessRun presets its error text to
 * a marker, so a test can tell a message that was written from a text left alone. A stop before
 * the start and a stop during the run give two different messages.
 */
#include "media/FFmpegProcess.h"

#include "media/FFmpegArgs.h"
#include "media/FakeFFmpeg.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

using testing_support::FakeFFmpeg;

struct ProcessRun {
  FFmpegRunOptions options;
  std::string output;
  std::wstring errorText = L"untouched";
  bool ok = false;

  explicit ProcessRun(const std::wstring& exe) {
    options.exe = exe;
    // The callback holds this object's address, so a ProcessRun must stay where it was built: a
    // copy would still append to the first object's output.
    options.onOutput = [this](std::string_view chunk) { output.append(chunk); };
  }
  bool Go() {
    ok = RunFFmpegProcess(options, errorText);
    return ok;
  }
};

TEST(FFmpegProcess, StartsFromArgvWithNullInputAndNoInheritedDescriptors) {
  FakeFFmpeg fake({"frame=1 time=00:00:01.00 bitrate=x\r", "", 0});
  testing_support::TempFolder work;
  // A descriptor opened without close-on-exec, as a library might.
  const int leaky = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, which the child has anyway; only a number from 3
  // up can show a leak.
  ASSERT_GE(leaky, 3);
  ProcessRun run(fake.Exe());
  run.options.args = {L"-i", L"/x/it's \"quoted\" 中文.mp4", L"-y", L"-leading dash.mp4",
                      L"$(touch pwned)"};
  run.options.workingFolder = work.wstr();
  char before[4096] = {};
  ASSERT_NE(::getcwd(before, sizeof(before)), nullptr);
  EXPECT_TRUE(run.Go());
  ::close(leaky);

  // The caller's arguments arrive unchanged and in order, with -hide_banner added after them. The
  // literal $(touch pwned) shows that no shell expanded the text on the way.
  EXPECT_EQ(fake.Argv(),
            (std::vector<std::string>{"-i", "/x/it's \"quoted\" 中文.mp4", "-y",
                                      "-leading dash.mp4", "$(touch pwned)", "-hide_banner"}));
  EXPECT_EQ(fake.Cwd(), work.str());
  EXPECT_EQ(fake.Stdin(), "/dev/null");
  EXPECT_EQ(fake.Fds().find(std::to_string(leaky) + "\n"), std::string::npos) << fake.Fds();
  EXPECT_EQ(run.output, "frame=1 time=00:00:01.00 bitrate=x\r");
  EXPECT_EQ(run.errorText, L"untouched");
  char after[4096] = {};
  ASSERT_NE(::getcwd(after, sizeof(after)), nullptr);
  EXPECT_STREQ(before, after);  // the program's own folder never moves
}

TEST(FFmpegProcess, ExitCodeRules) {
  const struct {
    int exitCode;
    // The tail runs before the script's own exit line, so kill -SEGV ends the shell by a signal
    // and the exit code 0 is never reached.
    std::string tail;
    bool anyCode;
    bool ok;
  } cases[] = {{0, "", false, true},
               {1, "", false, false},
               {1, "", true, true},  // screenshots
               {0, "kill -SEGV $$", false, false},
               {0, "kill -SEGV $$", true, false}};
  for (const auto& c : cases) {
    FakeFFmpeg fake({"", c.tail, c.exitCode});
    ProcessRun run(fake.Exe());
    // This option forgives exit codes only: code 1 then counts as success, while death by a signal
    // still fails.
    run.options.anyExitCodeSucceeds = c.anyCode;
    EXPECT_EQ(run.Go(), c.ok) << c.exitCode << " " << c.tail;
    EXPECT_EQ(run.errorText, L"untouched");
  }
}

TEST(FFmpegProcess, StartFailuresNameTheCause) {
  testing_support::TempFolder folder;
  folder.Write("not-executable", "#!/bin/sh\n");
  // The number in each message is the errno value: 2 is ENOENT, 13 is EACCES. In the last row the
  // program is /bin/true, so the 2 comes from the working folder.
  const struct {
    std::wstring exe;
    std::wstring workingFolder;
    std::wstring error;
  } cases[] = {{folder.Wide("missing"), L"", L"CreateProcess failed (2)!\n"},
               {folder.Wide("not-executable"), L"", L"CreateProcess failed (13)!\n"},
               {L"/bin/true", folder.Wide("no-such-folder"), L"CreateProcess failed (2)!\n"}};
  for (const auto& c : cases) {
    ProcessRun run(c.exe);
    run.options.workingFolder = c.workingFolder;
    EXPECT_FALSE(run.Go());
    EXPECT_EQ(run.errorText, c.error);
  }
}

TEST(FFmpegProcess, AStopBeforeTheStartRunsNothing) {
  FakeFFmpeg fake({"", "", 0});
  platform::ManualResetEvent cancel;
  cancel.Set();
  ProcessRun byEvent(fake.Exe());
  byEvent.options.cancelEvent = &cancel;
  EXPECT_FALSE(byEvent.Go());
  EXPECT_EQ(byEvent.errorText, L"任务被取消!");

  ProcessRun byQuit(fake.Exe());
  byQuit.options.isQuit = [] { return true; };
  EXPECT_FALSE(byQuit.Go());
  EXPECT_EQ(byQuit.errorText, L"任务被取消!");
  // Both runs share one script, so a missing argument record proves that neither of them started
  // it.
  EXPECT_FALSE(fake.Ran());
}

TEST(FFmpegProcess, CancelMidRunKillsASilentChild) {
  // The child prints once and then stays silent: the stop must not wait for more output.
  FakeFFmpeg fake({"frame=1\r", "exec sleep 600", 0});
  platform::ManualResetEvent cancel;
  ProcessRun run(fake.Exe());
  run.options.cancelEvent = &cancel;
  std::atomic<bool> sawOutput{false};
  // Replaces the collecting callback, so run.output stays empty here. The event is set from inside
  // the callback, which places the stop after the start.
  run.options.onOutput = [&](std::string_view) {
    sawOutput = true;
    cancel.Set();
  };
  EXPECT_FALSE(run.Go());
  EXPECT_TRUE(sawOutput);
  EXPECT_EQ(run.errorText, L"用户取消!");
}

TEST(FFmpegProcess, QuitFlagFromAnotherThreadStopsASilentRun) {
  FakeFFmpeg fake({"ready\n", "exec sleep 600", 0});
  std::atomic<bool> quit{false};
  std::promise<void> ready;
  ProcessRun run(fake.Exe());
  run.options.isQuit = [&] { return quit.load(); };
  std::atomic<bool> signalled{false};
  run.options.onOutput = [&](std::string_view) {
    // The line may arrive in several chunks, and a second set_value on the same promise would
    // throw; the exchange lets only the first chunk through.
    if (!signalled.exchange(true)) ready.set_value();
  };
  std::thread stopper([&] {
    ready.get_future().wait();
    quit = true;
  });
  EXPECT_FALSE(run.Go());
  stopper.join();
  EXPECT_EQ(run.errorText, L"用户取消!");
}

TEST(FFmpegProcess, AChildThatClosesItsOutputButLivesOnIsKilledAfterTheWait) {
  // The first exec closes both output streams, so the reader sees the end of the output while the
  // process lives on as sleep.
  FakeFFmpeg fake({"x\n", "exec >&- 2>&-; exec sleep 600", 0});
  ProcessRun run(fake.Exe());
  // Bounds the wait for the exit after the output has ended; the sleep would otherwise last 600
  // seconds. Nobody asked for a stop, so the error text stays as it was.
  run.options.exitWait = std::chrono::milliseconds(50);
  EXPECT_FALSE(run.Go());
  EXPECT_EQ(run.errorText, L"untouched");
}

TEST(FFmpegProcess, RealFFmpegTranscodesAndReportsItsStatistics) {
  const auto& media = testmedia::Media();
  ASSERT_FALSE(media.folder.empty());
  testing_support::TempFolder out;
  ProcessRun run(L"/usr/bin/ffmpeg");
  run.options.args = {L"-y", L"-i", platform::Utf8ToWideString(media.videoWithAudio),
                      out.Wide("a b'c.mp3")};
  EXPECT_TRUE(run.Go()) << run.output;
  EXPECT_NE(run.output.find("Duration: 00:00:01"), std::string::npos);
  EXPECT_NE(run.output.find("time="), std::string::npos);
  EXPECT_TRUE(std::filesystem::file_size(out.path() / "a b'c.mp3") > 0);
}

TEST(FFmpegProcess, EscapedFilterValuesReachTheFilterAsOneValue) {
  // A file name that the graph parser and the option parser would both split.
  testing_support::TempFolder folder;
  const std::string name = "it's [a]; b, c:d\\e 中.wav";
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-f", "lavfi", "-i", "sine=duration=0.2", (folder.path() / name).string()}));
  ProcessRun run(L"/usr/bin/ffmpeg");
  // amovie takes the file name from inside the filter text, so that name needs escaping. The
  // output path is an argument of its own and goes in as it is.
  run.options.args = {L"-y",
                      L"-f",
                      L"lavfi",
                      L"-i",
                      L"amovie=filename=" + EscapeFilterValue(folder.Wide(name)),
                      folder.Wide("copy.wav")};
  EXPECT_TRUE(run.Go()) << run.output;
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "copy.wav"));
}

}  // namespace
