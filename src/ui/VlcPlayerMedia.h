#pragma once

#include "media/PreviewKind.h"

#include <cstdint>
#include <string>

struct libvlc_instance_t;
struct libvlc_media_t;

// The player control's media: made from a file with its start and stop times as libvlc's own
// options, and read for the video's size where the caller could not tell it.
namespace vlc_player_media {

// A media option of a time, as libvlc takes it: ":name=" and seconds with three decimals.
std::string TimeOption(const char* name, int64_t ms);

// The file's media, to start at startMs and, when stopMs lies after it, to end there; still
// pictures take no times. Null when libvlc made none.
libvlc_media_t* New(libvlc_instance_t* instance, const std::wstring& path, PreviewKind kind,
                    int64_t startMs, int64_t stopMs);

// Reads the media's tracks (the size of its first video track); false when libvlc cannot read
// the file or finds nothing in it.
bool Parse(libvlc_media_t* media, int& width, int& height);

// A regular file stands at the path.
bool IsExistingFile(const std::wstring& path);

}  // namespace vlc_player_media
