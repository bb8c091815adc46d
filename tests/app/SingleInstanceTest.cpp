#include "app/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/NamedMutex.h"
#include "support/TempFolder.h"

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", folder.str().c_str(), 1); }
  testing_support::TempFolder folder;
  int posts = 0;
  SingleInstance::Post Answer(bool reached) {
    return [this, reached](const std::wstring& cls) {
      EXPECT_EQ(cls, L"qvtestAudioMsgWnd");
      ++posts;
      return reached;
    };
  }
};

TEST_F(SingleInstanceTest, FirstStartHoldsTheMutexAndLaterStartsHandOver) {
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(true)),
            SingleInstance::Outcome::kMain);
  EXPECT_EQ(posts, 0);
  EXPECT_TRUE(platform::NamedMutex::Exists(L"qvtestAudioClient"));

  // A second start in this process stands for another process: the name is taken.
  platform::NamedMutex other;
  EXPECT_EQ(other.Create(L"qvtestAudioClient"), platform::NamedMutex::Status::kAlreadyExists);
  SingleInstance::Instance().Release();
  EXPECT_FALSE(platform::NamedMutex::Exists(L"qvtestAudioClient"));
}

TEST_F(SingleInstanceTest, TakenNameHandsOverOrSaysTheFirstDoesNotAnswer) {
  platform::NamedMutex first;
  ASSERT_EQ(first.Create(L"qvtestAudioClient"), platform::NamedMutex::Status::kCreated);
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(true)),
            SingleInstance::Outcome::kHandedOver);
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(false)),
            SingleInstance::Outcome::kOtherNotAnswering);
  EXPECT_EQ(posts, 2);
  // Nothing is killed unless this process holds the name.
  EXPECT_EQ(SingleInstance::Instance().KillLeftoverInstances("/proc/self/exe"), 0);
}

TEST_F(SingleInstanceTest, WithoutALockFileTheFirstIsStillFoundByItsWindow) {
  ::chmod(folder.str().c_str(), 0500);
  if (::access((folder.str() + "/.").c_str(), W_OK) == 0) GTEST_SKIP() << "root ignores modes";
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(true)),
            SingleInstance::Outcome::kHandedOver);
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(false)),
            SingleInstance::Outcome::kMainUnlocked);
  EXPECT_EQ(SingleInstance::Instance().KillLeftoverInstances("/proc/self/exe"), 0);
  ::chmod(folder.str().c_str(), 0700);
}

// A copy of `sleep` that stands for a client process; with a lock path it holds that file open
// as a running client holds its application lock.
// Returns once the child runs the copy: the pipe closes with the exec.
pid_t StartCopy(const std::string& program, const std::string& lockPath) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!lockPath.empty()) ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  char byte;
  while (::read(ready[0], &byte, 1) > 0) {
  }
  ::close(ready[0]);
  return pid;
}

bool Ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool Running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// A start that comes after a leftover: `lockTakenWithin` stands for the time since the
// leftover's start. Returns what it ended.
int StartThatEndsLeftovers(const std::string& program, std::chrono::seconds lockTakenWithin) {
  const pid_t start = ::fork();
  if (start == 0) {
    if (SingleInstance::Instance().Check(L"qvtest", [](const std::wstring&) { return false; }) !=
        SingleInstance::Outcome::kMain) {
      ::_exit(100);
    }
    ::_exit(SingleInstance::Instance().KillLeftoverInstances(program, lockTakenWithin));
  }
  int status = 0;
  return ::waitpid(start, &status, 0) == start && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SingleInstanceTest, LeftoversAreEndedButRunningClientsOfOtherSessionsAreNot) {
  const std::string program = folder.str() + "/Vuzad";
  std::filesystem::copy_file("/bin/sleep", program);
  const pid_t leftover = StartCopy(program, "");
  const pid_t otherSession = StartCopy(program, folder.str() + "/qvdxAudioClient.lock");
  EXPECT_TRUE(SingleInstance::HoldsFileEndingWith(otherSession, "AudioClient.lock"));
  EXPECT_FALSE(SingleInstance::HoldsFileEndingWith(leftover, "AudioClient.lock"));
  // Started a moment ago, it may be a client that has not taken its lock yet.
  EXPECT_EQ(StartThatEndsLeftovers(program, SingleInstance::kLockTakenWithin), 0);
  EXPECT_TRUE(Running(leftover));
  // Long enough after its start, it is left over.
  EXPECT_EQ(StartThatEndsLeftovers(program, std::chrono::seconds(0)), 1);
  EXPECT_TRUE(Ended(leftover));
  EXPECT_TRUE(Running(otherSession));
  ::kill(otherSession, SIGKILL);
  EXPECT_TRUE(Ended(otherSession));
}

// One that started after this one, or with it, has not had the time to take its lock.
TEST_F(SingleInstanceTest, AProcessStartedAfterThisOneIsNeverLeftOver) {
  const std::string program = folder.str() + "/Vuzad";
  std::filesystem::copy_file("/bin/sleep", program);
  const pid_t younger = StartCopy(program, "");
  EXPECT_FALSE(SingleInstance::IsLeftOver(younger, program, std::chrono::seconds(0)));
  ::kill(younger, SIGKILL);
  EXPECT_TRUE(Ended(younger));
}

}  // namespace
