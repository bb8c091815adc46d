#include "ui/VlcPausedPicture.h"

#include <utility>

VlcPausedPicture::VlcPausedPicture(std::function<void()> changed) : _changed(std::move(changed)) {}

VlcPausedPicture::~VlcPausedPicture() { Close(); }

void VlcPausedPicture::Close() {
  // The reader goes first: nothing is delivered to a picture that is gone.
  _reader.reset();
  _still.reset();
  _untilNextPicture = false;
}

void VlcPausedPicture::ShowFrameAt(const std::wstring& file, int64_t ms, int width, int height,
                                   QImage shown) {
  Reader().Request({file, ms, width, height});
  _still = Still{std::move(shown), false};
}

void VlcPausedPicture::Keep(QImage shown) { _still = Still{std::move(shown), false}; }

bool VlcPausedPicture::Drop() {
  _untilNextPicture = false;
  if (_reader) _reader->Cancel();
  if (!_still) return false;
  _still.reset();
  return true;
}

void VlcPausedPicture::Prepare(const std::wstring& file) { Reader().Prepare(file); }

bool VlcPausedPicture::OnLibvlcPicture() {
  if (_still && _untilNextPicture) {
    _untilNextPicture = false;
    _still.reset();
    // The exact frame of the pause the play left, still being read, would come in place of the
    // playing pictures and stand there until the next pause: a play right after an opening or
    // a seek froze on its first frame.
    if (_reader) _reader->Cancel();
  }
  return _still.has_value();
}

VideoFrameReader& VlcPausedPicture::Reader() {
  if (!_reader) {
    _reader = std::make_unique<VideoFrameReader>(
        [this](VideoFrameReader::Picture& picture) { OnFrame(picture); });
  }
  return *_reader;
}

void VlcPausedPicture::OnFrame(VideoFrameReader::Picture& picture) {
  _still.reset();
  // No frame could be read there: libvlc's picture is the best there is.
  if (!picture.rgb32.empty()) {
    _still = Still{
        Rgb32Picture(picture.rgb32.data(), picture.width, picture.height, picture.width * 4).copy(),
        true};
  }
  if (_changed) _changed();
}
