#include "platform/ExitGuard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

struct ExitCase {
  const char* name;
  bool armed;
  bool threadLocalObject;  // one made after the arming
  bool armedAgain;         // after that object
  bool disarmed;
  bool exitOnAnotherThread;
  int wantedCode;
  const char* wantedNotes;
};

// Forks a process that makes a static object after the guard's arming, then calls exit(1) the
// way the case says; the exit code and what the process noted.
std::pair<int, std::string> RunExitCase(const ExitCase& c) {
  int notes[2];
  if (::pipe(notes) != 0) return {-1, "no pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(notes[0]);
    const int fd = notes[1];
    const auto stop = [fd] {
      (void)!::write(fd, "guard ran;", 10);
      return 7;
    };
    if (c.armed) platform::ArmExitGuard(stop);
    if (c.threadLocalObject) MakeThreadLocalObject(fd);
    if (c.armedAgain) platform::ArmExitGuard(stop);
    if (c.disarmed) platform::DisarmExitGuard();
    static NotesItsEnd owner{fd, "static gone;"};
    if (c.exitOnAnotherThread) {
      std::thread([] { std::exit(1); }).join();
    }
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

TEST(ExitGuard, ExitOnTheGuardedThreadRunsTheStopBeforeAnyStaticObjectGoes) {
  const ExitCase cases[] = {
      {"armed: the stop runs, its code is the exit code, no static object is destroyed", true,
       false, false, false, false, 7, "guard ran;"},
      {"never armed: exit as usual", false, false, false, false, false, 1, "static gone;"},
      {"disarmed, as main does before it returns: exit as usual", true, false, false, true, false,
       1, "static gone;"},
      {"exit on another thread is not caught", true, false, false, false, true, 1, "static gone;"},
      {"a thread_local object made after the arming is gone before the stop", true, true, false,
       false, false, 7, "thread_local gone;guard ran;"},
      {"armed again after it: the stop still finds it", true, true, true, false, false, 7,
       "guard ran;"},
  };
  for (const ExitCase& c : cases) {
    const auto [code, notes] = RunExitCase(c);
    EXPECT_EQ(code, c.wantedCode) << c.name;
    EXPECT_EQ(notes, c.wantedNotes) << c.name;
  }
}

}  // namespace
