#pragma once

#include "mediafile/IJdMedia.h"

// The media-file library as bound at start-up: one per process, empty until
// GlobalInitMediaPlayer succeeds and again after UnbindMediaLibrary.
struct MediaLibraryBinding {
  void* module = nullptr;
  JdMediaGlobalInitFn globalInit = nullptr;
  JdOpenMediaFileFn openMediaFile = nullptr;
};

MediaLibraryBinding& GetMediaLibraryBinding();

// Exit: empties both entry points and frees the library. The module stays mapped (it is loaded
// so that it is never unloaded): GStreamer's threads and any object still held keep running
// code from it.
void UnbindMediaLibrary();
