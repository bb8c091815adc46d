/*
 * Runs FcInit on a separate thread, which Wait or the destructor joins once.
 */
#include "ui/FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

FontConfigPreload::FontConfigPreload() {
  _thread = std::thread([] { FcInit(); });
}

FontConfigPreload::~FontConfigPreload() { Wait(); }

void FontConfigPreload::Wait() {
  if (_thread.joinable()) _thread.join();
}
