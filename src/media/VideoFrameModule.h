#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The paused preview's frame decoder lives in a module of its own beside the program
// (libQvVideoFrame.so, from media/framemodule/), loaded at the first read: the FFmpeg libraries
// it links pull in about a hundred shared libraries, which a start of the client would
// otherwise load for a job it may never do. The program and the module are built together, so
// this interface is the only thing they share.
namespace video_frame {

inline constexpr char kModuleFile[] = "libQvVideoFrame.so";
// The environment variable that names the module's file to the build's test programs.
inline constexpr char kModuleSetting[] = "QV_VIDEO_FRAME_MODULE";
// extern "C" IDecoder* qv_video_frame_new_decoder(); the caller deletes what it gives.
inline constexpr char kNewDecoderSymbol[] = "qv_video_frame_new_decoder";

class IDecoder {
 public:
  virtual ~IDecoder() = default;
  // As VideoFrameDecoder's, with the path in UTF-8.
  virtual bool Open(const std::string& path, const std::function<bool()>& stop) = 0;
  // The frame at the time, scaled so that, turned clockwise by `quarterTurns` (the video's
  // orientation tag), it is width x height: rows of 4 bytes a pixel in the frame's own shape.
  virtual bool Read(const std::string& path, int64_t timeMs, int width, int height,
                    std::vector<unsigned char>& rgb32, int& quarterTurns,
                    const std::function<bool()>& stop) = 0;
  // As VideoPictureDecodes's answer when the module is there; leaves the open file alone.
  virtual bool PictureDecodes(const std::string& path, const std::function<bool()>& stop) = 0;
};

using NewDecoderFn = IDecoder* (*)();

}  // namespace video_frame
