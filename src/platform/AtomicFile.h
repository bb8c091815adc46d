#pragma once

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at `path` (UTF-8) with `bytes`: written to a temporary file in the same
// folder, synced, then renamed over the target, so a failure or a crash leaves either the old
// file or the new one, never a half file. An existing file keeps its permission bits. False
// when anything failed; the old file is then untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same with the permission bits the file gets, whatever the old file had (0600 for a
// file that holds secrets).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

}  // namespace platform
