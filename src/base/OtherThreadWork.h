#pragma once

// Marks the UI thread running what another thread handed it (a task's result, a player's
// note), for as long as it lives. A window shown then was asked for by no key or click: the
// keys typed meanwhile stay where the user types them. Nests (a result that runs a modal loop
// in which another arrives).
class OtherThreadWork {
 public:
  OtherThreadWork() { ++Depth(); }
  ~OtherThreadWork() { --Depth(); }
  OtherThreadWork(const OtherThreadWork&) = delete;
  OtherThreadWork& operator=(const OtherThreadWork&) = delete;

  // How many such hand-overs the calling thread is inside.
  static int Running() { return Depth(); }

 private:
  static int& Depth() {
    thread_local int depth = 0;
    return depth;
  }
};
