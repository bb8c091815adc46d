#pragma once

#include <string>

// Starts the client again: the program alone in its argv, no shell, in a session of its own so
// it outlives the reporter, with the reporter's standard streams and no other descriptor. False
// (and logged) when it cannot be started; the reporter goes on.
bool StartClientProgram(const std::wstring& path);
