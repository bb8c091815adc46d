#include "platform/LocalMessageSocket.h"

#include "TempRuntimeDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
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
  std::vector<LocalMessage> WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(_m);
    _cv.wait_for(lock, std::chrono::seconds(20), [&] { return _messages.size() >= n; });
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

}  // namespace
