#pragma once

#include <functional>

namespace platform {

// A library that gives up calls exit() (Qt's X11 connection does when the display goes away):
// every static object would then be destroyed while the program's threads, windows and children
// still use them, and nothing of the program's own way out would run. While an ExitGuard stands,
// exit() called on the thread that made it (by the program or by any library) runs `onExit` at
// once, inside that call, before anything is destroyed: no thread_local object and no static
// one has gone, whenever it was made. The process then ends with _exit and the code `onExit`
// returns. exit() called inside `onExit`, once the guard is gone, or in a process forked from
// the guarded one ends that process as usual: the stop belongs to the process that set it.
//
// exit() on another thread would destroy the statics under the guarded thread's feet. With
// `toGuardedThread` given, that call asks it to have exit() called on the guarded thread
// (posting to its event loop, say) and the calling thread waits there for the process to end:
// the stop runs once, on the guarded thread. Without it, such a call ends the process as usual.
// `toGuardedThread` is called on the exiting thread and must not wait for the guarded one.
//
// One guard at a time, owned by the scope that runs the program (main); the program's own return
// from main comes after it is gone. A second guard while one stands is refused: it guards
// nothing (Stands() says so) and the first stays in force.
//
// Libraries reach exit() through the dynamic symbol table: a program that relies on the guard
// links the target that holds it (qv_process_hooks), which exports the symbol.
class ExitGuard {
 public:
  explicit ExitGuard(std::function<int()> onExit, std::function<void()> toGuardedThread = {});
  ~ExitGuard();
  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;

  // False for a guard refused because another one stood, and for one given no `onExit`.
  bool Stands() const { return _state != nullptr; }

  struct State;

 private:
  State* _state = nullptr;
};

}  // namespace platform
