#pragma once

#include "support/TempFolder.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace testing_support {

// A stand-in for the FFmpeg program: a shell script in a folder of its own that records its
// arguments (NUL-separated), its working folder, its standard input and its open descriptors,
// replays recorded console output, then runs a tail of shell text and exits with a chosen code.
class FakeFFmpeg {
 public:
  struct Script {
    std::string output;  // bytes written to standard error, as FFmpeg writes its console
    std::string tail;    // shell text run after the output (sleep, kill -SEGV $$, ...)
    int exitCode = 0;
  };

  explicit FakeFFmpeg(const Script& script) {
    _folder.Write("output.bin", script.output);
    const std::string dir = _folder.str() + "/";
    std::string text = "#!/bin/sh\n";
    text += "printf '%s\\0' \"$@\" > '" + dir + "argv.bin'\n";
    text += "pwd > '" + dir + "cwd.txt'\n";
    text += "readlink /proc/$$/fd/0 > '" + dir + "stdin.txt'\n";
    text += "ls /proc/$$/fd > '" + dir + "fds.txt'\n";
    text += "cat '" + dir + "output.bin' >&2\n";
    text += script.tail + "\n";
    text += "exit " + std::to_string(script.exitCode) + "\n";
    _folder.Write("ffmpeg", text);
    ::chmod((dir + "ffmpeg").c_str(), 0755);
  }

  // The plug-in folder (ends with '/') and the program in it.
  std::wstring Folder() const { return _folder.Wide() + L"/"; }
  std::wstring Exe() const { return _folder.Wide("ffmpeg"); }

  std::vector<std::string> Argv() const {
    std::vector<std::string> args;
    const std::string bytes = ReadBytes(_folder.path() / "argv.bin");
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0') {
        args.push_back(bytes.substr(start, i - start));
        start = i + 1;
      }
    }
    return args;
  }
  bool Ran() const { return std::filesystem::exists(_folder.path() / "argv.bin"); }
  std::string Cwd() const { return Trimmed("cwd.txt"); }
  std::string Stdin() const { return Trimmed("stdin.txt"); }
  std::string Fds() const { return ReadBytes(_folder.path() / "fds.txt"); }

 private:
  std::string Trimmed(const char* name) const {
    std::string text = ReadBytes(_folder.path() / name);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  TempFolder _folder;
};

}  // namespace testing_support
