#pragma once

namespace platform {

// Whether the X display the process shows its windows on has gone away under it, asked from a
// signal handler as well: a library that still used the connection then faults inside its own
// code (the GL driver does while the application object is being made), and that fault is the
// display's end, not the program's.

// Notes, outside any signal handler, the display named by `display` (a DISPLAY value, ":1",
// "host:10.0"; null or empty for none), before the window library connects to it. Until that
// connection is handed over below, a connection counts as the display's when it reaches the
// socket whose name ends in "/.X11-unix/X<n>", or, for a display on a named host, TCP port
// 6000 + n: a ":n" display is a local socket, and a TCP connection of the program's own to
// port 6000 + n (a service's, a proxy's) is none of the display's business.
void WatchDisplay(const char* display);
// The window library's own connection to the display (the descriptor the X library holds),
// once it stands: from then on only that one counts. Negative: none (not on X).
void WatchDisplayConnection(int fd);
// Async-signal-safe: true when the display's connection was ended by the server's side. False
// while it stands, and when none was ever made or watched.
bool DisplayGone();

}  // namespace platform
