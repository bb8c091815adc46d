#include <gst/gst.h>

#include <new>
#include <string>

#include "mediafile/GstRuntime.h"
#include "mediafile/IJdMedia.h"
#include "mediafile/JdMediaFile.h"

namespace {

GST_DEBUG_CATEGORY_STATIC(qvmedia_debug);

// The plug-in folder the program passed; kept for diagnosis only.
std::string g_pluginFolder;

}  // namespace

// The plug-in folder is a download. Loading a module from it would run its code unchecked (a
// library's constructors run on load), so nothing there is loaded: GStreamer's installed
// plug-ins do all decoding. The folder is kept and logged so a maintainer sees what was passed.
extern "C" int jd_media_global_init(const wchar_t* folder) {
  if (!qvmedia::EnsureGstreamer()) return 0;
  if (!qvmedia_debug) GST_DEBUG_CATEGORY_INIT(qvmedia_debug, "qvmedia", 0, "QvMedia library");
  g_pluginFolder = qvmedia::PathToUtf8(folder);
  GST_CAT_INFO(qvmedia_debug, "plug-in folder \"%s\" kept; no module is loaded from it",
               g_pluginFolder.c_str());
  return 0;
}

extern "C" IJdMedia* jd_open_media_file(const wchar_t* path) {
  if (!path) return nullptr;
  try {
    const std::string utf8 = qvmedia::PathToUtf8(path);
    if (utf8.empty() || !g_file_test(utf8.c_str(), G_FILE_TEST_EXISTS)) return nullptr;
    auto* media = new CJdMediaFile();
    media->Open(path);
    return media;
  } catch (...) {
    return nullptr;
  }
}
