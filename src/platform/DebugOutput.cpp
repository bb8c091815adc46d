#include "platform/DebugOutput.h"

#include "platform/Fd.h"
#include "platform/Unicode.h"

#include <unistd.h>

#include <string>

namespace platform {

void OutputDebugText(std::wstring_view text) {
  // One write per text so lines from several threads do not interleave mid-line.
  WriteAllBytes(STDERR_FILENO, WideToUtf8String(text));
}

}  // namespace platform
