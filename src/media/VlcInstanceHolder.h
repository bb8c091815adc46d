#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/OnceWork.h"

struct libvlc_instance_t;

// The one libvlc instance of the process. It is made on a thread of its own once a player is
// wanted (a page with one was built) and the main window stands: loading libvlc's plug-ins
// takes a while and would hold the dynamic loader while the window is being built, and a start
// that never previews a video would keep them for nothing. A player that comes first waits for
// it.
class VlcInstanceHolder {
 public:
  static VlcInstanceHolder& Instance();

  VlcInstanceHolder() = default;
  ~VlcInstanceHolder();
  VlcInstanceHolder(const VlcInstanceHolder&) = delete;
  VlcInstanceHolder& operator=(const VlcInstanceHolder&) = delete;

  // Starts the creation thread; false (nothing started) when one was started before.
  bool StartInitThread();
  // The two conditions of the creation thread, both on the UI thread: the program allows it
  // once its window stands, and `alongside` (what the first player wants ready with the
  // instance) then runs once with it; a player's control wants it when it is made. Whichever
  // comes second starts it.
  void AllowStart(std::function<void()> alongside);
  void Want();
  // Null until the creation has finished (or when it failed).
  libvlc_instance_t* Get() const { return _instance.load(); }
  // The instance for a player: made here when nobody began it, else waited for at most
  // `bound`; null when it failed or did not come in time (logged).
  libvlc_instance_t* WaitForInstance(std::chrono::milliseconds bound);

  // Read by the creation; set them before it starts.
  std::wstring _pluginPath;
  // Arguments after the program's own: tests and benchmarks name silent outputs here
  // ("--aout=NAME", which becomes OwnSoundOutput).
  std::vector<std::string> _extraArgs;

  // The output a player plays through where no sound server runs: libvlc's own, which reaches
  // the sound card directly. Read once the instance is made.
  const std::string& OwnSoundOutput() const { return _ownSoundOutput; }

 private:
  friend int InitVlcInstance(VlcInstanceHolder* holder);

  std::atomic<libvlc_instance_t*> _instance{nullptr};
  // Set when the process ends before the creation did: the thread then leaves everything be.
  std::atomic<bool> _abandoned{false};
  COnceWork _creation{[this] { InitVlcInstance(this); }};
  bool _allowed = false;
  bool _wanted = false;
  std::function<void()> _alongside;
  std::string _ownSoundOutput = "alsa";

  void StartWhenBothHold();
};

// Creates the holder's instance once; 0. Runs on the creation thread, or directly when that
// thread cannot be started.
int InitVlcInstance(VlcInstanceHolder* holder);
