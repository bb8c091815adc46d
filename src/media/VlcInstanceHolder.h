#pragma once

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

struct libvlc_instance_t;

// The one libvlc instance of the process. It is made on a thread of its own at start-up, as
// loading libvlc's plug-ins takes a while; players ask for it and fail while it is not there.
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

  // Read by the creation; set them before it starts.
  std::wstring _pluginPath;
  // Arguments after the program's own: tests and benchmarks name silent outputs here.
  std::vector<std::string> _extraArgs;

 private:
  friend int InitVlcInstance(VlcInstanceHolder* holder);

  std::atomic<libvlc_instance_t*> _instance{nullptr};
  // Set when the process ends before the creation did: the thread then leaves everything be.
  std::atomic<bool> _abandoned{false};
  std::thread _thread;
  std::future<void> _done;
};

// Creates the holder's instance once; 0. Runs on the creation thread, or directly when that
// thread cannot be started.
int InitVlcInstance(VlcInstanceHolder* holder);
