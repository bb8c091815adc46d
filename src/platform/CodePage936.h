#pragma once

#include <string>
#include <string_view>

// Code page 936 (simplified Chinese, the Windows build's ANSI code page). Only data that really
// is in this code page goes through here; narrow paths and texts are UTF-8 on Linux.
namespace platform {

// Decodes as Windows does: on top of glibc's table, a lead byte without a valid trail byte
// becomes '?', 0x80 becomes U+20AC and the user-defined area maps to private-use code points.
std::wstring Cp936ToWide(std::string_view bytes);

// Encodes without best-fit guesses: a character the code page lacks becomes '?'.
std::string WideToCp936(std::wstring_view wide);

// True when the bytes form only whole code-page-936 characters (what Windows accepts when it
// is asked to reject invalid input).
bool IsValidCp936(std::string_view bytes);

}  // namespace platform
