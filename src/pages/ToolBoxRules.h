#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// The fixed rules of the text tool pages (OCR, image, text and document translation) as plain
// functions: limits, the counter text, the translation request and the checks of a picture.

// The source text box's limit of a page kind in UTF-16 units (3000 OCR, 5000 the translation
// pages); 0 for any other kind.
int ToolBoxTextLimit(int pageKind);

// The counter under the source box: the length in blue, or red once over the limit, then the
// limit in grey (inline markup).
std::wstring TextLengthLabel(std::size_t length, int limit);

// The tip for a text longer than the limit: it states the limit as a number.
std::wstring TranslateOverLimitTip(int limit);

// The parameters of a translation: the text and both language names as displayed, UTF-8.
Json::Value BuildTranslateParams(const std::wstring& text, const std::wstring& srcLanguage,
                                 const std::wstring& destLanguage);

// After a failed source task: the pane to return to is the one stored at its start; the file
// button shows only on the text pane.
bool FileButtonShownOnPane(int pane);

// Only blanks, tabs and line breaks (ASCII and ideographic space), or nothing at all.
bool IsBlankText(const std::wstring& text);

// A recognition that found no text is no result: the user's earlier text stays.
inline constexpr const wchar_t* kNoTextInImage = L"图片中没有识别到文字";

// Pictures: at most 10 MiB, each side 15..8192 pixels (both ends taken).
inline constexpr int64_t kImageFileLimit = 10485760;
inline constexpr int kImageSideMin = 15;
inline constexpr int kImageSideMax = 8192;

enum class ImageIntake { Accept, TooLarge, BadSize };
// A picture that does not decode has the size 0 x 0.
ImageIntake CheckImageIntake(int64_t fileSize, int width, int height);
// "上传的图片大小不能超过10M".
std::wstring ImageTooLargeText();

// The preview column's wanted width for a preview W wide beside a source box S wide: a third
// of both columns together, less 20 pixels.
int PreviewColumnWidth(int sourceBoxWidth, int previewWidth);
