/*
 * Opens libvlc and binds its functions on the first call; later calls, from whichever thread, get
 * that first result back, a failure included, so a failed load is not tried again.
 */
#include "media/VlcLibrary.h"

#include "media/MediaLog.h"
#include "platform/LibraryLoader.h"
#include "platform/Unicode.h"

const VlcLibrary* LoadVlcLibrary() {
  static const VlcLibrary* const loaded = []() -> const VlcLibrary* {
    static VlcLibrary api;
#define QV_VLC_ENTRY(name) platform::LibrarySymbol(#name, api.name),
    // Each name in QV_VLC_FUNCTIONS gives one entry, such as "libvlc_new" with api.libvlc_new, so
    // names and pointers cannot drift apart.
    const platform::LibrarySymbol table[] = {QV_VLC_FUNCTIONS(QV_VLC_ENTRY)};
#undef QV_VLC_ENTRY
    const platform::OpenedLibrary library =
        platform::OpenLibrary("libvlc.so.5", table, platform::LibraryLife::kStaysMapped);
    if (library.handle == nullptr) {
      MEDIA_LOG(2, L"libvlc not loaded: %ls", platform::Utf8ToWideString(library.error).c_str());
      return nullptr;
    }
    return &api;
  }();
  return loaded;
}
