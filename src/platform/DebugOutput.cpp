#include "platform/DebugOutput.h"

#include "platform/Unicode.h"

#include <unistd.h>

#include <string>

namespace platform {

void OutputDebugText(std::wstring_view text) {
  // One write per text so lines from several threads do not interleave mid-line.
  const std::string utf8 = WideToUtf8String(text);
  std::size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t n = ::write(STDERR_FILENO, utf8.data() + done, utf8.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace platform
