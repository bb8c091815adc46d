#pragma once

#include <cstdint>
#include <string>

// Reading a text file the user imports into an editor. The file's bytes decide the encoding: a
// byte-order mark, else well-formed UTF-8, code page 936 or UTF-16LE. Anything else is refused
// rather than guessed at, so the editor keeps the user's text.

// Documents above this size are refused before they are read.
inline constexpr uint64_t kImportSizeLimit = 1048576;

enum class TextImportError {
  kNone,
  kTooLarge,         // above the size limit
  kUnreadable,       // missing, a folder, or no permission
  kUnknownEncoding,  // not text in an encoding we can tell
};

// sizeLimit: a page that takes larger documents passes its own.
TextImportError ReadImportTextFile(const std::wstring& path, std::wstring& text,
                                   uint64_t sizeLimit = kImportSizeLimit);

// The plain message of a failed import.
std::wstring TextImportErrorMessage(TextImportError error);

// Whether the path names a text file (".txt", any case); every other document goes to the
// document-text job.
bool IsPlainTextPath(const std::wstring& path);
