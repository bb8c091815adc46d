#pragma once

#include <sys/types.h>

namespace platform {

// Starts a program from inside a fatal-signal handler: a bare fork system call + execve with an
// argv vector (never a shell), the child's signal mask cleared so it does not inherit the blocked
// crash signal, no descriptor but 0, 1 and 2. Does not wait for the child. -1 when the child could
// not be made; an exec failure ends the child with 127.
pid_t SpawnFromSignalHandler(const char* path, char* const argv[], char* const envp[]);

}  // namespace platform
