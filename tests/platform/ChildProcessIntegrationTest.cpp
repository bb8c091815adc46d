#include "platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <future>
#include <string>
#include <string_view>

#include "platform/SignalSafeSpawn.h"
#include "support/ChildReport.h"
#include "support/TempFolder.h"

extern char** environ;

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

// A program of its own starts `sleep 600` and hands its pid over, then dies by the signal
// without a word to the child, as a killed or crashed client does.
pid_t ChildOfADyingProgram(int sig, bool endWithParent, pid_t& program) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return -1;
  program = ::fork();
  if (program == 0) {
    ::close(pipeEnds[0]);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    auto* child = new ChildProcess();  // never destroyed: the program does not end itself
    platform::ChildProcessOptions options;
    options.program = "/bin/sleep";
    options.args = {"600"};
    options.endWithParent = endWithParent;
    const pid_t pid = child->Start(options) == 0 ? child->Pid() : -1;
    if (::write(pipeEnds[1], &pid, sizeof pid) != sizeof pid) ::_exit(2);
    // A sanitizer's own handler would turn the signal into an ordinary exit.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    ::_exit(3);
  }
  ::close(pipeEnds[1]);
  pid_t pid = -1;
  if (::read(pipeEnds[0], &pid, sizeof pid) != sizeof pid) pid = -1;
  ::close(pipeEnds[0]);
  return pid;
}

TEST(ChildProcess, AChildEndsWithTheProgramThatStartedItHoweverItEnds) {
  const struct {
    int sig;
    bool endWithParent;
    bool ends;
  } cases[] = {
      {SIGKILL, true, true},
      {SIGSEGV, true, true},
      {SIGTERM, true, true},
      // The desktop's opener keeps the file's program open after the client is gone.
      {SIGKILL, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "signal " << c.sig << ", endWithParent " << c.endWithParent);
    pid_t program = -1;
    const pid_t child = ChildOfADyingProgram(c.sig, c.endWithParent, program);
    ASSERT_GT(child, 0);
    const int childFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(childFd, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.sig);
    // The orphan is not ours to reap; its pidfd turns readable once it has ended. A child that
    // outlives its program sleeps for ten minutes, far beyond this bound.
    pollfd ended{childFd, POLLIN, 0};
    EXPECT_EQ(::poll(&ended, 1, c.ends ? 60000 : 200), c.ends ? 1 : 0);
    if (!c.ends) ::kill(child, SIGKILL);
    ::close(childFd);
  }
}

TEST(ChildProcess, AFailedStartSaysWhy) {
  ChildProcess child;
  platform::ChildProcessOptions options;
  options.program = "/no/such/program";
  EXPECT_EQ(child.Start(options), ENOENT);
  options.program = "/bin/true";
  options.workingFolder = "/no/such/folder";
  EXPECT_EQ(child.Start(options), ENOENT);
  options.workingFolder.clear();
  EXPECT_EQ(child.Start(options), 0);
  ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(30)));
  EXPECT_EQ(child.ExitCode(), 0);
}

// A descriptor some other code opened without close-on-exec, while a child is started.
class LeakedDescriptor {
 public:
  LeakedDescriptor() : fd(::open("/dev/null", O_RDONLY)) {}
  ~LeakedDescriptor() { ::close(fd); }
  int fd;
};

// Every way the program starts a child gives it 0, 1 and 2 and nothing else of the program's
// (pipes, sockets, files, close-on-exec or not): the launchers here are all there are, and the
// desktop's opener, the installer and the restarted client go through StartDetached.
TEST(ChildProcess, EveryLauncherGivesAChildOnlyTheStandardStreams) {
  const struct {
    const char* launcher;
    bool detached;
    bool inheritStreams;
    bool newSession;
  } cases[] = {
      {"attached", false, false, false},
      {"attached, with the program's standard streams", false, true, false},
      {"detached", true, false, false},
      {"detached in a session of its own, with the program's standard streams", true, true, true},
      {"from a signal handler", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launcher);
    testing_support::TempFolder folder;
    testing_support::ChildReport report(folder.path());
    LeakedDescriptor leaked;
    ASSERT_GE(leaked.fd, 3);
    ChildProcess child;
    pid_t spawned = -1;
    if (std::string_view(c.launcher) == "from a signal handler") {
      std::string path = report.Script().string();
      char* argv[] = {path.data(), nullptr};
      spawned = platform::SpawnFromSignalHandler(path.c_str(), argv, environ);
      ASSERT_GT(spawned, 0);
    } else {
      platform::ChildProcessOptions options;
      options.program = report.Script().string();
      options.inheritStreams = c.inheritStreams;
      options.newSession = c.newSession;
      ASSERT_EQ(c.detached ? platform::StartDetached(options) : child.Start(options), 0);
    }
    ASSERT_TRUE(report.Wait());
    // /bin/ls names its own listing descriptor too: 3.
    EXPECT_EQ(report.descriptors, "0 1 2 3 ");
    if (spawned > 0) {
      EXPECT_EQ(::waitpid(spawned, nullptr, 0), spawned);
    }
  }
}

// The desktop's opener and the restarted client: looked up in PATH, in a session of their own,
// reaped by nobody but the launcher, which tells the exit code however late.
TEST(ChildProcess, ADetachedChildIsFoundInPathAndItsEndIsTold) {
  testing_support::TempFolder folder;
  testing_support::ChildReport report(folder.path());
  testing_support::ScopedEnv path("PATH", "/no/such/folder::" + folder.str());
  platform::ChildProcessOptions options;
  options.program = report.Script().filename().string();
  options.args = {"a b", "c;d"};
  options.searchPath = true;
  options.newSession = true;
  auto told = std::make_shared<std::promise<int>>();
  std::future<int> ended = told->get_future();
  ASSERT_EQ(platform::StartDetached(options, [told](int code) { told->set_value(code); }), 0);
  ASSERT_TRUE(report.Wait());
  EXPECT_EQ(report.session, report.pid);
  EXPECT_EQ(report.arguments, "a b c;d");
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(ended.get(), 0);

  options.program = "qv-no-such-program";
  EXPECT_EQ(platform::StartDetached(options, [](int) { ADD_FAILURE() << "told of no child"; }),
            ENOENT);
  // Without searchPath the name is a path beside the current folder, as before.
  options.program = report.Script().filename().string();
  options.searchPath = false;
  EXPECT_EQ(platform::StartDetached(options), ENOENT);
}

}  // namespace
