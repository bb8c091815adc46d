#include "media/VlcVideoSink.h"

#include "media/VlcLibrary.h"
#include "media/YuvToRgb.h"

#include <algorithm>
#include <cstring>

namespace {

// Buffers libvlc may hold at once; one more stays shown, to compare the next with, and a
// spare is never shown.
constexpr unsigned kVlcBuffers = 3;
constexpr int kBufferCount = kVlcBuffers + 2;
// A key of the merged hand-over that no libvlc event type uses.
constexpr int kFrameKey = -1;

unsigned AlignUp(unsigned value, unsigned to) { return (value + to - 1) / to * to; }

}  // namespace

VlcVideoSink::VlcVideoSink(EventHandler onEvent, FrameHandler onFrame)
    : _handOver([onEvent = std::move(onEvent), onFrame = std::move(onFrame)](int key) {
        if (key == kFrameKey) {
          if (onFrame) onFrame();
        } else if (onEvent) {
          onEvent(key);
        }
      }) {}

VlcVideoSink::~VlcVideoSink() { Close(); }

void VlcVideoSink::Attach(libvlc_media_player_t* player, const std::vector<int>& eventTypes) {
  _player = player;
  _sizedPlayer = player;
  _eventTypes = eventTypes;
  {
    std::lock_guard<std::mutex> guard(_frameLock);
    _decoded = 0;
  }
  Vlc().libvlc_video_set_callbacks(player, &VlcVideoSink::OnLock, &VlcVideoSink::OnUnlock,
                                   &VlcVideoSink::OnDisplay, this);
  Vlc().libvlc_video_set_format_callbacks(player, &VlcVideoSink::OnFormat,
                                          &VlcVideoSink::OnCleanup);
  libvlc_event_manager_t* events = Vlc().libvlc_media_player_event_manager(player);
  for (int type : eventTypes)
    Vlc().libvlc_event_attach(events, type, &VlcVideoSink::OnVlcEvent, this);
}

void VlcVideoSink::Close() {
  if (_player != nullptr) {
    // libvlc sends under its event lock, so once detached no call of ours is still running.
    libvlc_event_manager_t* events = Vlc().libvlc_media_player_event_manager(_player);
    for (int type : _eventTypes) {
      Vlc().libvlc_event_detach(events, type, &VlcVideoSink::OnVlcEvent, this);
    }
    _player = nullptr;
  }
  _handOver.Close();
}

void VlcVideoSink::Post(int key) { _handOver.Post(key); }

void VlcVideoSink::OnVlcEvent(const libvlc_event_t* event, void* user) {
  static_cast<VlcVideoSink*>(user)->Post(event->type);
}

