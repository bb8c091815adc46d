#include "tts/TextFileImport.h"

#include "base/FileUtil.h"
#include "platform/CodePage936.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cwctype>
#include <string_view>

namespace {

// Text has no control characters besides tabs and line breaks; a binary file that happens to
// decode does.
bool LooksLikeText(const std::wstring& text) {
  return std::none_of(text.begin(), text.end(), [](wchar_t c) {
    return (c < 0x20 && c != L'\t' && c != L'\r' && c != L'\n') || c == 0x7F || c == 0xFFFD;
  });
}

// Without a mark, UTF-16LE shows itself by the zero high bytes of its Latin characters; any
// even run of bytes would otherwise pass as some CJK text.
bool LooksLikeUtf16Le(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || !platform::IsValidUtf16LeBytes(bytes)) {
    return false;
  }
  for (std::size_t i = 1; i < bytes.size(); i += 2) {
    if (bytes[i] == 0) return true;
  }
  return false;
}

bool Decode(std::string_view bytes, std::wstring& text) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (!platform::IsValidUtf8(bytes)) return false;
    text = platform::Utf8ToWideString(bytes);
  } else if (bytes.starts_with("\xFF\xFE")) {
    bytes.remove_prefix(2);
    if (!platform::IsValidUtf16LeBytes(bytes)) return false;
    text = platform::Utf16LeBytesToWide(bytes);
  } else if (bytes.starts_with("\xFE\xFF")) {
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) return false;
    text = platform::Utf16BeBytesToWide(bytes);
  } else if (bytes.find('\0') != std::string_view::npos) {
    // Zero bytes are no text in the byte encodings, but every Latin character of UTF-16 has one.
    if (!LooksLikeUtf16Le(bytes)) return false;
    text = platform::Utf16LeBytesToWide(bytes);
  } else if (platform::IsValidUtf8(bytes)) {
    text = platform::Utf8ToWideString(bytes);
  } else if (platform::IsValidCp936(bytes)) {
    text = platform::Cp936ToWide(bytes);
  } else {
    return false;
  }
  return LooksLikeText(text);
}

}  // namespace

TextImportError ReadImportTextFile(const std::wstring& path, std::wstring& text,
                                   uint64_t sizeLimit) {
  uint64_t size = 0;
  if (!GetFileSizeByPath(path, size)) return TextImportError::kUnreadable;
  if (size > sizeLimit) return TextImportError::kTooLarge;
  std::string bytes;
  if (!ReadFileToString(bytes, path)) return TextImportError::kUnreadable;
  std::wstring decoded;
  if (!Decode(bytes, decoded)) return TextImportError::kUnknownEncoding;
  text = std::move(decoded);
  return TextImportError::kNone;
}

std::wstring TextImportErrorMessage(TextImportError error) {
  switch (error) {
    case TextImportError::kTooLarge:
      return L"上传的文档大小不能超过1M";
    case TextImportError::kUnreadable:
      return L"无法读取该文件，原有文本未改动";
    case TextImportError::kUnknownEncoding:
      return L"无法识别该文件的文字编码，原有文本未改动";
    case TextImportError::kNone:
      break;
  }
  return {};
}

bool IsPlainTextPath(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || path.find(L'/', dot) != std::wstring::npos) return false;
  std::wstring ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return std::towlower(c); });
  return ext == L".txt";
}
