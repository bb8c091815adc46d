/*
 * Moves the reaction to a stop signal out of the signal handler: the handler writes one byte to a
 * pipe, and a socket notifier on the read end runs the stored callback from the Qt event loop.
 */
#include "app/SessionSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};
std::unique_ptr<QSocketNotifier> g_notifier;
std::function<void()> g_onStop;

void OnSignal(int signo) {
  // fetch_add returns the count before this signal, so the first goes on to the pipe and a later
  // one exits with 128 + signo, 130 for SIGINT (2).
  if (g_received.fetch_add(1) > 0) ::_exit(128 + signo);
  const char byte = static_cast<char>(signo);
  [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

bool SessionSignals::Install(std::function<void()> onStop) {
  if (g_pipe[0] >= 0) return true;
  // Non-blocking, so that the draining loop below ends on an empty pipe instead of hanging the UI
  // thread.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  g_onStop = std::move(onStop);
  g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] {
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof(bytes)) > 0) {
    }
    if (g_onStop) g_onStop();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signo, &action, nullptr);
  return true;
}

void SessionSignals::Uninstall() {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) ::signal(signo, SIG_DFL);
  g_notifier.reset();
  g_onStop = nullptr;
}
