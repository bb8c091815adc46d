#pragma once

#include <string>

// AES-256-CBC decryption of the sensitive-word data file. The key must be 32 bytes and the
// vector 16; otherwise, or when the data is not whole blocks, the result is false and output is
// untouched. The padding must be 1 to 16 bytes, each holding that count; any other padding
// (a wrong key, a damaged file) is also false with the output untouched.
bool AesCbcDecrypt(const std::string& key, const std::string& data, const std::string& iv,
                   std::string& output);
