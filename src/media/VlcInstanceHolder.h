#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/OnceWork.h"

struct libvlc_instance_t;

// The one libvlc instance of the process. It is made on a thread of its own once the main
// window stands, as loading libvlc's plug-ins takes a while and would hold the dynamic loader
// while the window is being built; a player that comes first waits for it.
class VlcInstanceHolder {
 public:
  static VlcInstanceHolder& Instance();

  VlcInstanceHolder() = default;
  ~VlcInstanceHolder();
  VlcInstanceHolder(const VlcInstanceHolder&) = delete;
  VlcInstanceHolder& operator=(const VlcInstanceHolder&) = delete;

  // Starts the creation thread; false (nothing started) when one was started before.
  bool StartInitThread();
  // Null until the creation has finished (or when it failed).
  libvlc_instance_t* Get() const { return _instance.load(); }
  // The instance for a player: made here when nobody began it, else waited for at most
  // `bound`; null when it failed or did not come in time (logged).
  libvlc_instance_t* WaitForInstance(std::chrono::milliseconds bound);

  // Read by the creation; set them before it starts.
  std::wstring _pluginPath;
  // Arguments after the program's own: tests and benchmarks name silent outputs here.
  std::vector<std::string> _extraArgs;

 private:
  friend int InitVlcInstance(VlcInstanceHolder* holder);

  std::atomic<libvlc_instance_t*> _instance{nullptr};
  // Set when the process ends before the creation did: the thread then leaves everything be.
  std::atomic<bool> _abandoned{false};
  COnceWork _creation{[this] { InitVlcInstance(this); }};
};

// Creates the holder's instance once; 0. Runs on the creation thread, or directly when that
// thread cannot be started.
int InitVlcInstance(VlcInstanceHolder* holder);
