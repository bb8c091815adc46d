/*
 * Makes the media the tests play by running ffmpeg as a child process, and writes special files
 * next to them. Everything goes into one temporary folder, created on first use and kept in a
 * static. Media() builds the common set once; the other functions add single files on request. A
 * failure is reported by an empty folder, an empty path or false, never by an exception of its
 * own. The numbered video and FrameNumberIn belong together: one draws the bits at the places
 * where the other samples them.
 */
#include "mediafile/TestMedia.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "support/TempFolder.h"

extern char** environ;

namespace testmedia {

namespace {

// Removed when the program ends.
std::string FolderPath() {
  static testing_support::TempFolder folder;
  // Without the check for an empty name, a folder that could not be made would turn into "/", the
  // root of the file system.
  return folder.str().empty() ? std::string() : folder.str() + "/";
}

// An ffmpeg output option applies to the next output file only, so each output repeats its own
// -map and -t. The source tone lasts 2 s: long.mp3 takes all of it, the other sound files the
// first second.
MediaSet MakeMedia() {
  MediaSet set;
  const std::string dir = FolderPath();
  if (dir.empty()) return set;
  set.folder = dir;
  set.wav = dir + "tone.wav";
  set.mp3 = dir + "tone.mp3";
  set.m4a = dir + "tone.m4a";
  set.longMp3 = dir + "long.mp3";
  set.videoWithAudio = dir + "video_audio.mp4";
  set.videoOnly = dir + "video_only.mp4";
  set.still = dir + "still.png";
  // One ffmpeg run writes every output.
  const bool made = RunFfmpeg({
      "-f",
      "lavfi",
      "-i",
      "sine=frequency=440:sample_rate=22050:duration=2",  //
      "-f",
      "lavfi",
      "-i",
      "testsrc=size=64x48:rate=10:duration=1",  //
      "-map",
      "0:a",
      "-t",
      "1",
      "-c:a",
      "pcm_s16le",
      "-ar",
      "8000",
      "-ac",
      "1",
      set.wav,  //
      "-map",
      "0:a",
      "-t",
      "1",
      "-c:a",
      "libmp3lame",
      set.mp3,  //
      "-map",
      "0:a",
      "-t",
      "1",
      "-c:a",
      "aac",
      set.m4a,  //
      "-map",
      "0:a",
      "-t",
      "2",
      "-c:a",
      "libmp3lame",
      set.longMp3,  //
      "-map",
      "1:v",
      "-map",
      "0:a",
      "-t",
      "1",
      "-c:v",
      "mpeg4",
      "-c:a",
      "aac",               //
      set.videoWithAudio,  //
      "-map",
      "1:v",
      "-t",
      "1",
      "-c:v",
      "mpeg4",
      set.videoOnly,  //
      "-map",
      "1:v",
      "-frames:v",
      "1",
      set.still,
  });
  // Only the folder is cleared, the file paths stay filled in; callers must look at the folder to
  // know whether the set exists.
  if (!made) set.folder.clear();
  return set;
}

}  // namespace

bool RunFfmpeg(const std::vector<std::string>& args) {
  // -nostdin keeps ffmpeg from reading the terminal of the test run, and -y from asking before it
  // overwrites a file.
  std::vector<std::string> all = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of all, which must not change or go away until the
  // process has been spawned.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, and searches PATH for the program.
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // An ffmpeg ended by a signal has no exit code and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const MediaSet& Media() {
  // A failed attempt is kept too: later calls return the same set with its empty folder and do not
  // try again.
  static const MediaSet set = MakeMedia();
  return set;
}

// The name may lead into a subfolder, which the caller has to create first.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = FolderPath() + name;
  testing_support::WriteBytes(path, bytes);
  return path;
}

