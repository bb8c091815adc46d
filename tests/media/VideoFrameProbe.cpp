// Reads one paused frame as the client does, from wherever it is copied to: how tests see where
// the frame module is loaded from. Arguments: the log folder, the video, and optionally the
// module setting's value. Exit 0 when the frame was read, 1 when not, 2 on bad arguments.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Logger.h"
#include "media/VideoFrameAt.h"
#include "media/VideoFrameModule.h"
#include "platform/Unicode.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // Run as a user runs the client: nothing in its environment names the module, whatever the
  // test program that started it was given.
  ::unsetenv(video_frame::kModuleSetting);
  if (argc > 3) ::setenv(video_frame::kModuleSetting, argv[3], 1);
  Logger logger;
  logger.SetLogFile(platform::Utf8ToWideString(std::string(argv[1]) + "/log.txt"));
  g_pLogger = &logger;
  std::vector<unsigned char> rgb;
  const bool read = ReadVideoFrameAt({platform::Utf8ToWideString(argv[2]), 0, 64, 48}, rgb);
  g_pLogger = nullptr;
  logger.Shutdown();
  return read ? 0 : 1;
}
