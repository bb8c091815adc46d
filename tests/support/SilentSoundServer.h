#pragma once

// A sound server that hangs: a unix socket that takes every connection into its queue and never
// says a word. While it lives, PULSE_SERVER names it, with a client configuration that starts no
// server of the user's; programs started meanwhile inherit both.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/TempFolder.h"

namespace testing_support {

class SilentSoundServer {
 public:
  SilentSoundServer() {
    const std::string path = _dir.Utf8("native");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    _listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listener < 0 ||
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(_listener, SOMAXCONN) != 0)
      return;
    _dir.Write("client.conf", "autospawn = no\n");
    ::setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    ::setenv("PULSE_CLIENTCONFIG", _dir.Utf8("client.conf").c_str(), 1);
    _listening = true;
  }
  ~SilentSoundServer() {
    if (_listening) {
      ::unsetenv("PULSE_SERVER");
      ::unsetenv("PULSE_CLIENTCONFIG");
    }
    if (_listener >= 0) ::close(_listener);
  }
  SilentSoundServer(const SilentSoundServer&) = delete;
  SilentSoundServer& operator=(const SilentSoundServer&) = delete;

  bool Listening() const { return _listening; }
  // The listening socket, to see who connected.
  int Listener() const { return _listener; }

 private:
  TempFolder _dir;
  int _listener = -1;
  bool _listening = false;
};

}  // namespace testing_support