unsigned VlcVideoSink::OnFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                unsigned* pitches, unsigned* lines) {
  auto* self = static_cast<VlcVideoSink*>(*opaque);
  if (*width == 0 || *height == 0) return 0;
  // libvlc offers the decoder's whole buffer, rows of padding included (738 for 720), and
  // scales the picture into what is asked for, again at every showing. Asked for the picture's
  // own size, it copies the rows that belong to it.
  unsigned visibleWidth = 0;
  unsigned visibleHeight = 0;
  if (Vlc().libvlc_video_get_size(self->_sizedPlayer, 0, &visibleWidth, &visibleHeight) == 0 &&
      visibleWidth > 0 && visibleHeight > 0 && visibleWidth <= *width && visibleHeight <= *height) {
    *width = visibleWidth;
    *height = visibleHeight;
  }
  // The decoder's own 4:2:0 planes are copied, not converted: libvlc shows a paused picture
  // again every 80 ms, and converting each showing to RGB kept a processor busy over a video
  // nobody plays. Other formats libvlc still converts to RGB itself.
  Layout layout;
  if (std::memcmp(chroma, "I420", 4) == 0 || std::memcmp(chroma, "J420", 4) == 0) {
    layout.planar = true;
    layout.fullRange = chroma[0] == 'J';
    // Rows padded to 32 bytes and the height to 16 lines, as libvlc's own pictures are.
    const unsigned rows = AlignUp(*height, 16);
    pitches[0] = AlignUp(*width, 32);
    pitches[1] = pitches[2] = AlignUp((*width + 1) / 2, 32);
    lines[0] = rows;
    lines[1] = lines[2] = rows / 2;
    layout.planes = 3;
  } else {
    std::memcpy(chroma, "RV32", 4);
    // Converters write whole blocks: rows padded to 32 bytes and the height to 16 lines.
    pitches[0] = AlignUp(*width * 4, 32);
    lines[0] = AlignUp(*height, 16);
    layout.planes = 1;
  }
  std::size_t bytes = 0;
  for (int p = 0; p < layout.planes; ++p) {
    layout.offsets[p] = bytes;
    layout.pitches[p] = pitches[p];
    bytes += std::size_t{pitches[p]} * lines[p];
  }
  // Made before the lock is taken: the window's thread takes it to paint, and filling
  // megabytes under it, on a busy machine, held a paint up for a quarter of a second.
  std::vector<Buffer> buffers(kBufferCount);
  for (Buffer& buffer : buffers) {
    buffer.bytes = std::make_shared<std::vector<unsigned char>>(bytes, 0);
  }
  std::lock_guard<std::mutex> guard(self->_frameLock);
  self->_width = static_cast<int>(*width);
  self->_height = static_cast<int>(*height);
  self->_layout = layout;
  self->_shown = -1;
  self->_spare.reset();
  self->_buffers.swap(buffers);
  return kVlcBuffers;
}

void VlcVideoSink::OnCleanup(void* opaque) {
  auto* self = static_cast<VlcVideoSink*>(opaque);
  std::lock_guard<std::mutex> guard(self->_frameLock);
  // The shown picture stays for painting; the sizes of the next format replace it.
  for (Buffer& buffer : self->_buffers) buffer.held = false;
}

void* VlcVideoSink::OnLock(void* opaque, void** planes) {
  auto* self = static_cast<VlcVideoSink*>(opaque);
  std::lock_guard<std::mutex> guard(self->_frameLock);
  // The last buffer is a spare that is never shown: libvlc holding more than it asked for
  // costs a picture, not a torn one. The shown one stays to compare the next with.
  int index = kBufferCount - 1;
  for (int i = 0; i < kBufferCount - 1; ++i) {
    const Buffer& b = self->_buffers[static_cast<std::size_t>(i)];
    if (!b.held && i != self->_shown) {
      index = i;
      break;
    }
  }
  Buffer& buffer = self->_buffers[static_cast<std::size_t>(index)];
  buffer.held = true;
  for (int p = 0; p < self->_layout.planes; ++p) {
    planes[p] = buffer.bytes->data() + self->_layout.offsets[p];
  }
  return reinterpret_cast<void*>(static_cast<intptr_t>(index + 1));
}

void VlcVideoSink::OnUnlock(void* opaque, void* picture, void* const* /*planes*/) {
  auto* self = static_cast<VlcVideoSink*>(opaque);
  const int index = static_cast<int>(reinterpret_cast<intptr_t>(picture)) - 1;
  std::lock_guard<std::mutex> guard(self->_frameLock);
  if (index >= 0 && index < static_cast<int>(self->_buffers.size())) {
    self->_buffers[static_cast<std::size_t>(index)].held = false;
  }
}

