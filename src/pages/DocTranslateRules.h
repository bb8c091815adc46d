#pragma once

#include <cstdint>
#include <string>

// The fixed rules of the document translation page as plain functions: the size limit and the
// reading of a plain-text document, which the page does itself (a Word document goes to the
// document-text job).

// Documents above 2 MiB are refused before anything is read.
inline constexpr int64_t kDocumentFileLimit = 2097152;

// "上传的文档大小不能超过2M".
std::wstring DocumentTooLargeText();

// The text of a ".txt" document, its encoding told from its bytes. False, with the plain message
// for the user, when it cannot be read, is no text, or has nothing but blanks: the user's text
// must then stay as it was rather than be replaced by nothing.
bool ReadPlainTextDocument(const std::wstring& path, std::wstring& text, std::wstring& message);

// The message for a document with no text in it.
std::wstring EmptyDocumentText();
