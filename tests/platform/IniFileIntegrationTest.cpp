/*
 * Checks that INI writes hold up between processes, not just between threads. Child processes are
 * forked to write the same file at once, to die in the middle of a write, or to stay in the middle
 * of one while the parent writes. The parent learns the outcome from exit codes and from what is
 * left in the folder. Pipes fix the order where a child must have reached a certain state first.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::GetPrivateProfileString;
using platform::WritePrivateProfileString;
using testing_support::TempFolder;

// Runs `body` in a child process and returns its pid; the child's exit code is body's result.
template <typename Body>
pid_t Child(Body body) {
  const pid_t pid = ::fork();
  // _exit ends the child at once, without running the exit handlers and static destructors it
  // inherited from the test program.
  if (pid == 0) ::_exit(body());
  return pid;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child killed by SIGKILL, signal 9, gives 137, which can't be mistaken for the 0 or 1 the
  // bodies return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A temporary file as a writer makes it: created, locked, written in part.
int HoldTemporary(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // The lock lasts as long as the descriptor is open, so the caller must not close it. The kernel
  // drops it when the process dies, which leaves a dead writer's file unlocked.
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) return -1;
  if (::write(fd, "[param]\nhalf", 12) != 12) return -1;
  return fd;
}

class IniProcessTest : public ::testing::Test {
 protected:
  std::wstring File() const { return folder.Wide("QvAudioUrl.ini"); }
  TempFolder folder;
};

TEST_F(IniProcessTest, TwoProcessesWritingOneFileLoseNoKey) {
  constexpr int kKeys = 150;
  std::vector<pid_t> writers;
  for (int process = 0; process < 2; ++process) {
    // Capturing by reference works here because fork gives the child its own copy of `process`,
    // which the parent's loop no longer changes.
    writers.push_back(Child([&] {
      for (int k = 0; k < kKeys; ++k) {
        // Each process has its own section, so a key can only go missing if one writer saves a
        // copy of the file that it read before the other's change.
        if (!WritePrivateProfileString(L"p" + std::to_wstring(process), L"k" + std::to_wstring(k),
                                       L"v", File())) {
          return 1;
        }
      }
      return 0;
    }));
  }
  for (pid_t pid : writers) ASSERT_EQ(ExitCode(pid), 0);
  int lost = 0;
  for (int process = 0; process < 2; ++process) {
    for (int k = 0; k < kKeys; ++k) {
      lost += GetPrivateProfileString(L"p" + std::to_wstring(process), L"k" + std::to_wstring(k),
                                      L"", 10, File()) != L"v";
    }
  }
  EXPECT_EQ(lost, 0);
  // Only the INI file itself may remain: no temporary and no separate lock file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(IniProcessTest, LeftoversOfDeadWritersGoButThoseOfLiveWritersStay) {
  const std::string temporary = platform::TemporaryNamePrefix("QvAudioUrl.ini");
  const fs::path dead = folder.path() / (temporary + "dEad01");
  const fs::path live = folder.path() / (temporary + "LIVE02");
  // Near misses that cleaning up must spare: a name without the temporary prefix, one with seven
  // characters after it where the real ones have six, and a temporary name that belongs to another
  // INI file.
  const fs::path unrelated[] = {
      folder.path() / "QvAudioUrl.ini.backup", folder.path() / (temporary + "toolong"),
      folder.path() / (platform::TemporaryNamePrefix("Other.ini") + "abcdef")};
  for (const fs::path& path : unrelated) testing_support::WriteBytes(path, "keep");

  // Killed in the middle of its write, with its temporary file open and locked.
  const pid_t killed = Child([&] {
    if (HoldTemporary(dead) < 0) return 1;
    ::raise(SIGKILL);
    return 0;
  });
  ASSERT_EQ(ExitCode(killed), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(dead));

  // Still writing: holds its temporary file until the test lets it go.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t writing = Child([&] {
    ::close(ready[0]);
    ::close(release[1]);
    if (HoldTemporary(live) < 0) return 1;
    char byte = 0;
    if (::write(ready[1], "r", 1) != 1) return 1;
    // The read returns 0 once the parent closes its end of `release`. The child had to close its
    // own copy of that end first, or the end of the pipe would never come.
    return ::read(release[0], &byte, 1) == 0 ? 0 : 1;
  });
  ::close(ready[1]);
  ::close(release[0]);
  char byte = 0;
  // Waits until the child holds its lock. Should the child fail earlier, the read returns 0
  // instead of hanging, as the parent has closed its own writing end.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  EXPECT_TRUE(WritePrivateProfileString(L"param", L"api_domain", L"https://a/", File()));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
  for (const fs::path& path : unrelated) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_EQ(GetPrivateProfileString(L"param", L"api_domain", L"", 260, File()), L"https://a/");

  ::close(release[1]);
  ::close(ready[0]);
  EXPECT_EQ(ExitCode(writing), 0);
}

}  // namespace
