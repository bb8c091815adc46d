#pragma once

#include <string>
#include <vector>

// Small media files made with ffmpeg when a test program first asks for them, in a temporary
// folder that goes away with the program.
namespace testmedia {

struct MediaSet {
  std::string folder;          // ends with '/'
  std::string wav;             // 1 s tone, 8 kHz mono PCM
  std::string mp3;             // 1 s tone
  std::string m4a;             // 1 s tone, AAC
  std::string longMp3;         // 2 s tone, for truncation
  std::string videoWithAudio;  // 1 s MPEG-4 video with AAC audio
  std::string videoOnly;       // 1 s MPEG-4 video, no audio stream
  std::string still;           // one PNG frame
};

// Runs ffmpeg with these arguments (no shell); true when it exits with 0.
bool RunFfmpeg(const std::vector<std::string>& args);

// Made once per program; folder is empty when ffmpeg failed.
const MediaSet& Media();

// A new file in the media folder with these bytes; returns its path.
std::string WriteFile(const std::string& name, const std::string& bytes);

// A PNG picture of a few dozen bytes whose header claims 16000x16000 pixels (most of a gigabyte
// decoded), written under the name (a video's, say); returns its path.
std::string WriteOversizedPicture(const std::string& name);

// A 2 s AVI of uncompressed 16x16 grey frames and a tone whose headers (the file's and its video
// stream's) claim width x height: no frame fits the size claimed, so none can be decoded, while
// the sound plays. Returns its path, empty when ffmpeg failed.
std::string WriteAviClaimingSize(const std::string& name, int width, int height);

// A 6 s, 320x240 video at the path whose frame n shows n in binary across eight 40-pixel columns
// of its upper half (lowest bit left), encoded with the codec arguments; false when ffmpeg fails.
bool MakeNumberedVideo(const std::string& path, int rate, const std::vector<std::string>& codec);
// The number such a frame shows in a picture of 32-bit pixels (any size: the columns scale).
int FrameNumberIn(const unsigned char* rgb32, int width, int height, int stride);

}  // namespace testmedia
