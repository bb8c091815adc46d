#include "app/SingleInstance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/NamedMutex.h"
#include "platform/ProcessList.h"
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
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(false)),
            SingleInstance::Outcome::kMain);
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

// The lock file of a running client was removed: the name is free, but the client still
// answers on its socket, and the start hands over without holding the new lock file.
TEST_F(SingleInstanceTest, AFreeNameWithAClientAnsweringHandsOver) {
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(true)),
            SingleInstance::Outcome::kHandedOver);
  EXPECT_EQ(posts, 1);
  EXPECT_FALSE(platform::NamedMutex::Exists(L"qvtestAudioClient"));
  EXPECT_EQ(SingleInstance::Instance().KillLeftoverInstances("/proc/self/exe"), 0);
}

// No lock file can be had: the runtime folder cannot be written, or the lock's path is a link
// (which the super-user cannot write through either).
TEST_F(SingleInstanceTest, WithoutALockFileTheFirstIsStillFoundByItsWindow) {
  std::filesystem::create_symlink(folder.path() / "elsewhere",
                                  folder.path() / "qvtestAudioClient.lock");
  ::chmod(folder.str().c_str(), 0500);
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(true)),
            SingleInstance::Outcome::kHandedOver);
  EXPECT_EQ(SingleInstance::Instance().Check(L"qvtest", Answer(false)),
            SingleInstance::Outcome::kMainUnlocked);
  EXPECT_EQ(SingleInstance::Instance().KillLeftoverInstances("/proc/self/exe"), 0);
  SingleInstance::Instance().Release();
  ::chmod(folder.str().c_str(), 0700);
}

// A copy of `sleep` that stands for a client process; `stand` runs in it first, to leave it
// holding what a client holds (its application lock, its message socket) across the exec.
// Returns once the child runs the copy: the pipe closes with the exec.
pid_t StartCopy(const std::string& program, const std::function<void()>& stand = {}) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (stand) stand();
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

// What a client holds across the exec: its lock file open, a socket listening at the path.
void HoldLock(const std::string& path) { ::open(path.c_str(), O_RDWR | O_CREAT, 0600); }

void ListenAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, 4) != 0) {
    ::_exit(126);
  }
}

// A process started in the same clock tick as another cannot be told to be the younger one:
// waits for the tick to pass.
void WaitForTheNextTick(pid_t started) {
  const unsigned long long tick = platform::ProcessStartTicks(started);
  while (platform::BootTicksNow() <= tick) {
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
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
int StartThatEndsLeftovers(const std::string& program, std::chrono::seconds lockTakenWithin,
                           pid_t lastStarted) {
  WaitForTheNextTick(lastStarted);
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

// A client that runs is never ended, whatever became of its lock: another session's (its own
// runtime folder), one a cleaner of temporary files removed, one serving its message socket
// alone. Only a process that holds neither is left over.
TEST_F(SingleInstanceTest, LeftoversAreEndedButRunningClientsAreNot) {
  const std::string program = folder.str() + "/Vuzad";
  std::filesystem::copy_file("/bin/sleep", program);
  const std::string other = folder.str() + "/other";
  std::filesystem::create_directory(other);
  const struct {
    const char* client;
    std::function<void()> stand;
  } cases[] = {
      {"holding the lock of another session", [&] { HoldLock(other + "/qvdxAudioClient.lock"); }},
      {"holding a lock whose file was removed",
       [&] {
         HoldLock(other + "/qvdx2AudioClient.lock");
         ::unlink((other + "/qvdx2AudioClient.lock").c_str());
       }},
      {"serving its message socket", [&] { ListenAt(other + "/qvdxAudioMsgWnd.sock"); }},
      {"serving a message socket whose file was removed",
       [&] {
         ListenAt(other + "/qvdx2AudioMsgWnd.sock");
         ::unlink((other + "/qvdx2AudioMsgWnd.sock").c_str());
       }},
  };
  std::vector<pid_t> clients;
  for (const auto& c : cases) clients.push_back(StartCopy(program, c.stand));
  const pid_t leftover = StartCopy(program);
  EXPECT_TRUE(platform::HoldsFileNamed(clients[1], "AudioClient.lock"));
  EXPECT_FALSE(platform::HoldsFileNamed(leftover, "AudioClient.lock"));
  // Started a moment ago, it may be a client that has not taken its lock yet.
  EXPECT_EQ(StartThatEndsLeftovers(program, SingleInstance::kLockTakenWithin, leftover), 0);
  EXPECT_TRUE(Running(leftover));
  // Long enough after its start, it is left over.
  EXPECT_EQ(StartThatEndsLeftovers(program, std::chrono::seconds(0), leftover), 1);
  EXPECT_TRUE(Ended(leftover));
  for (std::size_t i = 0; i < clients.size(); ++i) {
    EXPECT_TRUE(Running(clients[i])) << cases[i].client;
    ::kill(clients[i], SIGKILL);
    ::waitpid(clients[i], nullptr, 0);
  }
}

// A client whose lock path is a link runs without a lock; a start in another session, which
// sees none of this session's files, still tells it from a leftover.
TEST_F(SingleInstanceTest, AClientRunningWithoutItsLockIsNoLeftover) {
  std::filesystem::create_symlink(folder.path() / "elsewhere",
                                  folder.path() / "qvtestAudioClient.lock");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const bool checked : {true, false}) {
    SCOPED_TRACE(checked ? "a client without its lock" : "a process of the program that is none");
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    const pid_t client = ::fork();
    if (client == 0) {
      ::close(hold[1]);
      const bool unlocked = !checked || SingleInstance::Instance().Check(L"qvtest", [](auto&) {
        return false;
      }) == SingleInstance::Outcome::kMainUnlocked;
      char byte = unlocked ? 1 : 0;
      (void)!::write(ready[1], &byte, 1);
      (void)!::read(hold[0], &byte, 1);
      ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    // Asked by a process that started after it, as the next start is.
    WaitForTheNextTick(client);
    const pid_t start = ::fork();
    if (start == 0) {
      ::_exit(SingleInstance::IsLeftOver(client, self, std::chrono::seconds(0)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(start, &status, 0), start);
    EXPECT_EQ(WIFEXITED(status) && WEXITSTATUS(status) == 1, !checked);
    ::close(hold[1]);
    ::waitpid(client, &status, 0);
    for (const int fd : {ready[0], ready[1], hold[0]}) ::close(fd);
  }
}

// One that started after this one, or with it, has not had the time to take its lock.
TEST_F(SingleInstanceTest, AProcessStartedAfterThisOneIsNeverLeftOver) {
  const std::string program = folder.str() + "/Vuzad";
  std::filesystem::copy_file("/bin/sleep", program);
  const pid_t younger = StartCopy(program);
  EXPECT_FALSE(SingleInstance::IsLeftOver(younger, program, std::chrono::seconds(0)));
  ::kill(younger, SIGKILL);
  EXPECT_TRUE(Ended(younger));
}

}  // namespace
