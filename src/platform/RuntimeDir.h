#pragma once

#include <string>

namespace platform {

// The per-user folder for sockets and lock files: $XDG_RUNTIME_DIR when it is set, is a folder
// owned by this user and not writable by others; otherwise a 0700 folder of our own under /tmp
// named by the user id, created on demand and refused when someone else owns it. Empty when no
// safe folder can be had. Narrow UTF-8 path without a trailing '/'.
std::string GetRuntimeDir();

// Keeps only characters that are safe in a single file name; a name from a brand key or class
// name must not reach another folder.
std::string SafeRuntimeFileName(const std::wstring& name);

}  // namespace platform
