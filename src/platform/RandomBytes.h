#pragma once

#include <cstddef>

namespace platform {

// Fills `out` with `size` bytes from the kernel's random source; false, with errno set, when the
// source fails (no getrandom in the kernel, a bad buffer) rather than trying for ever.
bool RandomBytes(void* out, std::size_t size);

}  // namespace platform
