#include "platform/ProcessHeap.h"

#include <malloc.h>

namespace platform {

namespace {
// Larger blocks (decoded images, media buffers) still get their own mapping and go back to the
// kernel as soon as they are freed.
constexpr int kHeapBlockLimit = 4 << 20;
// What the process may keep of freed heap memory before it returns the rest.
constexpr int kKeptFreeMemory = 32 << 20;
}  // namespace

void ApplyProcessHeapPolicy() {
  mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

}  // namespace platform
