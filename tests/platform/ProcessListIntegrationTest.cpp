/*
 * Starts copies of /bin/sleep as child processes and checks that the process list matches on the
 * whole path of the program file, its folder and letter case included. StartCopy has to wait for
 * the exec, because until then a forked child still runs the test program's own file. The second
 * case covers the calling process and an empty path.
 */
#include "platform/ProcessList.h"

#include "platform/ProgramPath.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Returns once the child runs the program: the close-on-exec pipe reads end-of-file at the exec.
pid_t StartCopy(const std::string& program) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // Nothing is ever written to the pipe: read returns 0 when the last write end closes. The
  // parent's own write end had to be closed first, or this would wait for ever.
  char byte;
  while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  return pid;
}

TEST(ProcessList, OnlyTheExactProgramPathIsListed) {
  char pattern[] = "/tmp/qvproc-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  const std::string same = (root / "a" / "x").string();
  const std::string otherFolder = (root / "b" / "x").string();
  const std::string otherCase = (root / "a" / "X").string();
  for (const auto& path : {same, otherFolder, otherCase}) {
    fs::copy_file("/bin/sleep", path);
  }
  const pid_t target = StartCopy(same);
  const pid_t keep1 = StartCopy(otherFolder);
  const pid_t keep2 = StartCopy(otherCase);
  ASSERT_GT(target, 0);
  ASSERT_GT(keep1, 0);
  ASSERT_GT(keep2, 0);

  const auto listed = platform::ListProcessesOfExecutable(same);
  // Comparing with a list of one shows both that the target is found and that its two neighbours
  // are left out.
  EXPECT_EQ(listed, std::vector<pid_t>{target});
  EXPECT_TRUE(platform::RunsExecutable(target, same));
  EXPECT_FALSE(platform::RunsExecutable(keep2, same));
  for (const pid_t pid : {target, keep1, keep2}) {
    int status = 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  fs::remove_all(root);
}

TEST(ProcessList, OwnProcessIsNeverListed) {
  // This process certainly runs the program asked for, so its pid is missing only because the list
  // leaves the caller out.
  const auto listed =
      platform::ListProcessesOfExecutable(platform::WideToUtf8String(platform::GetProgramPath()));
  EXPECT_EQ(std::find(listed.begin(), listed.end(), ::getpid()), listed.end());
  EXPECT_TRUE(platform::ListProcessesOfExecutable("").empty());
}

}  // namespace
