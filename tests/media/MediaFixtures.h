#pragma once

#include "mediafile/TestMedia.h"

#include <filesystem>
#include <string>

namespace testmedia {

// Media whose sizes and rates the media-information tests count on, made once per program.
struct InfoFixtures {
  std::string video;       // 320x240, 25 fps, 1 s, stereo AAC at 44.1 kHz
  std::string anamorphic;  // stored 320x240, shown 16:9
  std::string ntsc;        // 29.97 fps
  std::string oddName;     // the video under a name with a leading dash, quotes and Chinese
};

inline const InfoFixtures& InfoMedia() {
  static const InfoFixtures fixtures = [] {
    InfoFixtures f;
    const std::string dir = Media().folder;
    f.video = dir + "info320.mp4";
    f.anamorphic = dir + "anamorphic.mp4";
    f.ntsc = dir + "ntsc.mp4";
    f.oddName = dir + "-视频 'a\" b.mp4";
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-f", "lavfi", "-i",
               "sine=duration=1:sample_rate=44100", "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac",
               "-shortest", f.video});
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-vf", "setsar=4/3",
               "-c:v", "mpeg4", f.anamorphic});
    RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=30000/1001:duration=1", "-c:v",
               "mpeg4", f.ntsc});
    std::filesystem::copy_file(f.video, f.oddName);
    return f;
  }();
  return fixtures;
}

}  // namespace testmedia
