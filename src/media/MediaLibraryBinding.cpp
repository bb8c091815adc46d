/*
 * Keeps the process's one library binding, created on first use, and clears its entry points
 * before closing the module.
 */
#include "media/MediaLibraryBinding.h"

#include <dlfcn.h>

MediaLibraryBinding& GetMediaLibraryBinding() {
  static MediaLibraryBinding binding;
  return binding;
}

void UnbindMediaLibrary() {
  MediaLibraryBinding& binding = GetMediaLibraryBinding();
  if (!binding.module) return;
  binding.globalInit = nullptr;
  binding.openMediaFile = nullptr;
  dlclose(binding.module);
  binding.module = nullptr;
}
