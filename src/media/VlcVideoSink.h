#pragma once

#include "base/ThreadHandOver.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct libvlc_media_player_t;
struct libvlc_event_t;

// One libvlc player's pictures as 32-bit RGB (0xffRRGGBB) and its playback events,
// handed to the thread that made the sink (the UI thread). libvlc calls in on its own threads;
// those calls only fill buffers and post, never touch a control.
//
// Events of one type that come while an earlier one is still waiting are merged into it, so
// a burst of time changes arrives as one. A new picture is announced the same way; the same
// picture shown again (libvlc does so every 80 ms while paused) is neither converted nor
// announced.
class VlcVideoSink {
 public:
  using EventHandler = std::function<void(int type)>;
  using FrameHandler = std::function<void()>;

  VlcVideoSink(EventHandler onEvent, FrameHandler onFrame);
  // Stop the player (libvlc_media_player_stop joins its threads) before the sink goes.
  ~VlcVideoSink();
  VlcVideoSink(const VlcVideoSink&) = delete;
  VlcVideoSink& operator=(const VlcVideoSink&) = delete;

  // Renders the player's video here and forwards these libvlc event types.
  void Attach(libvlc_media_player_t* player, const std::vector<int>& eventTypes);
  // Nothing reaches the handlers after this, not even what was already posted.
  void Close();

  // The newest picture, held for painting until ReleaseFrame; false when none came yet.
  struct Frame {
    const unsigned char* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    uint64_t serial = 0;
    // Keeps the pixels alive should libvlc change the format while they are painted.
    std::shared_ptr<const std::vector<unsigned char>> keep;
  };
  bool AcquireFrame(Frame& frame);
  void ReleaseFrame();
  // Pictures libvlc handed over for display since the last Attach.
  uint64_t FramesDecoded() const;

 private:
  struct Buffer {
    std::shared_ptr<std::vector<unsigned char>> bytes;
    bool held = false;  // between libvlc's lock and unlock
  };
  // Where libvlc writes: the decoder's 4:2:0 planes, or RGB it converted itself.
  struct Layout {
    bool planar = false;
    bool fullRange = false;
    int planes = 1;
    std::size_t offsets[3] = {};
    unsigned pitches[3] = {};
  };

  static void OnVlcEvent(const libvlc_event_t* event, void* user);
  static unsigned OnFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                           unsigned* pitches, unsigned* lines);
  static void OnCleanup(void* opaque);
  static void* OnLock(void* opaque, void** planes);
  static void OnUnlock(void* opaque, void* picture, void* const* planes);
  static void OnDisplay(void* opaque, void* picture);
  // The two buffers hold the same picture; under the frame lock.
  static bool SamePicture(const VlcVideoSink& sink, int a, int b);

  void Post(int key);

  ThreadHandOver _handOver;
  libvlc_media_player_t* _player = nullptr;
  std::vector<int> _eventTypes;
  // The player whose pictures come, for libvlc's threads: set before it plays, never cleared.
  libvlc_media_player_t* _sizedPlayer = nullptr;

  mutable std::mutex _frameLock;
  std::vector<Buffer> _buffers;
  Layout _layout;
  int _width = 0;
  int _height = 0;
  int _shown = -1;
  // The newest picture in RGB, made once per changed picture, and one to reuse for the next.
  std::shared_ptr<std::vector<unsigned char>> _picture;
  std::shared_ptr<std::vector<unsigned char>> _spare;
  // Between AcquireFrame and ReleaseFrame: not written over while the UI thread reads it.
  const std::vector<unsigned char>* _painting = nullptr;
  int _pictureWidth = 0;
  int _pictureHeight = 0;
  uint64_t _decoded = 0;
};
