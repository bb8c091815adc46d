// A stand-in for libQvMedia.so with the two entry points, for tests of the binding alone.
#include <string>

#include "mediafile/IJdMedia.h"

namespace {
std::wstring g_lastInitFolder;
}

extern "C" {
__attribute__((visibility("default"))) int jd_media_global_init(const wchar_t* folder) {
  g_lastInitFolder = folder ? folder : L"";
  return 0;
}
__attribute__((visibility("default"))) IJdMedia* jd_open_media_file(const wchar_t*) {
  return nullptr;
}
__attribute__((visibility("default"))) const wchar_t* last_init_folder() {
  return g_lastInitFolder.c_str();
}
}
