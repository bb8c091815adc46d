#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How a child is started: an explicit program and an argv list, never a shell.
struct ChildProcessOptions {
  std::string program;            // UTF-8 path, started as given unless searchPath
  bool searchPath = false;        // a program name without '/' is looked up in PATH
  std::vector<std::string> args;  // argv[1...]
  std::string workingFolder;      // the child's current folder; empty keeps the parent's
  bool captureOutput = true;      // standard output and error into one pipe the parent reads
  bool inputPipe = false;         // standard input from a pipe the parent writes, else /dev/null
  // 0, 1 and 2 stay the parent's (captureOutput and inputPipe are then ignored).
  bool inheritStreams = false;
  // The child is killed when the thread that started it ends, the whole program's end
  // included, however it ends (SIGKILL, a crash): nothing it writes outlives the program.
  bool endWithParent = true;
  // A session of its own: no terminal, and the signals a terminal sends to the parent's group
  // do not reach it.
  bool newSession = false;
};

// One child process with its output pipe. Every descriptor the parent keeps is close-on-exec and
// the child gets only 0, 1 and 2, so several children started at once never hold each other's
// pipe ends open. The destructor kills and reaps a child that is still running. Start and
// reap a child on one thread, which outlives it.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // 0 when the child runs, else the errno of the step that failed (pipe, /dev/null, working
  // folder, exec).
  int Start(const ChildProcessOptions& options);

  enum ReadResult { kData, kEndOfOutput, kTimedOut, kError };
  // Waits at most timeout for output; kData fills count (> 0).
  ReadResult Read(char* buffer, std::size_t size, std::size_t& count,
                  std::chrono::milliseconds timeout);

  bool WriteInput(std::string_view bytes);
  void CloseInput();

  // SIGKILL; the child is reaped by the next wait.
  void Kill();
  // True when the child has ended (now or within the time).
  bool WaitForExit(std::chrono::milliseconds timeout);
  // Waits for the end, however long it takes.
  void WaitForExit();
  bool HasExited() const { return _exited; }
  // The exit code of a child that called exit; -1 when a signal ended it.
  int ExitCode() const { return _exitCode; }
  int TermSignal() const { return _termSignal; }
  pid_t Pid() const { return _pid; }

 private:
  bool Reap(bool block);
  void CloseAll();

  pid_t _pid = -1;
  int _outputRead = -1;
  int _inputWrite = -1;
  int _pidFd = -1;
  bool _exited = false;
  int _exitCode = -1;
  int _termSignal = 0;
};

// Starts a child that nothing in the program waits for: it outlives the thread and the program
// that started it, and reads and writes /dev/null unless it inherits the standard streams. A thread
// of its own reaps it and then tells `ended` its exit code (-1 when a signal ended it), however
// late that is. 0 when it runs, else the errno as Start gives it; `ended` is then never told.
int StartDetached(ChildProcessOptions options, std::function<void(int exitCode)> ended = {});

}  // namespace platform
