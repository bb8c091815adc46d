#pragma once

#include <string>

// AES-256-CBC decryption of the sensitive-word data file. The key must be 32 bytes and the
// vector 16; otherwise, or when the data is not whole blocks, the result is false and output is
// untouched. The trailing padding is cut by the value of the last byte (read as a signed byte)
// when that value is between 1 and the length; the padding bytes themselves are not checked.
bool AesCbcDecrypt(const std::string& key, const std::string& data, const std::string& iv,
                   std::string& output);
