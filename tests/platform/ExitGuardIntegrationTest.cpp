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

enum class Caller { kProgram, kLibrary, kAnotherThread, kTheStop };

struct ExitCase {
  const char* name;
  bool guarded;
  bool threadLocalObject;  // one made while the guard stands
  bool guardGone;          // as at the end of main's scope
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

// Forks a process that makes a static object while the guard stands, then calls exit(1) the
// way the case says; the exit code and what the process noted.
std::pair<int, std::string> RunExitCase(const ExitCase& c) {
  int notes[2];
  if (::pipe(notes) != 0) return {-1, "no pipe"};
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
    std::optional<platform::ExitGuard> guard;
    if (c.guarded) guard.emplace(stop);
    if (c.threadLocalObject) MakeThreadLocalObject(fd);
    if (c.guardGone) guard.reset();
    static NotesItsEnd owner{fd, "static gone;"};
    if (c.caller == Caller::kAnotherThread) std::thread([] { std::exit(1); }).join();
    if (c.caller == Caller::kLibrary) ExitAsALibraryDoes();
    std::exit(1);
  }
  ::close(notes[1]);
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
       false, false, Caller::kProgram, 7, "guard ran;"},
      {"never guarded: exit as usual", false, false, false, Caller::kProgram, 1, "static gone;"},
      {"the guard gone, as main's scope ends before it returns: exit as usual", true, false, true,
       Caller::kProgram, 1, "static gone;"},
      {"exit on another thread is not caught", true, false, false, Caller::kAnotherThread, 1,
       "static gone;"},
      {"a thread_local object made while the guard stands is still there for the stop", true, true,
       false, Caller::kProgram, 7, "guard ran;"},
      {"a library's exit() is caught as well", true, true, false, Caller::kLibrary, 7,
       "guard ran;"},
      {"exit() inside the stop ends the process as usual", true, false, false, Caller::kTheStop, 5,
       "guard ran;static gone;"},
  };
  for (const ExitCase& c : cases) {
    const auto [code, notes] = RunExitCase(c);
    EXPECT_EQ(code, c.wantedCode) << c.name;
    EXPECT_EQ(notes, c.wantedNotes) << c.name;
  }
}

}  // namespace
