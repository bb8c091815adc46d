#pragma once

#include <vlc/vlc.h>

// libvlc, bound when the first player needs its instance rather than linked: linked, every start
// loaded it with its core and relocated both, for a preview the user may never open. It stays
// loaded once bound, as libvlc's threads and plug-ins live on past any one player.
#define QV_VLC_FUNCTIONS(X)             \
  X(libvlc_new)                         \
  X(libvlc_release)                     \
  X(libvlc_clock)                       \
  X(libvlc_event_attach)                \
  X(libvlc_event_detach)                \
  X(libvlc_audio_output_set)            \
  X(libvlc_audio_set_callbacks)         \
  X(libvlc_audio_set_format_callbacks)  \
  X(libvlc_audio_get_mute)              \
  X(libvlc_audio_set_mute)              \
  X(libvlc_audio_get_volume)            \
  X(libvlc_audio_set_volume)            \
  X(libvlc_audio_get_track_count)       \
  X(libvlc_video_set_callbacks)         \
  X(libvlc_video_set_format_callbacks)  \
  X(libvlc_video_get_size)              \
  X(libvlc_video_set_key_input)         \
  X(libvlc_video_set_mouse_input)       \
  X(libvlc_media_new_path)              \
  X(libvlc_media_add_option)            \
  X(libvlc_media_event_manager)         \
  X(libvlc_media_parse_with_options)    \
  X(libvlc_media_get_parsed_status)     \
  X(libvlc_media_tracks_get)            \
  X(libvlc_media_tracks_release)        \
  X(libvlc_media_release)               \
  X(libvlc_media_player_new_from_media) \
  X(libvlc_media_player_event_manager)  \
  X(libvlc_media_player_play)           \
  X(libvlc_media_player_set_pause)      \
  X(libvlc_media_player_stop)           \
  X(libvlc_media_player_release)        \
  X(libvlc_media_player_is_playing)     \
  X(libvlc_media_player_get_state)      \
  X(libvlc_media_player_get_time)       \
  X(libvlc_media_player_set_time)       \
  X(libvlc_media_player_get_length)

struct VlcLibrary {
#define QV_VLC_DECLARE(name) decltype(&::name) name = nullptr;
  QV_VLC_FUNCTIONS(QV_VLC_DECLARE)
#undef QV_VLC_DECLARE
};

// Null when libvlc or one of these functions is missing: no instance is made then, and no
// player opens. Any thread; loads once.
const VlcLibrary* LoadVlcLibrary();

// The bound library, for code that runs only with an instance or a player of it (which the
// library's load came before).
inline const VlcLibrary& Vlc() { return *LoadVlcLibrary(); }
