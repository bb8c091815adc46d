#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The lowest `count` hexadecimal digits (lower case) of the value, the first one highest.
std::string HexDigits(uint64_t value, int count);

}  // namespace platform
