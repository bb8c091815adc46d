#pragma once

namespace platform {

// The client's allocator policy, set once at start-up before other threads run. The editors
// rebuild whole texts as wide strings (four bytes a character), so a long document makes
// buffers of about a megabyte several times per keystroke or conversion; glibc's defaults give
// each such buffer fresh pages from the kernel and hand them back at once, and on a virtual
// machine those page faults cost ten to twenty times the work itself. Buffers up to a few
// megabytes stay on the heap and freed memory is kept for reuse up to a bound.
void ApplyProcessHeapPolicy();

}  // namespace platform
