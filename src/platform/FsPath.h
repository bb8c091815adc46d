#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Wide paths to and from std::filesystem. The library converts wide text with a facet of the
// classic "C" locale, whatever locale the process has set, so a wide path with any character
// outside ASCII throws there. These go through UTF-8, the encoding of paths on disk, and never
// throw.
namespace platform {

std::filesystem::path ToFsPath(std::wstring_view wide);
std::wstring FromFsPath(const std::filesystem::path& path);

}  // namespace platform
