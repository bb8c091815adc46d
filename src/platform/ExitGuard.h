#pragma once

#include <functional>

namespace platform {

// A library that gives up calls exit() (Qt's X11 connection does when the display goes away):
// every static object is then destroyed while the program's threads, windows and children still
// use them, and nothing of its own way out runs. Armed on a thread, the guard catches exit()
// called on that thread (by anyone) before the first static object goes: a thread's
// thread_local objects are destroyed before any static one, newest first. It runs `onExit`
// there and ends the process with _exit and the code `onExit` returns, so no static destructor
// runs at all. Arming again replaces `onExit` and moves the guard ahead of the thread_local
// objects made since: arm early to catch exit() at any time, and again once the thread's own
// objects stand, so that `onExit` still finds them. Returning from main calls exit() too:
// disarm before that. exit() called on another thread is not caught.
void ArmExitGuard(std::function<int()> onExit);
void DisarmExitGuard();

}  // namespace platform
