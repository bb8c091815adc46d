#pragma once

#include <cstdint>

// The objects of the media-file library QvMedia as the program sees them. The library is loaded
// at run time, so only pure virtual operations and the two C exports cross its boundary: objects
// it returns are made and destroyed inside it and are freed only through Release.

class IJdMediaObject {
 public:
  virtual void Release() = 0;

 protected:
  // Protected: a delete from the program would free library memory with the program's allocator.
  virtual ~IJdMediaObject() = default;
};

class IJdMediaPlayback : public IJdMediaObject {
 public:
  virtual int Play() = 0;
  virtual int Pause() = 0;
  virtual int Stop() = 0;
  // Positions are milliseconds from the start of the media.
  virtual int SetPlayRange(int32_t start, int32_t stop) = 0;
  virtual int SetStopPosition(int32_t stop) = 0;
  virtual int GetPositions(int32_t* current, int32_t* stop) = 0;
  virtual int Seek(int32_t position) = 0;
  // 0 (silence) to 100 (full level).
  virtual int SetVolume(int volume) = 0;
  virtual int GetVolume() = 0;
  virtual int SetRate(double rate) = 0;
  virtual double GetRate() = 0;
  virtual int Reserved(uint32_t value) = 0;
  // Plays from `position`, that moment of the media heard at `monotonicUs` on the system's
  // monotonic clock (CLOCK_MONOTONIC, microseconds): set going ahead of it, it plays silence up
  // to there, so the caller's own lateness does not move it. A moment already past is heard from
  // where the media then is. Until the next Play the playback keeps the system's clock.
  virtual int PlayFrom(int32_t position, int64_t monotonicUs) = 0;
};

class IJdMedia : public IJdMediaObject {
 public:
  virtual int Open(const wchar_t* path) = 0;
  // 0: *playback receives a new object owned by the caller. -3: the file has no audio that can
  // be played. -1: any other failure. On failure *playback is not written.
  virtual int CreatePlayback(IJdMediaPlayback** playback) = 0;
};

// Releases a library object; for owners such as std::unique_ptr.
struct JdMediaRelease {
  void operator()(IJdMediaObject* object) const {
    if (object) object->Release();
  }
};

#if defined(QVMEDIA_BUILDING)
#define QVMEDIA_EXPORT __attribute__((visibility("default")))
#else
#define QVMEDIA_EXPORT
#endif

extern "C" {
// folder must end with '/': the filter sub-folder name is appended to it as it is. Returns 0.
QVMEDIA_EXPORT int jd_media_global_init(const wchar_t* folder);
// Null for a null path or one that names nothing on disk; the caller frees the result with
// Release.
QVMEDIA_EXPORT IJdMedia* jd_open_media_file(const wchar_t* path);
}

using JdMediaGlobalInitFn = int (*)(const wchar_t* folder);
using JdOpenMediaFileFn = IJdMedia* (*)(const wchar_t* path);
