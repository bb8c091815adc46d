#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The page base's fixed rules as plain functions: which files a page kind takes, its output
// sub-folder and the texts of its list rows and time labels.

inline constexpr const wchar_t* kVideoPattern =
    L"*.mp4;*.mov;*.mkv;*avi;*.flv;*.mpg;*.mpeg;*.ogg;*.vob;*.wmv;*.rmvb;*.rm;*.webm;*.m3u8";
inline constexpr const wchar_t* kAudioPattern =
    L"*.mp3;*.m4a;*.aac;*.wav;*.wma;*.ogg;*.m4r;*.flac;*.amr";
inline constexpr const wchar_t* kImagePattern = L"*.jpg;*.jpeg;*.png;*.bmp";
inline constexpr const wchar_t* kDocumentPattern = L"*.txt;*.docx";

// One row of the page-kind table: what the file dialog offers and how accepted files are listed.
struct PageFileRule {
  bool takesFiles = false;  // false: picking and adding files does nothing
  std::wstring pattern;
  std::wstring filterName;
  int fileKind = 0;
  bool manyFiles = false;
  bool mediaInfo = false;
};

PageFileRule GetPageFileRule(int pageKind);
// "专业配音/" and the like, ending with '/'; empty for kinds without one.
std::wstring GetPageSubFolder(int pageKind);

// The extensions a pattern stands for, with their dot (".mp4"). A piece written without its
// dot ("*avi") still means the whole extension (".avi").
std::vector<std::wstring> PatternExtensions(const std::wstring& pattern);

// The extension of a path upper-cased without its dot (ASCII letters only), "未知" without one.
std::wstring MakeExtName(const std::wstring& path);

// Status text of a row: 1 待转换 ... 5 转换成功; any other value 待转换.
std::wstring StatusText(int status);
// "%02d:%02d:%02d" of a duration in ms; "--" for 0 or less.
std::wstring DurationText(int64_t durationMs);
// "%02d:%02d": minutes within the hour and seconds of a time in ms; negative counts as 0.
std::wstring PlayTimeText(int64_t ms);

// The name part of an output file: "name(ext)" for a source with an extension (every copy of
// the extension at the end of the name dropped, the extension lower-cased), "name(未知)"
// without one, then "_tag" when a tag is given; the tag alone without a source.
std::wstring OutputNamePart(const std::wstring& sourcePath, const std::wstring& tag);
// The name part followed by `rest` (the time), the number "(n)" from 2 on and `ext`, as a file
// name that fits kMaxMadeUpNameBytes (NumberedFileName): a name that would be longer loses
// characters at the end of the source's name (without a source, of the tag); the source's
// extension, the tag, `rest`, the number and `ext` stay whole.
std::wstring OutputFileName(const std::wstring& sourcePath, const std::wstring& tag,
                            const std::wstring& rest, const std::wstring& ext = {}, int number = 1);
// "%02d月%02d日%02d时%02d分%02d秒" of local time.
std::wstring OutputTimeText(int64_t secondsSince1970);

// The rich-text tip line of a page kind; empty for kinds without one.
std::wstring LimitTipText(int pageKind);
