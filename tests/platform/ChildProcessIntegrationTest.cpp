#include "platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

namespace {

using platform::ChildProcess;

std::string ReadAll(ChildProcess& child) {
  std::string output;
  char buffer[256];
  std::size_t count = 0;
  while (child.Read(buffer, sizeof buffer, count, std::chrono::seconds(30)) ==
         ChildProcess::kData) {
    output.append(buffer, count);
  }
  return output;
}

TEST(ChildProcess, InputPipeReachesTheChildAndItsEndFinishesIt) {
  // Screen recording stops FFmpeg by writing "q" to it.
  ChildProcess child;
  platform::ChildProcessOptions options;
  options.program = "/bin/cat";
  options.inputPipe = true;
  ASSERT_EQ(child.Start(options), 0);
  EXPECT_TRUE(child.WriteInput("q\n"));
  child.CloseInput();
  EXPECT_EQ(ReadAll(child), "q\n");
  ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(30)));
  EXPECT_EQ(child.ExitCode(), 0);
  EXPECT_FALSE(child.WriteInput("late"));
}

TEST(ChildProcess, WritingToAChildThatClosedItsInputFailsQuietly) {
  ChildProcess child;
  platform::ChildProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", "exec 0<&-; sleep 0.2"};
  options.inputPipe = true;
  ASSERT_EQ(child.Start(options), 0);
  ReadAll(child);
  ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(30)));
  EXPECT_FALSE(child.WriteInput(std::string(100000, 'x')));  // EPIPE, no SIGPIPE death
}

TEST(ChildProcess, KillAndTimeouts) {
  ChildProcess child;
  platform::ChildProcessOptions options;
  options.program = "/bin/sleep";
  options.args = {"600"};
  ASSERT_EQ(child.Start(options), 0);
  EXPECT_EQ(child.Start(options), EBUSY);
  EXPECT_FALSE(child.WaitForExit(std::chrono::milliseconds(20)));
  char buffer[16];
  std::size_t count = 0;
  EXPECT_EQ(child.Read(buffer, sizeof buffer, count, std::chrono::milliseconds(20)),
            ChildProcess::kTimedOut);
  child.Kill();
  ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(30)));
  EXPECT_EQ(child.ExitCode(), -1);
  EXPECT_EQ(child.TermSignal(), SIGKILL);
}

TEST(ChildProcess, ADestroyedChildObjectLeavesNoRunningProcess) {
  pid_t pid = 0;
  {
    ChildProcess child;
    platform::ChildProcessOptions options;
    options.program = "/bin/sleep";
    options.args = {"600"};
    ASSERT_EQ(child.Start(options), 0);
    pid = child.Pid();
  }
  EXPECT_NE(::kill(pid, 0), 0);  // reaped, so not even a zombie is left
}

}  // namespace
