#pragma once

#include <string>

// Starts the client again: the program alone in its argv, no shell, in a session of its own so
// it outlives the reporter. False (and logged) when it cannot be started; the reporter goes on.
bool StartClientProgram(const std::wstring& path);
