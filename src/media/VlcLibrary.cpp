#include "media/VlcLibrary.h"

#include <dlfcn.h>

#include "platform/LibrarySymbols.h"

const VlcLibrary* LoadVlcLibrary() {
  static const VlcLibrary* const loaded = []() -> const VlcLibrary* {
    void* library = dlopen("libvlc.so.5", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return nullptr;
    static VlcLibrary api;
    bool all = true;
#define QV_VLC_RESOLVE(name) all = platform::ResolveSymbol(library, #name, api.name) && all;
    QV_VLC_FUNCTIONS(QV_VLC_RESOLVE)
#undef QV_VLC_RESOLVE
    return all ? &api : nullptr;
  }();
  return loaded;
}
