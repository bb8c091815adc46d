#pragma once

namespace platform {

// flock, going on after interruptions; with LOCK_NB false at once when another holds it.
bool LockFile(int fd, int operation);

}  // namespace platform
