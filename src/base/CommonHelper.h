#pragma once

#include <cstdint>
#include <string>
#include <vector>

std::string IntToString(int32_t value);
std::string Int64ToString(int64_t value);
// atoi rules: leading blanks, an optional sign, the leading digits; 0 when there are none.
// Values beyond the range are clamped.
int32_t StringToInt(const std::string& text);
int64_t StringToInt64(const std::string& text);

// Replaces every occurrence of from, resuming after the inserted text. An empty from changes
// nothing.
std::string& ReplaceAll(std::string& text, const std::string& from, const std::string& to);
std::wstring& ReplaceAllW(std::wstring& text, const std::wstring& from, const std::wstring& to);

// Appends the pieces between separators; a trailing separator adds no empty last piece.
int SplitStringA(const std::string& text, std::vector<std::string>& out,
                 const std::string& separator);
int SplitStringW(const std::wstring& text, std::vector<std::wstring>& out,
                 const std::wstring& separator);

// Local time of the seconds since 1970. The format (default "%04d-%02d-%02d %02d:%02d:%02d")
// receives year, month, day, hour, minute and second; at most 255 characters come back.
std::string FormatTime64(int64_t seconds, const std::string& format);

// printf into a caller's buffer of 100 characters: at most 99 characters of output.
void FormatToBuffer100(char* buffer, const char* format, ...);
void FormatToBufferW100(wchar_t* buffer, const wchar_t* format, ...);

// A new random GUID in registry form: braces, upper-case digits, 38 characters.
// The 16 bytes of a new identifier (version 4), unique on this machine even should the kernel's
// random source fail.
void NewGuidBytes(unsigned char (&bytes)[16]);
std::wstring NewGuidStringW();
std::string NewGuidStringA();

// The last component of a UTF-8 path, and its extension with the dot (".mp3"); empty when
// there is none.
std::string GetFileNameUtf8(const std::string& path);
std::string GetFileExtensionUtf8(const std::string& path);
