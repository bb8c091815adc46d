#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

extern char** environ;

namespace platform {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What the child needs after fork, made before it: between fork and exec only
// async-signal-safe calls may run, since another thread may have held a lock at the fork.
struct ExecPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  const char* workingFolder = nullptr;  // null keeps the parent's
  int input = -1;                       // becomes 0
  int output = -1;                      // becomes 1 and 2; -1 leaves them
  int report = -1;                      // close-on-exec; gets the errno of a failed step
  pid_t parent = 0;
  bool endWithParent = true;
  bool newSession = false;
  int highestFd = 1024;
};

// Descriptors other code opened without close-on-exec must not reach the program.
void MarkAllCloseOnExec(const ExecPlan& plan) {
  if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd <= plan.highestFd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

[[noreturn]] void FailInChild(const ExecPlan& plan) {
  const int error = errno;
  ssize_t ignored = ::write(plan.report, &error, sizeof(error));
  (void)ignored;
  ::_exit(127);
}

// dup2 onto itself would keep close-on-exec set, and exec would then close the descriptor.
bool MoveTo(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

[[noreturn]] void RunChild(const ExecPlan& plan) {
  if (plan.endWithParent) {
    // A client that is killed or crashes cannot stop its children itself; the kernel does it
    // for it. A parent already gone when the request was made would never send the signal:
    // the child then ends here.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) FailInChild(plan);
    if (::getppid() != plan.parent) ::_exit(127);
  }
  if (plan.newSession && ::setsid() < 0) FailInChild(plan);
  // A parent that ignores SIGPIPE or blocks signals would pass that on; the child starts with
  // the defaults. The mask still blocks everything, so none of the parent's handlers runs here.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &standard, nullptr);
  if (plan.input >= 0 && !MoveTo(plan.input, 0)) FailInChild(plan);
  if (plan.output >= 0 && (!MoveTo(plan.output, 1) || !MoveTo(plan.output, 2))) {
    FailInChild(plan);
  }
  MarkAllCloseOnExec(plan);
  if (plan.workingFolder != nullptr && ::chdir(plan.workingFolder) != 0) FailInChild(plan);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.program, plan.argv, environ);
  FailInChild(plan);
}

int HighestFd() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65535;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536) - 1);
}

// The program as execvp would find it, looked up before the fork: the child may not allocate.
// Empty when PATH holds no executable file of that name.
std::string FindInPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/bin:/usr/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end == start ? "." : folders.substr(start, end - start);
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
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
  const std::string program = options.searchPath ? FindInPath(options.program) : options.program;
  if (program.empty()) return ENOENT;
  int output[2] = {-1, -1};
  int input[2] = {-1, -1};
  int report[2] = {-1, -1};
  int devNull = -1;
  auto cleanup = [&] {
    CloseFd(output[0]);
    CloseFd(output[1]);
    CloseFd(input[0]);
    CloseFd(input[1]);
    CloseFd(report[0]);
    CloseFd(report[1]);
    CloseFd(devNull);
  };
  auto failWith = [&](int error) {
    cleanup();
    return error;
  };
  const bool capture = options.captureOutput && !options.inheritStreams;
  const bool inputPipe = options.inputPipe && !options.inheritStreams;
  if (capture && ::pipe2(output, O_CLOEXEC) != 0) return failWith(errno);
  if (inputPipe) {
    if (::pipe2(input, O_CLOEXEC) != 0) return failWith(errno);
  } else if (!options.inheritStreams) {
    // A child reading the terminal would take the user's keys, or stop on SIGTTIN when the
    // program runs in the background.
    devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) return failWith(errno);
  }
  // The child writes the errno of a failed step here; exec closes it, so an empty read means
  // the program runs.
  if (::pipe2(report, O_CLOEXEC) != 0) return failWith(errno);

  std::vector<std::string> argvText;
  argvText.reserve(options.args.size() + 1);
  argvText.push_back(options.program);
  argvText.insert(argvText.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  ExecPlan plan;
  plan.program = program.c_str();
  plan.argv = argv.data();
  plan.workingFolder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
  plan.input = inputPipe ? input[0] : devNull;
  plan.output = capture ? output[1] : devNull;
  plan.report = report[1];
  plan.parent = ::getpid();
  plan.endWithParent = options.endWithParent;
  plan.newSession = options.newSession;
  plan.highestFd = HighestFd();

  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &old);
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(plan);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return failWith(forkError);

  CloseFd(report[1]);
  int childError = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &childError, sizeof(childError));
  } while (got < 0 && errno == EINTR);
  if (got > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return failWith(got == sizeof(childError) && childError != 0 ? childError : ECHILD);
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

void ChildProcess::WaitForExit() { Reap(true); }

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

int StartDetached(ChildProcessOptions options, std::function<void(int exitCode)> ended) {
  options.captureOutput = false;
  options.inputPipe = false;
  // The program it started may be what the user works in, long after the client has gone.
  options.endWithParent = false;
  auto child = std::make_unique<ChildProcess>();
  const int error = child->Start(options);
  if (error != 0) return error;
  std::thread([child = std::move(child), ended = std::move(ended)] {
    child->WaitForExit();
    if (ended) ended(child->ExitCode());
  }).detach();
  return 0;
}

}  // namespace platform
