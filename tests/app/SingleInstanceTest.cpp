#include "app/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_F(SingleInstanceTest, LeftoversAreEndedButRunningClientsOfOtherSessionsAreNot) {
  const std::string program = folder.str() + "/Vuzad";
  std::filesystem::copy_file("/bin/sleep", program);
  ASSERT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(false)),
            SingleInstance::Outcome::kMain);
  const pid_t leftover = StartCopy(program, "");
  const pid_t otherSession = StartCopy(program, folder.str() + "/qvdxAudioClient.lock");
  EXPECT_TRUE(SingleInstance::HoldsFileEndingWith(otherSession, "AudioClient.lock"));
  EXPECT_FALSE(SingleInstance::HoldsFileEndingWith(leftover, "AudioClient.lock"));
  EXPECT_EQ(SingleInstance::Instance().KillLeftoverInstances(program), 1);
  EXPECT_TRUE(Ended(leftover));
  ::kill(otherSession, SIGKILL);
  EXPECT_TRUE(Ended(otherSession));
  SingleInstance::Instance().Release();
}

}  // namespace