std::string WriteOversizedPicture(const std::string& name) {
  // The signature, a header of 16000x16000 8-bit RGB, a few compressed rows and the end, each
  // chunk with its checksum.
  const unsigned char png[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x3e, 0x80, 0x00, 0x00, 0x3e, 0x80, 0x08, 0x02, 0x00, 0x00,
      0x00, 0xce, 0x1c, 0x48, 0x89, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9c, 0x63, 0x60, 0xa0, 0x0c, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01, 0xb7, 0x34, 0x7c,
      0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // The length is passed along because the bytes include zeros, at which a C string would end.
  return WriteFile(name, std::string(reinterpret_cast<const char*>(png), sizeof(png)));
}

namespace {

// Replaces the two 32-bit little-endian numbers found `offset` bytes after the chunk's name.
bool PatchSize(std::string& bytes, const std::string& chunk, std::size_t offset, int width,
               int height) {
  const std::size_t at = bytes.find(chunk);
  // Both numbers, 8 bytes together, must lie inside the file.
  if (at == std::string::npos || at + offset + 8 > bytes.size()) return false;
  for (int i = 0; i < 4; ++i) {
    // Lowest byte first: a width of 4000, 0x0FA0, is stored as A0 0F 00 00. The height goes into
    // the four bytes after it.
    bytes[at + offset + i] = static_cast<char>((unsigned(width) >> (8 * i)) & 0xff);
    bytes[at + offset + 4 + i] = static_cast<char>((unsigned(height) >> (8 * i)) & 0xff);
  }
  return true;
}

}  // namespace

std::string WriteAviClaimingSize(const std::string& name, int width, int height) {
  // The untouched ffmpeg output keeps a name of its own, so the returned path only ever holds the
  // patched file.
  const std::string made = FolderPath() + "made-" + name;
  if (!RunFfmpeg({"-f", "lavfi", "-i", "color=c=gray:size=16x16:rate=25:duration=2", "-f", "lavfi",
                  "-i", "sine=frequency=440:sample_rate=8000:duration=2", "-c:v", "rawvideo",
                  "-pix_fmt", "gray", "-c:a", "pcm_s16le", "-ac", "1", "-shortest", made}))
    return {};
  std::ifstream in(made, std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The main header's size follows its chunk name, its length and eight other numbers; the
  // stream format's (a bitmap header) its chunk name, its length and the header's own length.
  if (!PatchSize(bytes, "avih", 8 + 32, width, height) ||
      !PatchSize(bytes, "strf", 8 + 4, width, height))
    return {};
  return WriteFile(name, bytes);
}

// Column c of frame N is bright (235) when bit c of N is set, else dark (16): frame 5 lights
// columns 0 and 2. The lower half stays at 128. With eight columns, frame 256 looks like frame 0
// again.
bool MakeNumberedVideo(const std::string& path, int rate, const std::vector<std::string>& codec) {
  std::vector<std::string> args = {
      "-y",
      "-f",
      "lavfi",
      "-i",
      "color=c=black:duration=6:size=320x240:rate=" + std::to_string(rate),
      "-vf",
      "geq=lum='if(lt(Y,120),if(mod(floor(N/pow(2,floor(X/40))),2),235,16),128)'"
      ":cb=128:cr=128",
      "-pix_fmt",
      "yuv420p"};
  // The codec arguments come after the input and before the path, which makes them options of the
  // output.
  args.insert(args.end(), codec.begin(), codec.end());
  args.push_back(path);
  return RunFfmpeg(args);
}

int FrameNumberIn(const unsigned char* rgb32, int width, int height, int stride) {
  int n = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // Samples the middle of each column, where scaling and compression blur least: bit 0 at x = 20
    // and bit 7 at x = 300 of 320, or 40 and 600 in a picture 640 wide.
    const int x = (bit * 40 + 20) * width / 320;
    const int y = 60 * height / 240;
    const unsigned char* pixel = rgb32 + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4;
    // Blue, green, red in memory order: their mean is the grey the bit was drawn in.
    if ((pixel[0] + pixel[1] + pixel[2]) / 3 > 128) n |= 1 << bit;
  }
  return n;
}

}  // namespace testmedia
