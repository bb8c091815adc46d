/*
 * Reads a plain-text document for the translation page and words the refusals; a failed read
 * leaves a message and returns false.
 */
#include "pages/DocTranslateRules.h"

#include "base/FormatUtil.h"
#include "pages/ToolBoxRules.h"
#include "tts/TextFileImport.h"

std::wstring DocumentTooLargeText() {
  return L"上传的文档大小不能超过" + FormatFileSize(kDocumentFileLimit);
}

bool ReadPlainTextDocument(const std::wstring& path, std::wstring& text, std::wstring& message) {
  // The text goes into a local first, so the caller's own text is replaced only once the size,
  // read and blank checks have passed.
  std::wstring read;
  const TextImportError error = ReadImportTextFile(path, read, kDocumentFileLimit);
  if (error == TextImportError::kTooLarge) {
    // The file grew after it was measured.
    message = DocumentTooLargeText();
    return false;
  }
  if (error != TextImportError::kNone) {
    message = TextImportErrorMessage(error);
    return false;
  }
  if (IsBlankText(read)) {
    message = EmptyDocumentText();
    return false;
  }
  text = std::move(read);
  message.clear();
  return true;
}

std::wstring EmptyDocumentText() { return L"文档中没有文字，原有文本未改动"; }
