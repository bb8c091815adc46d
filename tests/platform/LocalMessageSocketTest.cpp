#include "platform/LocalMessageSocket.h"

#include "TempRuntimeDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using platform::LocalMessage;
using platform::LocalMessageServer;
using platform::PostLocalMessage;

class Inbox {
 public:
  LocalMessageServer::Callback Callback() {
    return [this](LocalMessage&& m) {
      std::lock_guard<std::mutex> lock(_m);
      _messages.push_back(std::move(m));
      _cv.notify_all();
    };
  }
  // The bound only keeps a broken server from hanging the suite.
  std::vector<LocalMessage> WaitFor(std::size_t n, int boundSeconds = 20) {
    std::unique_lock<std::mutex> lock(_m);
    _cv.wait_for(lock, std::chrono::seconds(boundSeconds), [&] { return _messages.size() >= n; });
    return _messages;
  }

 private:
  std::mutex _m;
  std::condition_variable _cv;
  std::vector<LocalMessage> _messages;
};

int BoundSocket(const std::string& path, bool listening, int backlog) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return -1;
  if (listening) ::listen(fd, backlog);
  return fd;
}

int Connected(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The header of a record announcing `length` bytes, in the wire format.
std::string Header(uint32_t id, uint32_t length) {
  struct {
    uint32_t magic;
    uint32_t id;
    uint64_t wParam;
    int64_t lParam;
    uint32_t length;
  } __attribute__((packed)) header{platform::kLocalMessageMagic, id, 0, 0, length};
  return std::string(reinterpret_cast<const char*>(&header), sizeof(header));
}

std::string Record(uint32_t id, const std::string& bytes) {
  return Header(id, static_cast<uint32_t>(bytes.size())) + bytes;
}

bool SendAll(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

TEST(LocalMessageSocket, RecordsArriveWithEveryFieldAndExactBytes) {
  TempRuntimeDir dir;
  Inbox inbox;
  LocalMessageServer server;
  ASSERT_TRUE(server.Start(L"qvdxAudioMsgWnd", inbox.Callback()));
  const std::vector<LocalMessage> sent = {
      {0x1500, 0, 0, {}},
      {0x4A, 3, -7, std::string("{\"url\":\"x\"}\0tail", 16)},
      {0x2507, UINT64_MAX, INT64_MIN, std::string(200000, '\xAB')},
  };
  for (const auto& m : sent) ASSERT_TRUE(PostLocalMessage(L"qvdxAudioMsgWnd", m));
  const auto got = inbox.WaitFor(sent.size());
  ASSERT_EQ(got.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(got[i].id, sent[i].id);
    EXPECT_EQ(got[i].wParam, sent[i].wParam);
    EXPECT_EQ(got[i].lParam, sent[i].lParam);
    EXPECT_EQ(got[i].bytes, sent[i].bytes);
  }
}

TEST(LocalMessageSocket, NobodyServingMeansNotFound) {
  TempRuntimeDir dir;
  EXPECT_FALSE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  LocalMessage huge{0x4A, 0, 0, std::string(platform::kMaxLocalMessageBytes + 1, 'x')};
  EXPECT_FALSE(PostLocalMessage(L"qvdxAudioMsgWnd", huge));
}

TEST(LocalMessageSocket, SocketFileOfADeadServerIsReplaced) {
  TempRuntimeDir dir;
  const std::string path = platform::LocalMessageSocketPath(L"qvdxAudioMsgWnd");
  const int dead = BoundSocket(path, true, 4);
  ASSERT_GE(dead, 0);
  ::close(dead);  // the file stays, nobody listens
  EXPECT_FALSE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  Inbox inbox;
  LocalMessageServer server;
  ASSERT_TRUE(server.Start(L"qvdxAudioMsgWnd", inbox.Callback()));
  ASSERT_TRUE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  EXPECT_EQ(inbox.WaitFor(1).size(), 1u);
}

// Whatever else stands at the name refuses a connect as a dead server's socket does; it is not
// ours to remove.
TEST(LocalMessageSocket, AFileOrFolderAtTheNameIsLeftAsItIs) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    TempRuntimeDir dir;
    const std::string path = platform::LocalMessageSocketPath(L"qvdxAudioMsgWnd");
    if (folder) {
      ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    } else {
      FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fputs("the user's", file);
      std::fclose(file);
    }
    Inbox inbox;
    LocalMessageServer server;
    EXPECT_FALSE(server.Start(L"qvdxAudioMsgWnd", inbox.Callback()));
    server.Stop();
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(folder, S_ISDIR(st.st_mode));
    if (!folder) {
      EXPECT_EQ(st.st_size, 10);
    }
  }
}

TEST(LocalMessageSocket, LivingServerKeepsItsName) {
  TempRuntimeDir dir;
  Inbox inbox;
  LocalMessageServer first;
  LocalMessageServer second;
  ASSERT_TRUE(first.Start(L"qvdxAudioMsgWnd", inbox.Callback()));
  EXPECT_FALSE(second.Start(L"qvdxAudioMsgWnd", inbox.Callback()));
  second.Stop();
  ASSERT_TRUE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1501, 1, 2, {}}));
  EXPECT_EQ(inbox.WaitFor(1).size(), 1u);
}

