#include "platform/ExitGuard.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

// An object that notes on the pipe when it is destroyed, as every owner of the program's live
// objects would be by exit().
struct NotesItsEnd {
  int fd;
  const char* note;
  ~NotesItsEnd() { (void)!::write(fd, note, std::strlen(note)); }
};

void MakeThreadLocalObject(int fd) {
  thread_local NotesItsEnd object{fd, "thread_local gone;"};
  (void)object;
}

enum class Caller {
  kProgram,
  kLibrary,
  kAnotherThread,
  // As the window thread's event loop does once asked: exit() on the guarded thread then.
  kAnotherThreadHandedOver,
  kTheStop,
  // A child forked on the guarded thread (a library starting a program) that calls exit().
  kForkedChild,
};

struct ExitCase {
  const char* name;
  bool guarded;
  bool threadLocalObject;  // one made while the guard stands
  bool guardGone;          // as at the end of main's scope
  bool secondGuard;        // one more, with a stop of its own, while the first stands
  Caller caller;
  int wantedCode;
  const char* wantedNotes;
};

// exit(1) as a library calls it: through the dynamic symbol table.
void ExitAsALibraryDoes() {
  using ExitFunction = void (*)(int);
  const auto found = reinterpret_cast<ExitFunction>(::dlsym(RTLD_DEFAULT, "exit"));
  if (found != nullptr) found(1);
}

// The exit code of a child forked here that calls exit(1); its notes go to the same pipe.
int ExitInForkedChild() {
  const pid_t child = ::fork();
  if (child == 0) std::exit(1);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Forks a process that makes a static object while the guard stands, then calls exit(1) the
// way the case says; the exit code and what the process noted.
std::pair<int, std::string> RunExitCase(const ExitCase& c) {
  int notes[2];
  int handOver[2];
  if (::pipe(notes) != 0 || ::pipe(handOver) != 0) return {-1, "no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(notes[0]);
    const int fd = notes[1];
    const bool exitInside = c.caller == Caller::kTheStop;
    const auto stop = [fd, exitInside] {
      (void)!::write(fd, "guard ran;", 10);
      if (exitInside) std::exit(5);
      return 7;
    };
    const int asked = handOver[1];
    const auto toGuardedThread = [asked] { (void)!::write(asked, "x", 1); };
    std::optional<platform::ExitGuard> guard;
    if (c.guarded && c.caller == Caller::kAnotherThreadHandedOver) {
      guard.emplace(stop, toGuardedThread);
    } else if (c.guarded) {
      guard.emplace(stop);
    }
    std::optional<platform::ExitGuard> second;
    if (c.secondGuard) {
      second.emplace([fd] {
        (void)!::write(fd, "second guard ran;", 17);
        return 9;
      });
      if (second->Stands()) (void)!::write(fd, "second guard stands;", 20);
    }
    if (c.threadLocalObject) MakeThreadLocalObject(fd);
    if (c.guardGone) guard.reset();
    static NotesItsEnd owner{fd, "static gone;"};
    if (c.caller == Caller::kAnotherThread) std::thread([] { std::exit(1); }).join();
    if (c.caller == Caller::kAnotherThreadHandedOver) {
      // The worker waits inside exit() for the end of the process; it must not be joined.
      std::thread([] { std::exit(1); }).detach();
      char byte = 0;
      if (::read(handOver[0], &byte, 1) != 1) ::_exit(99);
    }
    if (c.caller == Caller::kLibrary) ExitAsALibraryDoes();
    if (c.caller == Caller::kForkedChild) ::_exit(ExitInForkedChild());
    std::exit(1);
  }
  ::close(notes[1]);
  ::close(handOver[0]);
  ::close(handOver[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = ::read(notes[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(notes[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), text};
}

TEST(ExitGuard, ExitOnTheGuardedThreadRunsTheStopBeforeAnythingIsDestroyed) {
  const ExitCase cases[] = {
      {"guarded: the stop runs, its code is the exit code, no static object is destroyed", true,
       false, false, false, Caller::kProgram, 7, "guard ran;"},
      {"never guarded: exit as usual", false, false, false, false, Caller::kProgram, 1,
       "static gone;"},
      {"the guard gone, as main's scope ends before it returns: exit as usual", true, false, true,
       false, Caller::kProgram, 1, "static gone;"},
      {"exit on another thread with no way to the guarded one: exit as usual", true, false, false,
       false, Caller::kAnotherThread, 1, "static gone;"},
      {"exit on another thread: the stop runs once, on the guarded thread, when it is asked to",
       true, false, false, false, Caller::kAnotherThreadHandedOver, 7, "guard ran;"},
      {"a thread_local object made while the guard stands is still there for the stop", true, true,
       false, false, Caller::kProgram, 7, "guard ran;"},
      {"a library's exit() is caught as well", true, true, false, false, Caller::kLibrary, 7,
       "guard ran;"},
      {"exit() inside the stop ends the process as usual", true, false, false, false,
       Caller::kTheStop, 5, "guard ran;static gone;"},
      {"a forked child's exit() runs no stop: it ends the child as usual", true, false, false,
       false, Caller::kForkedChild, 1, "static gone;"},
      {"a second guard is refused: the first one's stop runs", true, false, false, true,
       Caller::kProgram, 7, "guard ran;"},
  };
  for (const ExitCase& c : cases) {
    const auto [code, notes] = RunExitCase(c);
    EXPECT_EQ(code, c.wantedCode) << c.name;
    EXPECT_EQ(notes, c.wantedNotes) << c.name;
  }
}

}  // namespace
