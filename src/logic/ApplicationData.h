#pragma once

#include <string>

// The installation's identity, sent with service calls and statistics. Made once at start-up
// and never changed afterwards, so any thread may read it through a shared pointer.
struct ApplicationData {
  std::string deviceId;
  std::string version;
  std::string channel;
  std::string subChannel;
  std::string osName;
  bool is64BitOs = false;
  std::string clientId;
  std::string product;
  std::string invitationCode;
};
