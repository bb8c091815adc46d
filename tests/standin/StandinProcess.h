#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"
#include "support/TempFolder.h"

// The local service program started as a child for a test or a benchmark: its own
// configuration folder, its port once it said READY, and a small HTTP client to talk to it.
namespace standin {

struct HttpAnswer {
  long status = 0;  // 0: no answer
  std::string body;
  std::string contentType;
};

class StandinProcess {
 public:
  // Starts `program` (the path of QvServiceStandin) with a fresh configuration folder, or the
  // one given, and waits (bounded) for its READY line. Its engines keep the program's own time
  // limit, a margin below the client's wait, so that a client in the test reads the service's
  // answer as a user would, unless `extraArgs` gives another (--time-limit; 0 for none, where a
  // test is about what the engines answer and a busy machine must not turn that into a refusal).
  explicit StandinProcess(const std::string& program, std::vector<std::string> extraArgs = {},
                          const std::string& configFolder = {});
  ~StandinProcess();

  bool Ready() const { return _port != 0; }
  std::uint16_t Port() const { return _port; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
  const testing_support::TempFolder& ConfigFolder() const { return _config; }
  // Everything the program printed up to now (READY line included).
  const std::string& Output() const { return _output; }
  platform::ChildProcess& Child() { return _child; }

  // Closes the program's input, which ends it; true when it exited with 0 within the time.
  bool StopByClosingInput(std::chrono::milliseconds bound);

  HttpAnswer Get(const std::string& path) const;
  HttpAnswer Post(const std::string& path, const std::string& body,
                  const std::vector<std::string>& headers = {}) const;

 private:
  testing_support::TempFolder _config;
  platform::ChildProcess _child;
  std::uint16_t _port = 0;
  std::string _output;
};

// application/x-www-form-urlencoded value.
std::string FormEncode(const std::string& text);
std::string Base64Encode(const std::string& bytes);

}  // namespace standin
