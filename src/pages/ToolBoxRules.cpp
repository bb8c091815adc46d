/*
 * Turns page kinds, text and picture sizes into limits, labels and verdicts, with no state kept
 * between calls. The label and tip functions take the limit as an argument and do not look it up.
 * The picture check and its message both read kImageFileLimit, so they change together.
 */
#include "pages/ToolBoxRules.h"

#include "base/FormatUtil.h"
#include "base/TextUtil.h"
#include "platform/Unicode.h"
#include "ui/PageKind.h"

int ToolBoxTextLimit(int pageKind) {
  switch (pageKind) {
    case PAGE_KIND_IMAGE_OCR:
      return 3000;
    case PAGE_KIND_IMAGE_TRANSLATE:
    case PAGE_KIND_TEXT_TRANSLATE:
    case PAGE_KIND_DOC_TRANSLATE:
      return 5000;
    default:
      // As a limit, 0 makes TextLengthLabel show any non-empty text in red.
      return 0;
  }
}

std::wstring TextLengthLabel(std::size_t length, int limit) {
  // The sign test must come first: cast to size_t, -1 would become huge. With limit 3000, 3000
  // stays blue and 3001 turns red.
  const bool over = limit >= 0 && length > static_cast<std::size_t>(limit);
  std::wstring text;
  FormatWString(text,
                over ? L"{f 0}{c #ff2e2e}%d{/c}{c #b8b8b9} / %d  {/c}{/f}"
                     : L"{f 0}{c #007aff}%d{/c}{c #b8b8b9} / %d  {/c}{/f}",
                static_cast<int>(length), limit);
  return text;
}

std::wstring TranslateOverLimitTip(int limit) {
  std::wstring text;
  FormatWString(text, L"每次最多只能翻译%d个字，请删减后再翻译", limit);
  return text;
}

Json::Value BuildTranslateParams(const std::wstring& text, const std::wstring& srcLanguage,
                                 const std::wstring& destLanguage) {
  Json::Value params(Json::objectValue);
  params["input"] = platform::WideToUtf8String(text);
  params["srclan"] = platform::WideToUtf8String(srcLanguage);
  params["destlan"] = platform::WideToUtf8String(destLanguage);
  return params;
}

bool IsBlankText(const std::wstring& text) {
  return text.find_first_not_of(L" \t\r\n\u3000") == std::wstring::npos;
}

bool FileButtonShownOnPane(int pane) { return pane == 2; }

ImageIntake CheckImageIntake(int64_t fileSize, int width, int height) {
  // Size is tested first, so an oversized file that also fails to decode gives TooLarge.
  if (fileSize > kImageFileLimit) return ImageIntake::TooLarge;
  const auto inRange = [](int side) { return side >= kImageSideMin && side <= kImageSideMax; };
  if (!inRange(width) || !inRange(height)) return ImageIntake::BadSize;
  return ImageIntake::Accept;
}

std::wstring ImageTooLargeText() {
  std::wstring text;
  FormatWString(text, L"上传的图片大小不能超过%ls", FormatFileSize(kImageFileLimit).c_str());
  return text;
}

int PreviewColumnWidth(int sourceBoxWidth, int previewWidth) {
  // Widths 400 and 220 give (620 - 20) / 3 = 200; the division drops any remainder.
  return (sourceBoxWidth + previewWidth - 20) / 3;
}