// A hung first instance still has its socket but never reads: posting must give up, not hang.
TEST(LocalMessageSocket, HungServerNeverBlocksTheSender) {
  TempRuntimeDir dir;
  const int hung = BoundSocket(platform::LocalMessageSocketPath(L"qvdxAudioMsgWnd"), true, 1);
  ASSERT_GE(hung, 0);
  const LocalMessage big{0x4A, 3, 0, std::string(4 << 20, 'x')};
  bool anyRefused = false;
  for (int i = 0; i < 8 && !anyRefused; ++i) {
    anyRefused = !PostLocalMessage(L"qvdxAudioMsgWnd", big);
  }
  EXPECT_TRUE(anyRefused);
  ::close(hung);
}

// A server for the window class name in a runtime folder of the test's own.
class ServedSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start(L"qvdxAudioMsgWnd", inbox.Callback(), [this](const std::string& r) {
      std::lock_guard<std::mutex> guard(lock);
      reasons.push_back(r);
    }));
    path = platform::LocalMessageSocketPath(L"qvdxAudioMsgWnd");
  }

  TempRuntimeDir dir;
  Inbox inbox;
  std::mutex lock;
  std::vector<std::string> reasons;
  LocalMessageServer server;
  std::string path;
};

// Before, connections were served one at a time with a second's wait each: a hundred that
// say nothing held a real post up for minutes.
TEST_F(ServedSocket, IdleAndStalledConnectionsDoNotHoldUpAPost) {
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(Connected(path));
    ASSERT_GE(idle.back(), 0);
  }
  const int stalled = Connected(path);
  ASSERT_TRUE(SendAll(stalled, Record(0x2500, "half").substr(0, 10)));

  ASSERT_TRUE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  const auto got = inbox.WaitFor(1, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 0x1500u);
  for (const int fd : idle) ::close(fd);
  ::close(stalled);
}

TEST_F(ServedSocket, RecordsSentInPiecesOnSeveralConnectionsArriveWhole) {
  const std::string first = Record(0x2501, std::string("first\0", 6));
  const std::string second = Record(0x2502, "second") + Record(0x2503, "third");
  const int a = Connected(path);
  const int b = Connected(path);
  ASSERT_TRUE(SendAll(a, first.substr(0, 5)));
  ASSERT_TRUE(SendAll(b, second.substr(0, 31)));
  ASSERT_TRUE(SendAll(b, second.substr(31)));
  ASSERT_EQ(inbox.WaitFor(2).size(), 2u);
  ASSERT_TRUE(SendAll(a, first.substr(5)));
  const auto got = inbox.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].bytes, "second");
  EXPECT_EQ(got[1].bytes, "third");
  EXPECT_EQ(got[2].id, 0x2501u);
  EXPECT_EQ(got[2].bytes, std::string("first\0", 6));
  ::close(a);
  ::close(b);
}

TEST_F(ServedSocket, ForeignAndOversizedRecordsAreRefusedAndReported) {
  std::string foreign = Record(0x1500, "x");
  foreign[0] ^= 0x55;
  const int a = Connected(path);
  ASSERT_TRUE(SendAll(a, foreign));
  // Records announced at the largest size, each begun but not finished: the server holds only
  // so many of them at once.
  constexpr std::size_t kHeld =
      LocalMessageServer::kMaxBufferedBytes / platform::kMaxLocalMessageBytes;
  std::vector<int> big;
  for (std::size_t i = 0; i <= kHeld; ++i) {
    big.push_back(Connected(path));
    ASSERT_TRUE(
        SendAll(big.back(), Header(0x4A, platform::kMaxLocalMessageBytes) + std::string(72, 'x')));
  }
  ASSERT_TRUE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  ASSERT_EQ(inbox.WaitFor(1).size(), 1u);
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_GE(reasons.size(), 2u);
  EXPECT_EQ(reasons[0], "a record that is not one of ours");
  EXPECT_EQ(reasons[1], "more unfinished record bytes than the server holds");
  EXPECT_EQ(std::count(reasons.begin(), reasons.end(),
                       "more unfinished record bytes than the server holds"),
            1);
  for (const int fd : big) ::close(fd);
  ::close(a);
}

// The socket's file permissions are one guard; the peer's user id is the other. Here the files
// are opened to everyone so that only the peer check stands between another user and the
// window.
TEST_F(ServedSocket, AConnectionFromAnotherUserIsRefused) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to switch the sending child to another user id";
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  const std::string record = Record(0x4A, "{\"url\":\"https://example.invalid/\"}");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls from here on: the parent has other threads.
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      ::_exit(3);
    }
    // The server may refuse before the bytes are out; what counts is that nothing arrives.
    [[maybe_unused]] const ssize_t sent = ::send(fd, record.data(), record.size(), MSG_NOSIGNAL);
    ::close(fd);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's child could not reach the socket";

  // Connections are taken in the order they were made: once this one arrives, the other
  // user's has been dealt with.
  ASSERT_TRUE(PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  const auto got = inbox.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 0x1500u);
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(reasons, std::vector<std::string>{"a connection from another user"});
}

}  // namespace
