#include "media/VlcVideoSink.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vlc/vlc.h>

#include <algorithm>
#include <cstring>

namespace {

// Buffers libvlc may hold at once; two more stay for the shown and the painted picture.
constexpr unsigned kVlcBuffers = 3;
constexpr int kBufferCount = kVlcBuffers + 3;
// A key of the merged hand-over that no libvlc event type uses.
constexpr int kFrameKey = -1;

unsigned AlignUp(unsigned value, unsigned to) { return (value + to - 1) / to * to; }

}  // namespace

// What libvlc's threads and the UI thread share. Posted calls carry no data of their own:
// the receiver, made on the UI thread, drains what is pending under the lock, so every hand-over
// goes through that lock. Once closed nothing more is posted, and deleting the receiver drops
// what is queued.
struct VlcVideoSink::Shared {
  std::mutex lock;
  bool closed = false;
  std::vector<int> pending;  // in the order they came, each key once
  std::unique_ptr<QObject> receiver;
  EventHandler onEvent;
  FrameHandler onFrame;
};

namespace {

class SinkReceiver : public QObject {
 public:
  explicit SinkReceiver(std::weak_ptr<VlcVideoSink::Shared> shared) : _shared(std::move(shared)) {}
  void Drain();

 private:
  std::weak_ptr<VlcVideoSink::Shared> _shared;
};

}  // namespace

VlcVideoSink::VlcVideoSink(EventHandler onEvent, FrameHandler onFrame)
    : _shared(std::make_shared<Shared>()) {
  _shared->onEvent = std::move(onEvent);
  _shared->onFrame = std::move(onFrame);
  _shared->receiver = std::make_unique<SinkReceiver>(_shared);
}

VlcVideoSink::~VlcVideoSink() { Close(); }

void VlcVideoSink::Attach(libvlc_media_player_t* player, const std::vector<int>& eventTypes) {
  _player = player;
  _eventTypes = eventTypes;
  {
    std::lock_guard<std::mutex> guard(_frameLock);
    _decoded = 0;
  }
  libvlc_video_set_callbacks(player, &VlcVideoSink::OnLock, &VlcVideoSink::OnUnlock,
                             &VlcVideoSink::OnDisplay, this);
  libvlc_video_set_format_callbacks(player, &VlcVideoSink::OnFormat, &VlcVideoSink::OnCleanup);
  libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
  for (int type : eventTypes) libvlc_event_attach(events, type, &VlcVideoSink::OnVlcEvent, this);
}

void VlcVideoSink::Close() {
  if (_player != nullptr) {
    // libvlc sends under its event lock, so once detached no call of ours is still running.
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(_player);
    for (int type : _eventTypes) {
      libvlc_event_detach(events, type, &VlcVideoSink::OnVlcEvent, this);
    }
    _player = nullptr;
  }
  std::unique_ptr<QObject> receiver;
  {
    std::lock_guard<std::mutex> guard(_shared->lock);
    _shared->closed = true;
    receiver = std::move(_shared->receiver);
  }
}

void VlcVideoSink::Post(int key) {
  std::lock_guard<std::mutex> guard(_shared->lock);
  if (_shared->closed || !_shared->receiver) return;
  std::vector<int>& pending = _shared->pending;
  if (std::find(pending.begin(), pending.end(), key) != pending.end()) return;
  pending.push_back(key);
  if (pending.size() == 1) {
    QMetaObject::invokeMethod(static_cast<SinkReceiver*>(_shared->receiver.get()),
                              &SinkReceiver::Drain, Qt::QueuedConnection);
  }
}

