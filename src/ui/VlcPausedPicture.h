#pragma once

#include "media/VideoFrameAt.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the player control paints instead of libvlc's picture from a paused seek until the next
// seek or play: the frame at the paused play head as the export decodes it (media/VideoFrameAt.h),
// and until it comes the picture shown before the seek (libvlc's pictures stand a few frames off
// there). A null picture paints nothing.
class VlcPausedPicture {
 public:
  // `changed` is told, on the UI thread, when a frame asked for came (or none could be read).
  explicit VlcPausedPicture(std::function<void()> changed);
  ~VlcPausedPicture();
  VlcPausedPicture(const VlcPausedPicture&) = delete;
  VlcPausedPicture& operator=(const VlcPausedPicture&) = delete;

  // Asks for the frame of `file` at ms, decoded at width x height; `shown` stays until it comes.
  void ShowFrameAt(const std::wstring& file, int64_t ms, int width, int height, QImage shown);
  // `shown` is the picture until the next one, not an exact frame.
  void Keep(QImage shown);
  // Nothing is painted in place of libvlc's pictures any more, nor a frame asked for delivered;
  // true when a picture was painted until now.
  bool Drop();
  // The reader goes, with the frame on its way, and the picture.
  void Close();
  // The file is opened ahead of the first seek (the first of a run loads the decoding module).
  void Prepare(const std::wstring& file);

  bool Shown() const { return _still.has_value(); }
  bool Exact() const { return _still && _still->exact; }
  const QImage& Picture() const { return _still->picture; }

  // After a play from it, the picture stays until libvlc's first new picture.
  void HoldUntilNextPicture() { _untilNextPicture = _still.has_value(); }
  bool HeldUntilNextPicture() const { return _untilNextPicture; }
  // libvlc showed a picture: one held until then goes. True when a picture is still painted.
  bool OnLibvlcPicture();

 private:
  void OnFrame(VideoFrameReader::Picture& picture);
  VideoFrameReader& Reader();

  struct Still {
    QImage picture;
    bool exact = false;
  };
  std::function<void()> _changed;
  std::optional<Still> _still;
  bool _untilNextPicture = false;
  std::unique_ptr<VideoFrameReader> _reader;
};

// A 32-bit RGB picture over pixels owned elsewhere; a copy of it outlives them.
inline QImage Rgb32Picture(const unsigned char* bits, int width, int height, int stride) {
  return QImage(bits, width, height, stride, QImage::Format_RGB32);
}
