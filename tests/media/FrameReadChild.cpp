// Reads the frame at the start of the file named by its argument, as the preview does, and
// writes its own peak resident memory in KiB (VmHWM: this program's, from its start) to its
// standard output. Exits with 0 when no frame came, 1 when one did, 2 on a wrong call.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "media/VideoFrameAt.h"
#include "platform/Unicode.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<unsigned char> rgb;
  const bool read = ReadVideoFrameAt({platform::Utf8ToWideString(argv[1]), 0, 320, 240}, rgb);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) std::cout << std::stol(line.substr(6)) << std::endl;
  }
  return read ? 1 : 0;
}
