#pragma once

#include <string>

// What every part of the library needs from GStreamer before it can do anything.
namespace qvmedia {

// Initialises GStreamer once per process; false when it cannot start.
bool EnsureGstreamer();

// Paths reach GStreamer and the file system as UTF-8. The library links nothing of the
// program's own, so GLib does the transform; invalid code points give an empty text.
std::string PathToUtf8(const wchar_t* path);

}  // namespace qvmedia
