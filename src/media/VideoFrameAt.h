#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The picture a video shows at a time, decoded by FFmpeg as the export decodes it: the frame
// whose display interval holds the time (the last one that starts at or before it), scaled to
// the size asked for, as 32-bit RGB (0xffRRGGBB) rows of width * 4 bytes.
//
// libvlc cannot give it: after a precise seek its decoder shows the first picture at or after
// the decode time of the first packet it keeps, and with reordered frames (B-frames) that time
// lies one to three frames before the picture's own, so a paused preview stood early.
struct VideoFrameRequest {
  std::wstring ffmpegExe;
  std::wstring file;
  int64_t timeMs = 0;
  int width = 0;
  int height = 0;
};

// False when FFmpeg cannot run or read the file, no frame starts in the half second up to the
// time (a picture held longer than that, as in a slide show), or stop() said to give up.
bool ReadVideoFrameAt(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                      const std::function<bool()>& stop = {});

class QObject;

// Reads one frame at a time on a thread of its own and hands it to the thread that made the
// reader (the UI thread). A request replaces the one before: a running read of an older one is
// stopped, and only the newest request's picture is ever delivered. A read that fails delivers
// a picture without pixels, so that whoever waits for it knows none is coming.
class VideoFrameReader {
 public:
  struct Picture {
    uint64_t request = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb32;
  };
  using Delivery = std::function<void(Picture&)>;

  explicit VideoFrameReader(Delivery deliver);
  // Stops a running read and waits for the thread; nothing is delivered afterwards.
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  // The request's number, which its picture carries.
  uint64_t Request(const VideoFrameRequest& request);
  // Forgets what was asked: no picture of an earlier request is delivered.
  void Cancel();

 private:
  struct State;
  void Run();

  std::shared_ptr<State> _state;
  std::unique_ptr<QObject> _receiver;
};
