#pragma once

namespace platform {

// Whether the X display the process shows its windows on has gone away under it, asked from a
// signal handler: a library that still used the connection then faults inside its own code (the
// GL driver does while the application object is being made), and that fault is the display's
// end, not the program's.

// Notes, outside any signal handler, where the display named by `display` (a DISPLAY value,
// ":1", "host:10.0"; null or empty for none) is reached: the X socket's name ending in
// "/.X11-unix/X<n>", or TCP port 6000 + n.
void WatchDisplay(const char* display);
// Async-signal-safe: true when one of the process's connections to that display was ended by
// the server's side. False while every one stands, and when none was ever made.
bool DisplayHungUp();

}  // namespace platform
