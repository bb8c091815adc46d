#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/RunLeftovers.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

// What the tests of the run's leftovers share: the runs they start, in this process and in
// programs of their own, and what those make.
namespace run_leftovers_test {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// The records and the store's "Temp" of a test's runs, all inside `root`.
inline void StartRecords(const TempFolder& root) {
  fs::create_directories(root.path() / "store/Temp");
  StartRunRecords(root.Wide("records"), root.Wide("store/Temp"));
  SweepLeftoversOfDeadRuns();
}

// The runs a test made in this process end, so that the next test starts from nothing.
struct EndsItsRun {
  ~EndsItsRun() { RemoveWhatThisRunLeft(); }
};

// Makes a job folder and a file in it, as a job does.
inline bool MakeJobFile(const TempFolder& root, const std::string& folder,
                        const std::string& file) {
  return CreateJobFolder(root.Wide(folder)) && CreateRunFile(root.Wide(folder + "/" + file));
}

// A forked program of a test: it ends with the test whatever happens, killed and reaped when
// the test leaves it running (an assertion returned early), and killed by the kernel should the
// test program itself die.
class Forked {
 public:
  // Runs `body` in a child, which then ends with the body's exit code.
  explicit Forked(const std::function<int()>& body) {
    const pid_t parent = ::getpid();
    _pid = ::fork();
    if (_pid != 0) return;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(3);
    ::_exit(body());
  }
  Forked(Forked&& other) noexcept : _pid(std::exchange(other._pid, -1)) {}
  Forked& operator=(Forked&&) = delete;
  ~Forked() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
  }
  // Its exit code once it has ended; -1 when a signal ended it.
  int Exit() {
    int status = 0;
    const bool reaped = _pid > 0 && ::waitpid(_pid, &status, 0) == _pid;
    _pid = -1;
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (_pid > 0) ::kill(_pid, SIGKILL);
    Exit();
  }

 private:
  pid_t _pid = -1;
};

// A program of its own that makes files and folders (`make` says whether all were made); it
// ends without its exit (as a killed one does), at once or once the parent closes the other end
// of `hold`.
inline Forked RunMakingProgram(const TempFolder& root, const std::function<bool()>& make,
                               int ready = -1, const int* hold = nullptr) {
  return Forked([&] {
    if (hold != nullptr) ::close(hold[1]);
    StartRecords(root);
    const bool made = make();
    char byte = made ? 1 : 0;
    if (ready >= 0 && ::write(ready, &byte, 1) != 1) return 2;
    if (hold != nullptr) (void)::read(hold[0], &byte, 1);
    return made ? 0 : 1;
  });
}

inline int ExitCode(Forked program) { return program.Exit(); }

// What a conversion makes: a job folder with a copy, FFmpeg's staging file beside the output,
// the video's audio in "Temp".
inline std::function<bool()> Conversion(const TempFolder& root, const std::string& n) {
  return [&root, n] {
    const bool made = MakeJobFile(root, "out/tmp/" + n, n + ".mp3") &&
                      CreateRunFile(root.Wide("out/.qvpart" + n + ".mp3")) &&
                      CreateRunFile(root.Wide("store/Temp/" + n + ".mp3"));
    for (const std::string& file : {"out/tmp/" + n + "/" + n + ".mp3", "out/.qvpart" + n + ".mp3",
                                    "store/Temp/" + n + ".mp3"}) {
      root.Write(file, "part of a conversion");
    }
    return made;
  };
}

inline std::vector<std::string> ConversionFiles(const std::string& n) {
  return {"out/tmp/" + n, "out/.qvpart" + n + ".mp3", "store/Temp/" + n + ".mp3"};
}

inline std::vector<std::string> NamesIn(const fs::path& folder, const std::string& end) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
      names.push_back(name);
  }
  return names;
}

// Whether the log names the file in `root` as kept.
inline bool NamedAsKept(testing_support::LogCapture& log, const TempFolder& root,
                        const std::string& file) {
  return log.Count(L"kept " + root.Wide(file)) >= 1;
}

}  // namespace run_leftovers_test
