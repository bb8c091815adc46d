#pragma once

#include <string>

namespace platform {

// Full path of the running program, resolved through /proc so a start through a symbolic link
// still finds the files installed beside the real program. Empty when /proc is unavailable.
std::wstring GetProgramPath();

}  // namespace platform
