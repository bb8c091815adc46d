#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode transforms between the three forms the program meets: UTF-8 (JSON, HTTP, paths on
// disk), wide strings in memory (UTF-32 on Linux) and UTF-16 code units (file bytes the Windows
// build wrote, lengths a peer counts in UTF-16). Malformed input never throws: an invalid UTF-8
// sequence or a lone surrogate becomes U+FFFD, as the Windows conversions do.
namespace platform {

std::wstring Utf8ToWideString(std::string_view utf8);
std::string WideToUtf8String(std::wstring_view wide);

std::u16string WideToUtf16(std::wstring_view wide);
std::wstring Utf16ToWide(std::u16string_view utf16);

// File bytes in UTF-16 little- or big-endian, without a byte-order mark. An odd trailing byte
// is dropped.
std::string WideToUtf16LeBytes(std::wstring_view wide);
std::wstring Utf16LeBytesToWide(std::string_view bytes);
std::wstring Utf16BeBytesToWide(std::string_view bytes);

// Length as a UTF-16 peer counts it: characters outside the BMP count as two.
std::size_t Utf16Length(std::wstring_view wide);
// The longest start of the text that fits in `units` UTF-16 code units; a character outside
// the BMP is never split in half.
std::wstring_view Utf16Prefix(std::wstring_view wide, std::size_t units);
std::u16string_view Utf16Prefix(std::u16string_view text, std::size_t units);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// True when the bytes, read as UTF-16 little-endian units (an odd last byte ignored), hold no
// lone surrogate.
bool IsValidUtf16LeBytes(std::string_view bytes);

}  // namespace platform
