#pragma once

#include <thread>

// Fontconfig reads its configuration (some sixty files) and the caches of every font folder
// once per process, for the first text measured, which Qt asks for on the window's thread while
// the main window is being built. The configuration is the whole process's: read on a thread of
// its own while the application object connects to the display, it is there when Qt asks.
class FontConfigPreload {
 public:
  FontConfigPreload();
  // Waits for the read: two first uses at once would each read the whole configuration.
  ~FontConfigPreload();
  void Wait();
  FontConfigPreload(const FontConfigPreload&) = delete;
  FontConfigPreload& operator=(const FontConfigPreload&) = delete;

 private:
  std::thread _thread;
};
