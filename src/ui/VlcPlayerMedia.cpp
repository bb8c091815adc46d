#include "ui/VlcPlayerMedia.h"

#include "media/VlcLibrary.h"
#include "platform/Unicode.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace vlc_player_media {

namespace {

// Parsing runs on libvlc's thread; the UI waits at most this long for it. A local file parses in
// a fraction of a second; on a machine busy with other work it has taken over five, and a file
// that opens late is better than one refused as unreadable, so the bound is where a person would
// give up on it, not where a quiet machine is done.
constexpr int kParseTimeoutMs = 20000;

struct ParseWait {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
};

void OnParsed(const libvlc_event_t* /*event*/, void* user) {
  auto* wait = static_cast<ParseWait*>(user);
  std::lock_guard<std::mutex> guard(wait->lock);
  wait->done = true;
  wait->changed.notify_all();
}

}  // namespace

std::string TimeOption(const char* name, int64_t ms) {
  std::string option(1, ':');
  option += name;
  option += '=';
  option += std::to_string(ms / 1000);
  option += '.';
  option += std::to_string(1000 + ms % 1000).substr(1);
  return option;
}

libvlc_media_t* New(libvlc_instance_t* instance, const std::wstring& path, PreviewKind kind,
                    int64_t startMs, int64_t stopMs) {
  libvlc_media_t* media =
      Vlc().libvlc_media_new_path(instance, platform::WideToUtf8String(path).c_str());
  if (media == nullptr || kind == PreviewKind::kStillPicture) return media;
  if (startMs > 0) {
    // libvlc starts there itself, before its first picture. A seek issued once it reports
    // playing can be overtaken by the position its playing thread reports next (on a busy
    // machine the time then stayed 0 although the picture moved on).
    Vlc().libvlc_media_add_option(media, TimeOption("start-time", startMs).c_str());
  }
  if (stopMs > startMs) {
    // Ended by libvlc's own clock: a stop the window's thread makes when it hears the time
    // comes a quarter of a second late at best (libvlc tells the time four times a second),
    // and later still while a busy machine keeps that thread waiting.
    Vlc().libvlc_media_add_option(media, TimeOption("stop-time", stopMs).c_str());
  }
  return media;
}

bool Parse(libvlc_media_t* media, int& width, int& height) {
  ParseWait wait;
  libvlc_event_manager_t* events = Vlc().libvlc_media_event_manager(media);
  Vlc().libvlc_event_attach(events, libvlc_MediaParsedChanged, OnParsed, &wait);
  bool started =
      Vlc().libvlc_media_parse_with_options(media, libvlc_media_parse_local, kParseTimeoutMs) == 0;
  if (started) {
    std::unique_lock<std::mutex> guard(wait.lock);
    wait.changed.wait_for(guard, std::chrono::milliseconds(kParseTimeoutMs + 1000),
                          [&] { return wait.done; });
  }
  // Detaching takes libvlc's event lock: OnParsed is not running once this returns.
  Vlc().libvlc_event_detach(events, libvlc_MediaParsedChanged, OnParsed, &wait);
  if (!started || Vlc().libvlc_media_get_parsed_status(media) != libvlc_media_parsed_status_done) {
    return false;
  }
  libvlc_media_track_t** tracks = nullptr;
  const unsigned count = Vlc().libvlc_media_tracks_get(media, &tracks);
  for (unsigned i = 0; i < count; ++i) {
    if (tracks[i]->i_type == libvlc_track_video && tracks[i]->video != nullptr) {
      width = static_cast<int>(tracks[i]->video->i_width);
      height = static_cast<int>(tracks[i]->video->i_height);
      break;
    }
  }
  Vlc().libvlc_media_tracks_release(tracks, count);
  return count > 0;
}

bool IsExistingFile(const std::wstring& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(platform::WideToUtf8String(path), error);
}

}  // namespace vlc_player_media
