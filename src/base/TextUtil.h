#pragma once

#include <cstddef>
#include <string>
#include <vector>

// printf-style formatting of any length (wide formats take %ls for wide strings). A null or
// empty format leaves out unchanged; an invalid format, or output beyond the cap of a few
// million characters, makes out empty.
void FormatWString(std::wstring& out, const wchar_t* format, ...);

// Pieces between delimiters of text with one delimiter appended: "" gives one empty piece and
// a trailing delimiter an empty last piece. Clears out first.
void SplitString(std::vector<std::string>& out, const std::string& text,
                 const std::string& delimiter);
// Pieces between delimiters plus the rest after the last one, even when empty. Clears out.
bool SplitWString(const std::wstring& delimiter, std::vector<std::wstring>& out,
                  const std::wstring& text);

// Remove tab, space, carriage return and line feed at both ends.
void TrimWString(std::wstring& text);
void TrimString(std::string& text);

// Drops the characters a file name cannot hold on the Windows build's file systems.
bool RemoveInvalidFileNameChars(std::wstring& text);

// "\u4e2d" (also with '%' or '/' for the backslash, or 'U') becomes the character; the
// collected UTF-16 units are returned as UTF-8. Other characters pass through.
std::string UnescapeUnicodeToUtf8(const std::string& text);

// Places the text on the installed clipboard, its line breaks (CR, CR LF) as LF; false when
// there is none or it refused.
bool CopyTextToClipboard(const std::wstring& text);

// Compares up to count characters without regard to case; stops after a pair of zeros.
int CompareNoCaseW(const wchar_t* a, const wchar_t* b, std::size_t count);
