// Reads the frame at the start of the file named by its argument, as the preview does, checks
// that a frame decodes, as the dubbing page's loading does, and writes its own peak resident
// memory in KiB (VmHWM: this program's, from its start) to its standard output. Exits with 0
// when neither found a frame, 1 when one did, 2 on a wrong call.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "media/VideoFrameAt.h"
#include "platform/Unicode.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<unsigned char> rgb;
  const std::wstring file = platform::Utf8ToWideString(argv[1]);
  const bool read = ReadVideoFrameAt({file, 0, 320, 240}, rgb);
  const bool decodes = VideoPictureDecodes(file).value_or(true);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) std::cout << std::stol(line.substr(6)) << std::endl;
  }
  return read || decodes ? 1 : 0;
}
