/*
 * Draws bytes from getrandom and builds binary values and hexadecimal names on them. When the
 * source fails, binary values fall back to clock, process id and counter. A name comes back empty
 * instead.
 */
#include "platform/RandomBytes.h"

#include "platform/HexDigits.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {

bool RandomBytes(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::getrandom(bytes + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    // A signal can interrupt the call; bytes already received are kept.
    if (n < 0 && errno == EINTR) continue;
    // A zero return sets no errno, so callers get one here.
    if (n == 0) errno = EIO;
    return false;
  }
  return true;
}

void UniqueBytes(void* out, std::size_t size, RandomSource source) {
  if (source(out, size)) return;
  static std::atomic<uint64_t> count{0};
  const uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                                             std::chrono::nanoseconds(1));
  const uint64_t words[2] = {now + (count.fetch_add(1) << 40),
                             (static_cast<uint64_t>(::getpid()) << 32) ^ now};
  auto* bytes = static_cast<unsigned char*>(out);
  // Longer outputs repeat the same sixteen bytes: size 20 copies 16, then 4.
  for (std::size_t i = 0; i < size; i += sizeof(words)) {
    std::memcpy(bytes + i, words, std::min(sizeof(words), size - i));
  }
}

std::string RandomHexName() {
  uint64_t value = 0;
  if (!RandomBytes(&value, sizeof(value))) return {};
  return HexDigits(value, 16);
}

}  // namespace platform
