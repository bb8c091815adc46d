// The socket a test reads the program's windows through: made where nothing stands, or in the
// place of one a run before left behind, and nowhere else.
#include "duilib/UIProbe.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "support/FolderContents.h"
#include "support/LoopUntil.h"
#include "support/TempFolder.h"

namespace {

using testing_support::FolderContents;
using testing_support::TempFolder;

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int Connected(const std::string& path) {
  const sockaddr_un address = AddressOf(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return fd;
  ::close(fd);
  return -1;
}

// A listening socket at the path; its descriptor.
int Listening(const std::string& path) {
  const sockaddr_un address = AddressOf(path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_EQ(::listen(fd, 4), 0);
  return fd;
}

// The probe's answer to "tree", read while the event loop runs; empty when nobody answers.
std::string Tree(const std::string& path) {
  const int fd = Connected(path);
  if (fd < 0) return {};
  std::string answer;
  if (::send(fd, "tree\n", 5, MSG_NOSIGNAL) == 5) {
    testing_support::LoopUntil(
        [&] {
          char chunk[4096];
          const ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
          if (n > 0) answer.append(chunk, static_cast<std::size_t>(n));
          return n == 0 || answer.ends_with("end\n");
        },
        30000, 5);
  }
  ::close(fd);
  return answer;
}

TEST(UiProbe, ItsSocketTakesThePlaceOnlyOfOneLeftBehind) {
  struct Case {
    const char* what;
    // Puts what stands at the path; a descriptor to keep open while the probe starts, or -1.
    std::function<int(const TempFolder&, const std::string&)> put;
    bool started;
  };
  const Case cases[] = {
      {"nothing", [](const TempFolder&, const std::string&) { return -1; }, true},
      {"a socket a run before left behind",
       [](const TempFolder&, const std::string& path) {
         ::close(Listening(path));
         return -1;
       },
       true},
      {"a file of someone's",
       [](const TempFolder& f, const std::string&) {
         f.Write("ui.sock", "the user's own bytes");
         return -1;
       },
       false},
      {"a folder",
       [](const TempFolder& f, const std::string&) {
         f.Write("ui.sock/inside", "kept");
         return -1;
       },
       false},
      {"a socket another program serves",
       [](const TempFolder&, const std::string& path) { return Listening(path); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::string path = folder.Utf8("ui.sock");
    const int kept = c.put(folder, path);
    const auto before = FolderContents(folder.path());
    EXPECT_EQ(DuiLib::StartUiProbe(path), c.started);
    if (c.started) {
      EXPECT_TRUE(Tree(path).ends_with("end\n"));
    } else {
      EXPECT_EQ(FolderContents(folder.path()), before);
    }
    if (kept >= 0) {
      // Still the other program's: what connects reaches it.
      const int client = Connected(path);
      EXPECT_GE(client, 0);
      const int accepted = ::accept4(kept, nullptr, nullptr, SOCK_CLOEXEC);
      EXPECT_GE(accepted, 0);
      for (int fd : {client, accepted, kept})
        if (fd >= 0) ::close(fd);
    }
  }
}

}  // namespace
