#include "mediafile/GstRuntime.h"

#include <gst/gst.h>

namespace qvmedia {

static_assert(sizeof(wchar_t) == sizeof(gunichar), "wide text is UTF-32 on this platform");

bool EnsureGstreamer() {
  // gst_init_check is idempotent and thread-safe; a failure is not remembered by GStreamer,
  // so it is retried on the next call.
  return gst_init_check(nullptr, nullptr, nullptr);
}

std::string PathToUtf8(const wchar_t* path) {
  if (!path) return {};
  gchar* utf8 =
      g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(path), -1, nullptr, nullptr, nullptr);
  if (!utf8) return {};
  std::string result(utf8);
  g_free(utf8);
  return result;
}

}  // namespace qvmedia
