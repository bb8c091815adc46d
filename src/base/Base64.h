#pragma once

#include <cstddef>
#include <string>

// Standard alphabet, '=' padding, no line breaks.
void Base64Encode(std::string& output, const unsigned char* bytes, std::size_t count);
std::string Base64EncodeString(const std::string& bytes);

// Lenient decoder: blanks between groups are skipped, characters outside the alphabet count as
// 0 and nothing is validated. A group cut short by the end of the input reads the missing
// characters as '='. *decodedCount (when given) grows by one per decoded byte.
std::string Base64Decode(const char* chars, std::size_t count, std::size_t* decodedCount);
