#include <gst/gst.h>

#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "mediafile/GstRuntime.h"
#include "mediafile/IJdMedia.h"
#include "mediafile/JdMediaFile.h"

namespace {

// The filter folder of the plug-in folder: the modules in it extend what can be decoded.
constexpr const char* kFilterFolderName = "LAVFilters/";
constexpr const char* kFilterModuleSuffix = ".so";

void RegisterFilterModules(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(fs::path(folder), error);
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(kFilterModuleSuffix) || entry.is_directory(error)) continue;
    // A module GStreamer refuses (not a plug-in, wrong version) is simply without effect.
    if (GstPlugin* plugin = gst_plugin_load_file((folder + name).c_str(), nullptr)) {
      gst_object_unref(plugin);
    }
  }
}

}  // namespace

extern "C" int jd_media_global_init(const wchar_t* folder) {
  if (!qvmedia::EnsureGstreamer() || !folder) return 0;
  const std::string base = qvmedia::PathToUtf8(folder);
  if (base.empty()) return 0;
  RegisterFilterModules(base + kFilterFolderName);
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
