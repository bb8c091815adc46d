#pragma once

#include <string>
#include <string_view>

namespace platform {

// The system's own name from /etc/os-release (PRETTY_NAME, else NAME and VERSION); empty when
// it cannot be read.
std::wstring GetOperatingSystemName();
std::wstring ParseOsReleaseName(std::string_view text);

}  // namespace platform
