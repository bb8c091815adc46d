#pragma once

#include <functional>

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal, a closed terminal)
// become one call on the UI thread, so the exit runs its normal steps instead of the process
// vanishing with half-written files. A second signal while the first is handled ends the
// process at once.
class SessionSignals {
 public:
  // Call on the UI thread once the application object exists.
  static bool Install(std::function<void()> onStop);
  static void Uninstall();
};
