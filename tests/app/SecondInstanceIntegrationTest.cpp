#include "platform/LocalMessageSocket.h"
#include "platform/NamedMutex.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// One start of the program with its standard output readable line by line.
class Start {
 public:
  Start() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    _pid = ::fork();
    if (_pid == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::execl(INSTANCE_CHILD_PATH, INSTANCE_CHILD_PATH, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    _out = ::fdopen(fds[0], "r");
  }
  ~Start() {
    if (_out != nullptr) std::fclose(_out);
    if (_pid > 0 && !_waited) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }
  // The next line, or "" when the process ended first.
  std::string Line() {
    char buffer[256];
    if (_out == nullptr || std::fgets(buffer, sizeof(buffer), _out) == nullptr) return {};
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  int Wait() {
    int status = 0;
    ::waitpid(_pid, &status, 0);
    _waited = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t _pid = -1;
  FILE* _out = nullptr;
  bool _waited = false;
};

class SecondInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvinst-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    _dir = pattern;
    ::setenv("XDG_RUNTIME_DIR", _dir.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(_dir); }
  fs::path _dir;
};

TEST_F(SecondInstance, SecondStartHandsOverToTheFirstAndEnds) {
  Start first;
  ASSERT_EQ(first.Line(), "ready");
  Start second;
  EXPECT_EQ(second.Line(), "posted");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(first.Line(), "activated");
  EXPECT_EQ(first.Wait(), 0);
}

// A cleaner of the runtime folder removed the first instance's lock file: the second start
// still finds it answering on its socket and hands over, so that one profile never has two.
TEST_F(SecondInstance, SecondStartHandsOverAlsoWhenTheFirstsLockFileIsGone) {
  Start first;
  ASSERT_EQ(first.Line(), "ready");
  ASSERT_TRUE(fs::remove(platform::NamedMutex::LockFilePath(L"qvdxAudioClient")));
  Start second;
  EXPECT_EQ(second.Line(), "posted");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(first.Line(), "activated");
  EXPECT_EQ(first.Wait(), 0);
}

// The first instance hangs: it holds the mutex and its socket, but never reads. The second
// start must still end at once.
TEST_F(SecondInstance, HungFirstInstanceDoesNotHoldUpTheSecondStart) {
  platform::NamedMutex hungMutex;
  ASSERT_EQ(hungMutex.Create(L"qvdxAudioClient"), platform::NamedMutex::Status::kCreated);
  const int hung = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = platform::LocalMessageSocketPath(L"qvdxAudioMsgWnd");
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(hung, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(hung, 0), 0);
  for (int i = 0; i < 3; ++i) {
    Start second;
    const std::string line = second.Line();
    EXPECT_TRUE(line == "posted" || line == "not-found") << line;
    EXPECT_EQ(second.Wait(), 0);
  }
  ::close(hung);
}

// A first instance that died left its lock file and socket file behind: the next start is the
// main one again and serves the name.
TEST_F(SecondInstance, LeftoversOfADeadFirstInstanceAreTakenOver) {
  {
    platform::NamedMutex dead;
    ASSERT_EQ(dead.Create(L"qvdxAudioClient"), platform::NamedMutex::Status::kCreated);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = platform::LocalMessageSocketPath(L"qvdxAudioMsgWnd");
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(socketFd);
  }
  Start first;
  ASSERT_EQ(first.Line(), "ready");
  Start second;
  EXPECT_EQ(second.Line(), "posted");
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(first.Line(), "activated");
  EXPECT_EQ(first.Wait(), 0);
}

}  // namespace
