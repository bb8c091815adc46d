// The local service program: the maker's service and the outside services on one loopback
// port for the desktop client, which points its settings at it.
//
//   QvServiceStandin --config-dir DIR [--port N] [--time-limit SECONDS]
//
// --time-limit bounds the engines' work on one request (25 s by default, a margin below the
// client's own wait: net/LocalServiceBound.h); a request that needs longer gets the service's
// failure. 0: no bound (the engines' tests on a busy machine, which ask the service without the
// client's wait).
// Writes DIR/QvAudioUrl.ini, prints "READY <port>" and serves until SIGTERM or SIGINT, or
// until its standard input (a pipe or a terminal) is closed. Exit code 2 when the port is taken,
// 1 for any other failure to start.
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "service/LocalEngines.h"
#include "service/LocalServiceHost.h"

namespace {

int Usage(const char* message) {
  std::fprintf(stderr,
               "QvServiceStandin: %s\nusage: QvServiceStandin --config-dir DIR [--port N] "
               "[--time-limit SECONDS]\n",
               message);
  return 1;
}

// Only a pipe, a socket or a terminal can be closed by the parent: a program started in the
// background with /dev/null as input would otherwise end at once.
bool InputCanClose() {
  struct stat info {};
  if (fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || isatty(STDIN_FILENO);
}

// Blocks until a stop signal arrives or the input closes.
void WaitForStop(int signalFd) {
  const bool watchInput = InputCanClose();
  for (;;) {
    pollfd fds[2] = {{signalFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const int n = poll(fds, watchInput ? 2 : 1, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[0].revents & POLLIN)) return;
    if (watchInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The OCR engine's worker threads spin while they wait: on a busy machine one thread reads an
  // image many times sooner than a team. The threading library reads its settings when it is
  // loaded, before main, so the program starts itself again with them.
  if (!std::getenv("OMP_THREAD_LIMIT")) {
    setenv("OMP_THREAD_LIMIT", "1", 1);
    setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    execv("/proc/self/exe", argv);
  }
  std::string configDir;
  long port = 0;
  long timeLimit = standin::LocalEngines::kRequestSeconds;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--config-dir" && i + 1 < argc) {
      configDir = argv[++i];
    } else if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      errno = 0;
      port = std::strtol(argv[++i], &end, 10);
      if (errno != 0 || *end != '\0' || port < 0 || port > 65535) return Usage("bad port");
    } else if (arg == "--time-limit" && i + 1 < argc) {
      char* end = nullptr;
      const char* text = argv[++i];
      timeLimit = std::strtol(text, &end, 10);
      if (end == text || *end != '\0' || timeLimit < 0 || timeLimit > 3600)
        return Usage("bad time limit");
    } else {
      return Usage(("unknown argument " + arg).c_str());
    }
  }
  if (configDir.empty()) return Usage("--config-dir is required");

  // Speech buffers of several megabytes come and go with every request: kept in the heap, they
  // are not mapped afresh (page by page) each time.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);

  // Every thread started from here on inherits the blocked signals, so only the descriptor
  // below sees them.
  // A shell starts background programs with SIGINT ignored, and an ignored signal never
  // reaches the descriptor.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  const int signalFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (signalFd < 0) return Usage("cannot watch signals");

  standin::LocalEngines engines(static_cast<int>(timeLimit));
  standin::LocalServiceHost host;
  standin::LocalServiceHost::Options options = engines.HostOptions(host);
  options.port = static_cast<std::uint16_t>(port);
  if (!host.Start(options)) {
    if (host.PortWasTaken()) {
      std::fprintf(stderr, "QvServiceStandin: port %ld is already in use\n", port);
      return 2;
    }
    std::fprintf(stderr, "QvServiceStandin: cannot listen on 127.0.0.1: %s\n",
                 std::strerror(errno));
    return 1;
  }
  std::string error;
  if (!host.WriteSettings(configDir, error)) {
    std::fprintf(stderr, "QvServiceStandin: %s\n", error.c_str());
    return 1;
  }
  for (const auto& note : engines.Notes()) {
    std::fprintf(stderr, "QvServiceStandin: %s\n", note.c_str());
  }
  std::printf("READY %u\n", static_cast<unsigned>(host.Port()));
  std::fflush(stdout);
  WaitForStop(signalFd);
  host.Stop();
  return 0;
}
