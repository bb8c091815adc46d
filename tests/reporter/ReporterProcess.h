#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Unicode.h"
#include "support/TempFolder.h"

extern char** environ;

namespace reporter_test {

// A machine for one reporter run: the program folder with the reporter (and, when asked, the
// skin package and a client that notes its restart), the per-user folder with its Dump and Log
// folders and "api_domain" pointing at the fake service.
class ReporterMachine {
 public:
  explicit ReporterMachine(const std::string& apiDomain) {
    std::filesystem::create_directories(Program());
    std::filesystem::create_directories(Dump());
    std::filesystem::create_directories(Logs());
    std::filesystem::create_directories(UserFolder() / "Config");
    std::ofstream(UserFolder() / "Config" / "QvAudioUrl.ini", std::ios::binary)
        << "[Param]\r\napi_domain=" << apiDomain << "\r\n";
  }

  std::filesystem::path Root() const { return _folder.path(); }
  std::filesystem::path Program() const { return Root() / "program"; }
  std::filesystem::path UserFolder() const { return Root() / "data" / "qvdxVuzad"; }
  std::filesystem::path Dump() const { return UserFolder() / "Dump"; }
  std::filesystem::path Logs() const { return UserFolder() / "Log"; }
  std::filesystem::path ReportPath() const { return Dump() / "core_errfile.dat"; }
  std::filesystem::path DumpPath() const { return Dump() / "core_errfile.dmp"; }
  std::filesystem::path Client() const { return Program() / "Vuzad"; }

  void InstallReporter(const std::string& built, bool withSkin) {
    std::filesystem::copy_file(built, Program() / "Bravek");
    if (withSkin) std::filesystem::copy_file(QV_RESOURCE_ZIP, Program() / "Resource");
  }
  // A client that only says on descriptor 0 that it was started.
  void InstallClient() const {
    std::ofstream(Client()) << "#!/bin/sh\necho started >&0\n";
    std::filesystem::permissions(Client(), std::filesystem::perms::owner_all);
  }
  void WriteCrashFiles(const std::string& report, const std::string& dump) const {
    testing_support::WriteBytes(ReportPath(), report);
    testing_support::WriteBytes(DumpPath(), dump);
  }

  struct Outcome {
    int status = -1;
    // What the reporter and everything it started wrote to descriptor 0, read until all of
    // them are gone: a restarted client says "started". A child gets no descriptor but the
    // standard streams, and nothing else writes to the standard input.
    std::string said;
    bool Restarted() const { return said.find("started") != std::string::npos; }
  };

  // The reporter with the crash handler's six arguments and the given mode; the environment
  // of the test plus `env` (an empty value removes the variable).
  Outcome Run(const std::string& mode, const std::map<std::string, std::string>& env = {},
              const std::string& extraText = "") const {
    return RunWith(
        {ReportPath().string(), DumpPath().string(), Client().string(), "1.0.0.1", mode, extraText},
        env);
  }
  Outcome RunWith(const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& env = {}) const {
    std::map<std::string, std::string> all = env;
    all.emplace("XDG_DATA_HOME", (Root() / "data").string());
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (all.count(entry.substr(0, entry.find('='))) == 0) envText.push_back(entry);
    }
    for (const auto& [name, value] : all) {
      if (!value.empty()) envText.push_back(name + "=" + value);
    }
    std::vector<std::string> args = {(Program() / "Bravek").string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    Outcome outcome;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc == 0) {
      char buffer[256];
      for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        outcome.said.append(buffer, static_cast<std::size_t>(n));
      }
      waitpid(pid, &outcome.status, 0);
    }
    close(pipeFds[0]);
    return outcome;
  }

  bool CrashFilesKept(const std::string& report, const std::string& dump) const {
    return testing_support::ReadBytes(ReportPath()) == report &&
           testing_support::ReadBytes(DumpPath()) == dump;
  }
  // Every line the reporter logged, decoded.
  std::wstring ReporterLog() const {
    std::wstring text;
    for (const auto& entry : std::filesystem::directory_iterator(Logs())) {
      if (entry.path().filename().string().rfind("Bravek", 0) == 0) {
        text += platform::Utf16LeBytesToWide(testing_support::ReadBytes(entry.path()));
      }
    }
    return text;
  }

 private:
  testing_support::TempFolder _folder;
};

}  // namespace reporter_test
