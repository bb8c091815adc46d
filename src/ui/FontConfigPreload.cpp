#include "ui/FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

FontConfigPreload::FontConfigPreload() {
  // Two first calls at once each read the configuration and one copy is dropped, so a window
  // that measures text before this ends pays no more than without it.
  _thread = std::thread([] { FcInit(); });
}

FontConfigPreload::~FontConfigPreload() {
  if (_thread.joinable()) _thread.join();
}
