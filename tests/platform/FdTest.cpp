#include "platform/Fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/TempFolder.h"

namespace {

using platform::Fd;
using platform::WriteAll;
using platform::WriteAllResult;

// The signal's handler while the test runs; without SA_RESTART a signal interrupts the call it
// lands in.
class SignalAction {
 public:
  SignalAction(int signal, void (*handler)(int)) : _signal(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &_before);
  }
  ~SignalAction() { sigaction(_signal, &_before, nullptr); }
  SignalAction(const SignalAction&) = delete;
  SignalAction& operator=(const SignalAction&) = delete;

 private:
  int _signal;
  struct sigaction _before {};
};

// What a descriptor takes: `room` bytes before a write fails (all of them for a file).
struct Target {
  explicit Target(Fd f = Fd(), std::size_t r = SIZE_MAX, Fd pipeReadEnd = Fd())
      : fd(std::move(f)), room(r), readEnd(std::move(pipeReadEnd)) {}
  Fd fd;
  std::size_t room;
  Fd readEnd;  // a pipe's, kept open while the test writes
};

// Each kind of descriptor's outcome: the bytes that went out before the failure and its cause,
// with errno as it was before the call.
TEST(WriteAll, TellsWhatWentOutAndWhyTheRestDidNot) {
  const SignalAction noPipeSignal(SIGPIPE, SIG_IGN);
  testing_support::TempFolder folder;
  const struct {
    const char* what;
    std::function<Target()> open;
    std::size_t size;
    int error;
  } cases[] = {
      {"a file",
       [&] { return Target(Fd(::open(folder.Utf8("f").c_str(), O_WRONLY | O_CREAT, 0600))); },
       300000, 0},
      {"nothing, to no descriptor", [] { return Target(Fd(), 0); }, 0, 0},
      {"no descriptor, or a closed one", [] { return Target(Fd(), 0); }, 10, EBADF},
      {"a pipe whose reader is gone",
       [] {
         int ends[2] = {-1, -1};
         if (::pipe2(ends, O_CLOEXEC) != 0) return Target();
         ::close(ends[0]);
         return Target(Fd(ends[1]), 0);
       },
       10, EPIPE},
      {"a full disk", [] { return Target(Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC)), 0); }, 10,
       ENOSPC},
      // The first write goes out short, the next one finds no room.
      {"a pipe nobody reads, that does not wait",
       [] {
         int ends[2] = {-1, -1};
         if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Target();
         ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
         const int room = ::fcntl(ends[1], F_GETPIPE_SZ);
         return Target(Fd(ends[1]), static_cast<std::size_t>(room), Fd(ends[0]));
       },
       1 << 20, EAGAIN},
  };
  const std::string bytes(1 << 20, 'x');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Target target = c.open();
    ASSERT_TRUE(target.fd.Valid() || c.error == EBADF || c.size == 0);
    errno = EDOM;
    const WriteAllResult result = WriteAll(target.fd.Get(), bytes.data(), c.size);
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(result.complete, c.error == 0);
    EXPECT_EQ(result.written, std::min(c.size, target.room));
    EXPECT_EQ(result.error, c.error);
    if (target.room == SIZE_MAX) {
      EXPECT_EQ(::lseek(target.fd.Get(), 0, SEEK_END), static_cast<off_t>(c.size));
    }
  }
}

std::atomic<int> g_signals{0};
void CountSignal(int) { g_signals.fetch_add(1); }

// A reader that takes a little at a time while signals keep landing in the writer: its writes
// come back short or interrupted, and every byte still arrives once and in order.
TEST(WriteAll, GoesOnAfterShortAndInterruptedWrites) {
  const SignalAction interrupt(SIGUSR1, CountSignal);
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const Fd readEnd(ends[0]);
  Fd writeEnd(ends[1]);
  ::fcntl(writeEnd.Get(), F_SETPIPE_SZ, 4096);
  std::string bytes(256 * 1024, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);

  g_signals = 0;
  WriteAllResult result;
  std::thread writer([&] {
    result = WriteAll(writeEnd.Get(), bytes.data(), bytes.size());
    writeEnd.Reset();
  });
  std::string got;
  char chunk[1000];
  for (ssize_t n; (n = ::read(readEnd.Get(), chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      ASSERT_EQ(errno, EINTR);
      continue;
    }
    got.append(chunk, static_cast<std::size_t>(n));
    // The writer is waiting for room in the pipe until the last bytes are in it.
    if (got.size() + 4096 < bytes.size()) pthread_kill(writer.native_handle(), SIGUSR1);
  }
  writer.join();
  EXPECT_GT(g_signals.load(), 0);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.written, bytes.size());
  EXPECT_TRUE(got == bytes) << got.size() << " bytes of " << bytes.size();
}

}  // namespace
