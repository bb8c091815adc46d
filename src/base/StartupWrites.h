#pragma once

#include <functional>

// Files the start-up writes that nothing in this run reads back from the disk (a new user's
// settings file, the device's id): each write waits for the disk to sync, which on a busy disk
// takes longer than drawing the main window. The program hands them to a runner that holds
// them until the window has drawn itself; without a runner (tests, the helper programs) they
// are written at once. Both calls belong to the UI thread.
using StartupWriteRunner = std::function<void(std::function<void()> write)>;
void SetStartupWriteRunner(StartupWriteRunner runner);
void RunStartupWrite(std::function<void()> write);
