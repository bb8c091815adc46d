#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Processes of this user whose executable is exactly `exePath` (byte for byte, so letter case
// counts), the calling process left out. A process whose program file was replaced or deleted
// reads as "<path> (deleted)" and does not match.
std::vector<pid_t> ListProcessesOfExecutable(const std::string& exePath);

// Ends every process ListProcessesOfExecutable finds (SIGKILL); returns how many were sent the
// signal.
int TerminateProcessesOfExecutable(const std::string& exePath);

}  // namespace platform
