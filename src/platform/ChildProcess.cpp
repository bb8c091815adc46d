#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {
namespace {

class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&_attr);
    // A parent that ignores SIGPIPE or blocks signals would pass that on; the child starts
    // with the defaults.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&_attr, &all);
    posix_spawnattr_setsigmask(&_attr, &none);
    posix_spawnattr_setflags(&_attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&_attr); }
  posix_spawnattr_t* get() { return &_attr; }

 private:
  posix_spawnattr_t _attr;
};

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&_actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&_actions); }
  posix_spawn_file_actions_t* get() { return &_actions; }

 private:
  posix_spawn_file_actions_t _actions;
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (_pid > 0 && !_exited) {
    Kill();
    Reap(true);
  }
  CloseAll();
}

void ChildProcess::CloseAll() {
  CloseFd(_outputRead);
  CloseFd(_inputWrite);
  CloseFd(_pidFd);
}

int ChildProcess::Start(const ChildProcessOptions& options) {
  if (_pid > 0) return EBUSY;
  int output[2] = {-1, -1};
  int input[2] = {-1, -1};
  int devNull = -1;
  auto cleanup = [&] {
    CloseFd(output[0]);
    CloseFd(output[1]);
    CloseFd(input[0]);
    CloseFd(input[1]);
    CloseFd(devNull);
  };
  if (options.captureOutput && ::pipe2(output, O_CLOEXEC) != 0) {
    const int error = errno;
    cleanup();
    return error;
  }
  if (options.inputPipe) {
    if (::pipe2(input, O_CLOEXEC) != 0) {
      const int error = errno;
      cleanup();
      return error;
    }
  } else {
    // A child reading the terminal would take the user's keys, or stop on SIGTTIN when the
    // program runs in the background.
    devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
      const int error = errno;
      cleanup();
      return error;
    }
  }

  FileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), options.inputPipe ? input[0] : devNull, 0);
  const int outputTarget = options.captureOutput ? output[1] : devNull >= 0 ? devNull : -1;
  if (outputTarget >= 0) {
    posix_spawn_file_actions_adddup2(actions.get(), outputTarget, 1);
    posix_spawn_file_actions_adddup2(actions.get(), outputTarget, 2);
  }
  // Descriptors other code opened without close-on-exec must not reach the child either.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
  if (!options.workingFolder.empty()) {
    // Only the child changes folder: the process-wide folder is shared by every worker.
    posix_spawn_file_actions_addchdir_np(actions.get(), options.workingFolder.c_str());
  }

  std::vector<std::string> argvText;
  argvText.reserve(options.args.size() + 1);
  argvText.push_back(options.program);
  argvText.insert(argvText.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, options.program.c_str(), actions.get(), attributes.get(),
                                  argv.data(), environ);
  if (error != 0) {
    cleanup();
    return error;
  }
  _pid = pid;
  _exited = false;
  _exitCode = -1;
  _termSignal = 0;
  _outputRead = output[0];
  output[0] = -1;
  _inputWrite = input[1];
  input[1] = -1;
  cleanup();
  _pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return 0;
}

ChildProcess::ReadResult ChildProcess::Read(char* buffer, std::size_t size, std::size_t& count,
                                            std::chrono::milliseconds timeout) {
  count = 0;
  if (_outputRead < 0) return kEndOfOutput;
  pollfd entry{_outputRead, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return kError;
  if (ready == 0) return kTimedOut;
  ssize_t n = 0;
  do {
    n = ::read(_outputRead, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return kError;
  if (n == 0) {
    CloseFd(_outputRead);
    return kEndOfOutput;
  }
  count = static_cast<std::size_t>(n);
  return kData;
}

bool ChildProcess::WriteInput(std::string_view bytes) {
  while (!bytes.empty() && _inputWrite >= 0) {
    // MSG_NOSIGNAL does not apply to pipes; a child that closed its input must not kill us.
    sigset_t pipeOnly;
    sigset_t old;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
    const ssize_t n = ::write(_inputWrite, bytes.data(), bytes.size());
    const int error = errno;
    if (n < 0 && error == EPIPE) {
      timespec zero{0, 0};
      sigtimedwait(&pipeOnly, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (n < 0) {
      if (error == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return bytes.empty();
}

void ChildProcess::CloseInput() { CloseFd(_inputWrite); }

void ChildProcess::Kill() {
  if (_pid > 0 && !_exited) ::kill(_pid, SIGKILL);
}

bool ChildProcess::Reap(bool block) {
  if (_exited) return true;
  if (_pid <= 0) return false;
  int status = 0;
  pid_t got = 0;
  do {
    got = ::waitpid(_pid, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != _pid) return false;
  _exited = true;
  if (WIFEXITED(status)) {
    _exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    _termSignal = WTERMSIG(status);
  }
  CloseFd(_pidFd);
  return true;
}

bool ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (_exited) return true;
  if (_pid <= 0) return false;
  if (Reap(false)) return true;
  if (_pidFd >= 0) {
    pollfd entry{_pidFd, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && Reap(true);
  }
  // Kernels without pidfd: look again at short intervals until the time is up.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (Reap(false)) return true;
  }
  return false;
}

}  // namespace platform
