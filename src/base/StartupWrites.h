#pragma once

#include <functional>

// Files the start-up writes that nothing in this run reads back from the disk (a new user's
// settings file, the device's id): each write waits for the disk to sync, which on a busy disk
// takes longer than drawing the main window. The program holds them from its start until the
// window has drawn itself, or until its run ends before that, however it ends; without a hold
// (tests, the helper programs) they are written at once. All calls belong to the UI thread.
void HoldStartupWrites();
// Writes what is held, in order, and ends the hold: later writes go at once.
void FlushStartupWrites();
void RunStartupWrite(std::function<void()> write);
