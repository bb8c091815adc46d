#pragma once

#include "platform/Fd.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The parts of an absolute path (UTF-8) with no empty, "." or ".." part; false for any other
// path.
bool SplitPlainPath(const std::string& path, std::vector<std::string>& parts);

// The folder made of the first `count` parts, opened from the root one part at a time without
// following any link: a link anywhere on the way ends the walk. `error` gets the errno of the
// part that stopped it: ENOENT for one that is not there, ELOOP or ENOTDIR for a link or no
// folder, another for one that cannot be looked at (EACCES, EIO).
Fd OpenFolderWithoutLinks(const std::vector<std::string>& parts, std::size_t count,
                          int* error = nullptr);

// Deletes everything inside the open folder without following links: links are removed, never
// entered. Failures are skipped so that as much as possible goes.
void DeleteFolderContents(int folder);

}  // namespace platform
