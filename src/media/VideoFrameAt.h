#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The picture a video shows at a time, decoded with the FFmpeg libraries the export's program is
// built on and timed as that program times it: the frame whose display interval holds the time
// (the last one that starts at or before it), turned by the video's orientation tag, scaled to
// the size asked for, as 32-bit RGB (0xffRRGGBB) rows of width * 4 bytes.
//
// libvlc cannot give it: after a precise seek its decoder shows the first picture at or after
// the decode time of the first packet it keeps, and with reordered frames (B-frames) that time
// lies one to three frames before the picture's own, so a paused preview stood early.
namespace video_frame {
class IDecoder;
}

struct VideoFrameRequest {
  std::wstring file;
  int64_t timeMs = 0;
  int width = 0;
  int height = 0;
};

// Decodes in this process rather than through the FFmpeg program: starting that program alone
// took most of a second on a busy machine, for every seek. The FFmpeg libraries come with a
// module of their own (media/VideoFrameModule.h), loaded at the first use of any decoder; the
// first read costs its load. Keeps the last file open, so that the next seek in it skips opening
// and probing. Not for use on two threads at once.
class VideoFrameDecoder {
 public:
  VideoFrameDecoder();
  ~VideoFrameDecoder();
  VideoFrameDecoder(const VideoFrameDecoder&) = delete;
  VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

  // Opens the file, when it is not the one open: its video stream found and its decoder ready.
  bool Open(const std::wstring& file, const std::function<bool()>& stop = {});
  // False when the file cannot be read (within bounds on what its header may claim), no frame
  // starts in the half second up to the time (a picture held longer than that, as in a slide
  // show) nor, before the video's first frame, in the half second after it, stop() said to give
  // up, or the decoding module could not be loaded. stop() is asked between reads of the file
  // too, the opening probe's included.
  bool Read(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
            const std::function<bool()>& stop = {});

 private:
  bool Made();

  std::unique_ptr<video_frame::IDecoder> _decoder;
};

// Whether the file's video gives a frame at all, which its header's claims do not tell: its first
// frames decoded in the file's order on one thread, from what the header describes (probed only
// when it describes no video), within the same bounds as a read. A fraction of a read's cost, as
// it needs no particular frame; a picture that begins after the sound is found too. Nothing when
// the decoding module could not be loaded.
std::optional<bool> VideoPictureDecodes(const std::wstring& file,
                                        const std::function<bool()>& stop = {});

// One read with a decoder of its own.
bool ReadVideoFrameAt(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                      const std::function<bool()>& stop = {});

class CKtThread;
class ThreadHandOver;

// Reads one frame at a time on a thread of its own and hands it to the thread that made the
// reader (the UI thread). A request replaces the one before: a running read of an older one is
// stopped, and only the newest request's picture is ever delivered. A read that fails delivers
// a picture without pixels, so that whoever waits for it knows none is coming. The UI thread
// never waits for the reading one.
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
  // Tells a running read to give up and returns without waiting for it; nothing is delivered
  // afterwards. The thread ends by itself once the read has given up.
  ~VideoFrameReader();
  VideoFrameReader(const VideoFrameReader&) = delete;
  VideoFrameReader& operator=(const VideoFrameReader&) = delete;

  // The request's number, which its picture carries.
  uint64_t Request(const VideoFrameRequest& request);
  // Opens the file ahead of the first request (the first of a run loads the decoding module),
  // so that it costs the first seek nothing.
  void Prepare(const std::wstring& file);
  // Forgets what was asked: no picture of an earlier request is delivered.
  void Cancel();

  // What the reading thread and the receiving one share, under its lock.
  struct State;

 private:
  // Under the state's lock.
  void StartThread();
  static void Run(std::shared_ptr<State> state, std::function<void(int)> post);

  std::shared_ptr<State> _state;
  std::unique_ptr<ThreadHandOver> _handOver;
  // Null until the first request or preparation.
  std::unique_ptr<CKtThread> _thread;
};