void SinkReceiver::Drain() {
  const std::shared_ptr<VlcVideoSink::Shared> shared = _shared.lock();
  if (!shared) return;
  std::vector<int> keys;
  {
    std::lock_guard<std::mutex> guard(shared->lock);
    if (shared->closed) return;
    keys.swap(shared->pending);
  }
  for (int key : keys) {
    {
      // A handler may have closed the sink (the owner went): nothing more reaches it.
      std::lock_guard<std::mutex> guard(shared->lock);
      if (shared->closed) return;
    }
    if (key == kFrameKey) {
      if (shared->onFrame) shared->onFrame();
    } else if (shared->onEvent) {
      shared->onEvent(key);
    }
  }
}

void VlcVideoSink::OnVlcEvent(const libvlc_event_t* event, void* user) {
  static_cast<VlcVideoSink*>(user)->Post(event->type);
}

unsigned VlcVideoSink::OnFormat(void** opaque, char* chroma, unsigned* width, unsigned* height,
                                unsigned* pitches, unsigned* lines) {
  auto* self = static_cast<VlcVideoSink*>(*opaque);
  if (*width == 0 || *height == 0) return 0;
  std::memcpy(chroma, "RV32", 4);
  // Converters write whole blocks: rows padded to 32 bytes and the height to 16 lines.
  const unsigned pitch = AlignUp(*width * 4, 32);
  const unsigned rows = AlignUp(*height, 16);
  pitches[0] = pitch;
  lines[0] = rows;
  std::lock_guard<std::mutex> guard(self->_frameLock);
  self->_width = static_cast<int>(*width);
  self->_height = static_cast<int>(*height);
  self->_stride = static_cast<int>(pitch);
  self->_ready = -1;
  self->_painting = -1;
  self->_buffers.assign(kBufferCount, Buffer{});
  for (Buffer& buffer : self->_buffers) {
    buffer.bytes = std::make_shared<std::vector<unsigned char>>(std::size_t{pitch} * rows, 0);
  }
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
  // costs a picture, not a torn one.
  int index = kBufferCount - 1;
  for (int i = 0; i < kBufferCount - 1; ++i) {
    const Buffer& b = self->_buffers[static_cast<std::size_t>(i)];
    if (!b.held && i != self->_ready && i != self->_painting) {
      index = i;
      break;
    }
  }
  self->_buffers[static_cast<std::size_t>(index)].held = true;
  planes[0] = self->_buffers[static_cast<std::size_t>(index)].bytes->data();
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
  {
    std::lock_guard<std::mutex> guard(self->_frameLock);
    ++self->_decoded;
    if (index < 0 || index >= kBufferCount - 1) return;
    // libvlc shows a paused picture again every 80 ms: the same pixels need no new paint,
    // which kept the UI thread busy over a video nobody plays.
    if (self->_ready >= 0 && self->_ready != index && SamePicture(*self, index, self->_ready))
      return;
    self->_ready = index;
  }
  self->Post(kFrameKey);
}

bool VlcVideoSink::SamePicture(const VlcVideoSink& sink, int a, int b) {
  const std::size_t bytes = std::size_t(sink._stride) * std::size_t(sink._height);
  const std::vector<unsigned char>& first = *sink._buffers[std::size_t(a)].bytes;
  const std::vector<unsigned char>& second = *sink._buffers[std::size_t(b)].bytes;
  return bytes <= first.size() && bytes <= second.size() &&
         std::memcmp(first.data(), second.data(), bytes) == 0;
}

bool VlcVideoSink::AcquireFrame(Frame& frame) {
  std::lock_guard<std::mutex> guard(_frameLock);
  if (_ready < 0) return false;
  _painting = _ready;
  frame.keep = _buffers[static_cast<std::size_t>(_painting)].bytes;
  frame.bits = frame.keep->data();
  frame.width = _width;
  frame.height = _height;
  frame.stride = _stride;
  frame.serial = _decoded;
  return true;
}

void VlcVideoSink::ReleaseFrame() {
  std::lock_guard<std::mutex> guard(_frameLock);
  _painting = -1;
}

uint64_t VlcVideoSink::FramesDecoded() const {
  std::lock_guard<std::mutex> guard(_frameLock);
  return _decoded;
}
