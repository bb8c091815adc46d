#pragma once

#include <optional>
#include <string>

namespace platform {

// The values the installer records under the program's uninstall key ("ChannelName",
// "DisplayVersion"), kept in "install.ini" beside the program: one section per key path.
std::wstring GetInstallInfoPath();

// The value, or nothing when the key (section) or the value is missing.
std::optional<std::wstring> ReadInstallValue(const std::wstring& iniPath,
                                             const std::wstring& keyPath,
                                             const std::wstring& valueName);

}  // namespace platform
