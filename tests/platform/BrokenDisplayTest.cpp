#include "platform/BrokenDisplay.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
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
  // The DISPLAY value that names this server, and its number (TCP: the port less 6000).
  const std::string& Name() const { return _name; }
  int Number() const { return _number; }
  // The program's end of the connection, as the X library holds it.
  int ClientFd() const { return _client; }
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
    _number = number;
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
    _number = port - 6000;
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
  int _number = -1;
};

TEST(BrokenDisplay, OnlyAConnectionToTheWatchedDisplayThatTheServerEndedCounts) {
  struct Case {
    const char* name;
    Reach reach;
    int number;           // of the server's display; -1: that of the TCP peer below
    const char* watched;  // null: the server's own name
    bool serverEnded;
    // Another connection of the program's, over TCP to port 6000 + the display's number (a
    // service behind a proxy there), that its peer ended.
    bool tcpPeerEnded;
    // The window library's connection handed over: the one to the server, or another one to
    // the same display, left standing.
    enum { kNone, kTheServers, kAnotherOne } handedOver;
    bool hungUp;
  } cases[] = {
      {"socket file, connection standing", Reach::kSocketFile, 77, nullptr, false, false,
       Case::kNone, false},
      {"socket file, server gone", Reach::kSocketFile, 77, nullptr, true, false, Case::kNone, true},
      {"abstract name, server gone", Reach::kAbstractName, 78, nullptr, true, false, Case::kNone,
       true},
      {"abstract name, connection standing", Reach::kAbstractName, 78, nullptr, false, false,
       Case::kNone, false},
      {"TCP, connection standing", Reach::kTcp, 0, nullptr, false, false, Case::kNone, false},
      {"TCP, server gone", Reach::kTcp, 0, nullptr, true, false, Case::kNone, true},
      {"another display's server gone", Reach::kSocketFile, 79, ":7", true, false, Case::kNone,
       false},
      {"no display watched", Reach::kSocketFile, 80, "", true, false, Case::kNone, false},
      {"a display name without a number", Reach::kSocketFile, 81, "host", true, false, Case::kNone,
       false},
      {"local display answering, a TCP peer on port 6000 + its number gone", Reach::kSocketFile, -1,
       nullptr, false, true, Case::kNone, false},
      {"the same, with the window library's connection handed over", Reach::kSocketFile, -1,
       nullptr, false, true, Case::kTheServers, false},
      {"handed over, server gone", Reach::kSocketFile, 82, nullptr, true, false, Case::kTheServers,
       true},
      {"TCP, handed over, server gone", Reach::kTcp, 0, nullptr, true, false, Case::kTheServers,
       true},
      {"handed over and standing, another connection to the display gone", Reach::kSocketFile, 83,
       nullptr, true, false, Case::kAnotherOne, false},
  };
  for (const Case& c : cases) {
    testing_support::TempFolder folder;
    FakeDisplay tcpPeer(Reach::kTcp, folder.path(), 0);
    ASSERT_TRUE(tcpPeer.Ready()) << c.name;
    const int number = c.number >= 0 ? c.number : tcpPeer.Number();
    FakeDisplay display(c.reach, folder.path(), number);
    ASSERT_TRUE(display.Ready()) << c.name;
    platform::WatchDisplay(c.watched != nullptr ? c.watched : display.Name().c_str());
    std::optional<FakeDisplay> standing;
    if (c.handedOver == Case::kTheServers) platform::WatchDisplayConnection(display.ClientFd());
    if (c.handedOver == Case::kAnotherOne) {
      // A second server for the same display name, in a folder of its own: only the handed
      // connection is the library's.
      testing_support::TempFolder other;
      standing.emplace(c.reach, other.path(), number);
      ASSERT_TRUE(standing->Ready()) << c.name;
      platform::WatchDisplayConnection(standing->ClientFd());
    }
    if (c.serverEnded) display.EndServer();
    if (c.tcpPeerEnded) tcpPeer.EndServer();
    EXPECT_EQ(platform::DisplayGone(), c.hungUp) << c.name;
  }
  platform::WatchDisplay(nullptr);
}

}  // namespace
