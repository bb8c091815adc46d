#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// What /proc tells of other processes of this user: the one place that reads it.
namespace platform {

// Processes of this user whose executable is exactly `exePath` (byte for byte, so letter case
// counts), the calling process left out. A process whose program file was replaced or deleted
// reads as "<path> (deleted)" and does not match.
std::vector<pid_t> ListProcessesOfExecutable(const std::string& exePath);

// Whether the process runs exactly that program file (as above).
bool RunsExecutable(pid_t pid, const std::string& exePath);

// When the process started, in clock ticks since boot; 0 when unknown.
unsigned long long ProcessStartTicks(pid_t pid);
// Now, in the same ticks.
unsigned long long BootTicksNow();
// Clock ticks in a second.
long TicksPerSecond();

// Whether the process holds open a file whose path ends with `suffix`, also one removed since
// it was opened (its link then reads "<path> (deleted)").
bool HoldsFileNamed(pid_t pid, const std::string& suffix);

// Whether the process listens on a local socket whose bound path ends with `suffix`, also one
// whose socket file was removed since.
bool ListensOnSocketNamed(pid_t pid, const std::string& suffix);

}  // namespace platform
