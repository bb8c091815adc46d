#pragma once

#include <functional>

namespace platform {

// A library that gives up calls exit() (Qt's X11 connection does when the display goes away):
// every static object would then be destroyed while the program's threads, windows and children
// still use them, and nothing of the program's own way out would run. While an ExitGuard stands
// on a thread, exit() called on that thread (by the program or by any library) runs `onExit`
// at once, inside that call, before anything is destroyed: no thread_local object and no static
// one has gone, whenever it was made. The process then ends with _exit and the code `onExit`
// returns. exit() called inside `onExit`, on another thread, or once the guard is gone ends the
// process as usual. One guard at a time, owned by the scope that runs the program (main); the
// program's own return from main comes after it is gone.
//
// Libraries reach exit() through the dynamic symbol table: a program that relies on the guard
// exports the symbol (the linker option --export-dynamic-symbol=exit).
class ExitGuard {
 public:
  explicit ExitGuard(std::function<int()> onExit);
  ~ExitGuard();
  ExitGuard(const ExitGuard&) = delete;
  ExitGuard& operator=(const ExitGuard&) = delete;
};

}  // namespace platform
