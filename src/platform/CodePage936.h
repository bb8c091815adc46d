#pragma once

#include <string>
#include <string_view>

// Code page 936 (simplified Chinese, the Windows build's ANSI code page). Only data that really
// is in this code page goes through here; narrow paths and texts are UTF-8 on Linux.
namespace platform {

// Decodes as Windows does: on top of glibc's table, a lead byte without a valid trail byte
// becomes '?', 0x80 becomes U+20AC, the byte 0xFF becomes U+F8F5, and the user-defined area
// and the pairs where Windows kept older private-use mappings (A2E3, A6D9-A6DF, A6EC, A6ED,
// A6F3, A8BC, A8BF, A989-A995, FE50-FEA0) map to private-use code points.
std::wstring Cp936ToWide(std::string_view bytes);

// The exact inverse of the decoding, without best-fit guesses: a character the code page
// lacks becomes '?', even where GB18030 has bytes for it.
std::string WideToCp936(std::wstring_view wide);

// True when the bytes form only whole code-page-936 characters (what Windows accepts when it
// is asked to reject invalid input).
bool IsValidCp936(std::string_view bytes);

}  // namespace platform
