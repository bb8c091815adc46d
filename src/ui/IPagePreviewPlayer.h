#pragma once

#include <cstdint>
#include <string>

#include "media/PreviewKind.h"

// The video player of a page's preview, as the page drives it: the player control's own
// operations plus the libvlc calls the page makes on its media player.
class IPagePreviewPlayer {
 public:
  virtual ~IPagePreviewPlayer() = default;
  // Played, the media starts at startMs and, when stopMs lies after it, ends there by its own
  // clock, however late the window's thread hears of the time. At its end it stands paused at
  // startMs until it is played again, silent, and tells the end once (and nothing else of it).
  virtual bool Open(const std::wstring& path, int videoWidth, int videoHeight, int displayWidth,
                    int displayHeight, int64_t startMs, int64_t stopMs) = 0;
  // The media just opened stands paused at its start, showing its first picture, and the first
  // play starts at once; the player tells nothing of it.
  virtual void Cue() = 0;
  // Where the play ends now (-1: not known): an end other than the one the media was opened with
  // (the range narrowed since, the length not known then) ends the play there, as its own.
  virtual void SetEnd(int64_t ms) = 0;
  virtual void Close() = 0;
  // Refused for a still picture.
  virtual bool SetTime(int64_t ms) = 0;
  virtual bool SetVolume(int volume) = 0;
  virtual int64_t GetLength() const = 0;
  virtual int GetVolume() const = 0;
  virtual PreviewKind GetPreviewKind() const = 0;
  // The calls on the media player; nothing (or -1, false) while there is none.
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual bool IsPlaying() const = 0;
  virtual int64_t GetTime() const = 0;
};