void VlcVideoSink::OnDisplay(void* opaque, void* picture) {
  auto* self = static_cast<VlcVideoSink*>(opaque);
  const int index = static_cast<int>(reinterpret_cast<intptr_t>(picture)) - 1;
  std::shared_ptr<const std::vector<unsigned char>> source;
  std::shared_ptr<std::vector<unsigned char>> target;
  Layout layout;
  int width = 0;
  int height = 0;
  int shown = -1;
  {
    std::lock_guard<std::mutex> guard(self->_frameLock);
    ++self->_decoded;
    if (index < 0 || index >= kBufferCount - 1) return;
    // libvlc shows a paused picture again every 80 ms: the same pixels need neither a new
    // RGB picture nor a new paint, which kept both threads busy over a video nobody plays.
    if (index == self->_shown) return;
    shown = self->_shown;
  }
  // Compared without the lock, which the window's thread takes to paint: the buffer shown is
  // handed to no decoder, the one being shown is libvlc's until this returns, and buffers and
  // formats change on this thread only.
  if (shown >= 0 && SamePicture(*self, index, shown)) return;
  {
    std::lock_guard<std::mutex> guard(self->_frameLock);
    self->_shown = index;
    source = self->_buffers[static_cast<std::size_t>(index)].bytes;
    layout = self->_layout;
    width = self->_width;
    height = self->_height;
    const std::size_t bytes = std::size_t(width) * 4 * std::size_t(height);
    // A picture the UI thread still paints is left to it; the spare is reused otherwise.
    if (self->_spare && self->_spare.get() != self->_painting && self->_spare->size() == bytes) {
      target = std::move(self->_spare);
    }
    self->_spare.reset();
  }
  if (!target)
    target = std::make_shared<std::vector<unsigned char>>(std::size_t(width) * 4 * height);
  // The shown buffer is handed to no decoder (OnLock passes it by) and formats change on this
  // thread only, so it is read without the lock.
  const unsigned char* bits = source->data();
  if (layout.planar) {
    const YuvPlanes planes{bits + layout.offsets[0], bits + layout.offsets[1],
                           bits + layout.offsets[2], int(layout.pitches[0]),
                           int(layout.pitches[1]),   int(layout.pitches[2])};
    ConvertYuv420ToRgb32(planes, width, height, layout.fullRange, target->data(), width * 4);
  } else {
    for (int row = 0; row < height; ++row) {
      std::memcpy(target->data() + std::size_t(row) * width * 4,
                  bits + std::size_t(row) * layout.pitches[0], std::size_t(width) * 4);
    }
  }
  {
    std::lock_guard<std::mutex> guard(self->_frameLock);
    self->_spare = std::move(self->_picture);
    self->_picture = std::move(target);
    self->_pictureWidth = width;
    self->_pictureHeight = height;
  }
  self->Post(kFrameKey);
}

bool VlcVideoSink::SamePicture(const VlcVideoSink& sink, int a, int b) {
  const Layout& layout = sink._layout;
  const unsigned char* first = sink._buffers[std::size_t(a)].bytes->data();
  const unsigned char* second = sink._buffers[std::size_t(b)].bytes->data();
  // Only the picture's own samples count: what lies in the padding is no one's to compare.
  for (int p = 0; p < layout.planes; ++p) {
    const bool chroma = p > 0;
    const std::size_t rowBytes = !layout.planar ? std::size_t(sink._width) * 4
                                 : chroma       ? std::size_t(sink._width + 1) / 2
                                                : std::size_t(sink._width);
    const int rows = chroma ? (sink._height + 1) / 2 : sink._height;
    for (int row = 0; row < rows; ++row) {
      const std::size_t at = layout.offsets[p] + std::size_t(row) * layout.pitches[p];
      if (std::memcmp(first + at, second + at, rowBytes) != 0) return false;
    }
  }
  return true;
}

bool VlcVideoSink::AcquireFrame(Frame& frame) {
  std::lock_guard<std::mutex> guard(_frameLock);
  if (!_picture) return false;
  _painting = _picture.get();
  frame.keep = _picture;
  frame.bits = frame.keep->data();
  frame.width = _pictureWidth;
  frame.height = _pictureHeight;
  frame.stride = _pictureWidth * 4;
  frame.serial = _decoded;
  return true;
}

void VlcVideoSink::ReleaseFrame() {
  std::lock_guard<std::mutex> guard(_frameLock);
  _painting = nullptr;
}

uint64_t VlcVideoSink::FramesDecoded() const {
  std::lock_guard<std::mutex> guard(_frameLock);
  return _decoded;
}
