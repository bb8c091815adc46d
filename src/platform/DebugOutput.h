#pragma once

#include <string_view>

namespace platform {

// Text for a developer watching the process; the Windows build sent it to an attached debugger.
// Goes to stderr, which is where a developer running the program from a terminal looks.
void OutputDebugText(std::wstring_view text);

}  // namespace platform
