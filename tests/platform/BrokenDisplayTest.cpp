#include "platform/BrokenDisplay.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

enum class Reach { kSocketFile, kAbstractName, kTcp };

// A display server of the test's own: one listening socket and the program's connection to it,
// which the server ends when told.
class FakeDisplay {
 public:
  FakeDisplay(Reach reach, const std::filesystem::path& folder, int number) {
    if (reach == Reach::kTcp) {
      ListenTcp();
    } else {
      ListenUnix(reach, folder, number);
    }
  }
  ~FakeDisplay() {
    for (const int fd : {_listener, _client, _server}) {
      if (fd >= 0) ::close(fd);
    }
  }
  FakeDisplay(const FakeDisplay&) = delete;
  FakeDisplay& operator=(const FakeDisplay&) = delete;

  bool Ready() const { return _client >= 0 && _server >= 0; }
  // The DISPLAY value that names this server.
  const std::string& Name() const { return _name; }
  void EndServer() {
    ::close(_server);
    _server = -1;
  }

 private:
  void ListenUnix(Reach reach, const std::filesystem::path& folder, int number) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder / ".X11-unix" / ("X" + std::to_string(number))).string();
    std::filesystem::create_directories(folder / ".X11-unix");
    // An abstract name is the path behind a zero byte, as the X server also listens.
    const std::size_t start = reach == Reach::kAbstractName ? 1 : 0;
    path.copy(address.sun_path + start, sizeof address.sun_path - start - 1);
    // The path's own zero, or the abstract name's leading one.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    _listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    _client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    Connect(reinterpret_cast<sockaddr*>(&address), size);
    _name = ":" + std::to_string(number);
  }

  void ListenTcp() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    socklen_t size = sizeof address;
    if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    const int port = ntohs(address.sin_port);
    if (port <= 6000) return;
    ::close(_listener);
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    _client = ::socket(AF_INET, SOCK_STREAM, 0);
    Connect(reinterpret_cast<sockaddr*>(&address), size);
    _name = "127.0.0.1:" + std::to_string(port - 6000) + ".0";
  }

  void Connect(const sockaddr* address, socklen_t size) {
    if (::bind(_listener, address, size) != 0 || ::listen(_listener, 1) != 0 ||
        ::connect(_client, address, size) != 0) {
      return;
    }
    _server = ::accept(_listener, nullptr, nullptr);
  }

  int _listener = -1;
  int _client = -1;
  int _server = -1;
  std::string _name;
};

TEST(BrokenDisplay, OnlyAConnectionToTheWatchedDisplayThatTheServerEndedCounts) {
  struct Case {
    const char* name;
    Reach reach;
    int number;           // of the server's display
    const char* watched;  // null: the server's own name
    bool serverEnded;
    bool hungUp;
  } cases[] = {
      {"socket file, connection standing", Reach::kSocketFile, 77, nullptr, false, false},
      {"socket file, server gone", Reach::kSocketFile, 77, nullptr, true, true},
      {"abstract name, server gone", Reach::kAbstractName, 78, nullptr, true, true},
      {"abstract name, connection standing", Reach::kAbstractName, 78, nullptr, false, false},
      {"TCP, connection standing", Reach::kTcp, 0, nullptr, false, false},
      {"TCP, server gone", Reach::kTcp, 0, nullptr, true, true},
      {"another display's server gone", Reach::kSocketFile, 79, ":7", true, false},
      {"no display watched", Reach::kSocketFile, 80, "", true, false},
      {"a display name without a number", Reach::kSocketFile, 81, "host", true, false},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    FakeDisplay display(c.reach, folder.path(), c.number);
    ASSERT_TRUE(display.Ready()) << c.name;
    platform::WatchDisplay(c.watched != nullptr ? c.watched : display.Name().c_str());
    if (c.serverEnded) display.EndServer();
    EXPECT_EQ(platform::DisplayHungUp(), c.hungUp) << c.name;
  }
  platform::WatchDisplay(nullptr);
}

}  // namespace
