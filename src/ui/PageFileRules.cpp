/*
 * Turns a page kind, a path or a time into the page's file rules and fixed texts, with functions
 * that keep no state. A page kind selects a file rule, a sub-folder or a tip, and a kind without
 * one gets an empty answer. For output names, a path is cut to its last part and its extension,
 * and SplitOutputName then separates the piece that may be shortened from the piece that may not.
 * OutputNamePart and OutputFileName both start from that split, so they work with the same pieces.
 */
#include "ui/PageFileRules.h"

#include <ctime>

#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/TextUtil.h"
#include "ui/PageKind.h"

namespace {

// namePrefix must end with an open bracket, which is closed here after the pattern. takesFiles
// becomes true only through this function, so a default-made rule means that the page takes no
// files.
PageFileRule Rule(const wchar_t* pattern, const std::wstring& namePrefix, int fileKind,
                  bool manyFiles, bool mediaInfo) {
  PageFileRule rule;
  rule.takesFiles = true;
  rule.pattern = pattern;
  rule.filterName = namePrefix + pattern + L")";
  rule.fileKind = fileKind;
  rule.manyFiles = manyFiles;
  rule.mediaInfo = mediaInfo;
  return rule;
}

// Written out for ASCII so that the result does not depend on the locale; other characters pass
// unchanged.
wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }
wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// The name after the last separator; '\' counts as one, as paths from the Windows build do.
std::wstring FileNamePart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The extension with its dot, empty when the name has none.
std::wstring ExtensionOf(const std::wstring& path) {
  const std::wstring name = FileNamePart(path);
  // The folder part is already gone, so a dot in a folder's name does not count. The last dot
  // decides: "a.tar.gz" gives ".gz", and ".profile" is extension as a whole.
  const std::size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

}  // namespace

// The two flags at the end of each call are manyFiles and mediaInfo. Only audio and video kinds
// ask for media information.
PageFileRule GetPageFileRule(int pageKind) {
  switch (pageKind) {
    case PAGE_KIND_TEXT_TO_AUDIO:
      return Rule(L"*.txt", L"txt文件(", 4, true, false);
    case PAGE_KIND_AUDIO_TO_TEXT:
    case PAGE_KIND_AUDIO_MERGE:
    case PAGE_KIND_AUDIO_CONVERT:
      return Rule(kAudioPattern, L"音频文件(", 2, true, true);
    case PAGE_KIND_VIDEO_TO_AUDIO:
    case PAGE_KIND_VIDEO_TO_TEXT:
      return Rule(kVideoPattern, L"视频文件(", 1, true, true);
    case PAGE_KIND_VIDEO_DUBBING:
      return Rule(kVideoPattern, L"视频文件(", 1, false, true);
    case PAGE_KIND_IMAGE_OCR:
    case PAGE_KIND_IMAGE_TRANSLATE:
      return Rule(kImagePattern, L"图片(", 3, false, false);
    case PAGE_KIND_DOC_TRANSLATE:
      return Rule(kDocumentPattern, L"文档(", 5, false, false);
    case PAGE_KIND_AUDIO_SPLIT:
    case PAGE_KIND_AUDIO_CUT:
      return Rule(kAudioPattern, L"音频文件(", 2, false, true);
    default:
      return {};
  }
}

// The image and document kinds take files but have no case here, so they get the empty answer.
std::wstring GetPageSubFolder(int pageKind) {
  switch (pageKind) {
    case PAGE_KIND_TEXT_TO_AUDIO:
      return L"专业配音/";
    case PAGE_KIND_AUDIO_TO_TEXT:
      return L"录音转文字/";
    case PAGE_KIND_VIDEO_TO_AUDIO:
      return L"视频转语音/";
    case PAGE_KIND_VIDEO_TO_TEXT:
      return L"视频转文字/";
    case PAGE_KIND_VIDEO_DUBBING:
      return L"视频配音/";
    case PAGE_KIND_AUDIO_SPLIT:
      return L"音频分割/";
    case PAGE_KIND_AUDIO_CUT:
      return L"音频裁剪/";
    case PAGE_KIND_AUDIO_MERGE:
      return L"音频合并/";
    case PAGE_KIND_AUDIO_CONVERT:
      return L"音频转换/";
    default:
      return {};
  }
}

std::vector<std::wstring> PatternExtensions(const std::wstring& pattern) {
  std::vector<std::wstring> pieces;
  SplitWString(L";", pieces, pattern);
  std::vector<std::wstring> extensions;
  for (std::wstring piece : pieces) {
    if (!piece.empty() && piece[0] == L'*') piece.erase(0, 1);
    // A lone "*" is empty by now and stands for no extension. The test also keeps piece[0] below
    // on a real character.
    if (piece.empty()) continue;
    // "*avi" in the video pattern: taken as it stands it would never match a file's extension,
    // and dropped or folder-picked AVI files would vanish without a word.
    if (piece[0] != L'.') piece.insert(0, 1, L'.');
    extensions.push_back(piece);
  }
  return extensions;
}

// "Song.Mp3" gives "MP3". A name ending in a bare dot has the extension "." and so gives an empty
// text, not the one for a missing extension.
std::wstring MakeExtName(const std::wstring& path) {
  std::wstring ext = ExtensionOf(path);
  if (ext.empty()) return L"未知";
  ext.erase(0, 1);
  for (wchar_t& c : ext) c = AsciiUpper(c);
  return ext;
}

std::wstring StatusText(int status) {
  switch (status) {
    case 2:
      return L"排队中";
    case 3:
      return L"转换中";
    case 4:
      return L"转换失败";
    case 5:
      return L"转换成功";
    default:
      return L"待转换";
  }
}

// 3725000 ms gives "01:02:05". Hours are not wrapped and may take more than two digits. Less than
// a second but above 0 gives "00:00:00", not the dashes.
std::wstring DurationText(int64_t durationMs) {
  if (durationMs <= 0) return L"--";
  const int64_t seconds = durationMs / 1000;
  std::wstring text;
  FormatWString(text, L"%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return text;
}

// The hour is left out: 3725000 ms gives "02:05".
std::wstring PlayTimeText(int64_t ms) {
  const int64_t seconds = ms > 0 ? ms / 1000 : 0;
  std::wstring text;
  FormatWString(text, L"%02d:%02d", static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60));
  return text;
}

namespace {

// The name part split into what may be shortened (the source's name, or the tag without a
// source) and what follows it unchanged.
struct NameParts {
  std::wstring stem;
  std::wstring after;
};

// "in/Clip.MP4" with the tag "cut" gives the stem "Clip" and the rest "(mp4)_cut". Without a
// source the tag itself is the stem, so it is then the part that may be shortened.
NameParts SplitOutputName(const std::wstring& sourcePath, const std::wstring& tag) {
  if (sourcePath.empty()) return {VisibleNameStem(tag), {}};
  NameParts parts{FileNamePart(sourcePath), {}};
  std::wstring& name = parts.stem;
  const std::wstring ext = ExtensionOf(sourcePath);
  if (ext.empty()) {
    parts.after = L"(未知)";
  } else {
    // Only copies at the end go: "a.mp4.mp4" is "a", while "a.mp4_b.mp4" keeps its middle.
    while (name.size() >= ext.size() &&
           name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
      // The extension holds at least its dot, so each pass shortens the name and the loop ends.
      // The comparison minds case: "a.MP4.mp4" loses only ".mp4".
      name.erase(name.size() - ext.size());
    }
    std::wstring lower = ext.substr(1);
    for (wchar_t& c : lower) c = AsciiLower(c);
    parts.after = L"(" + lower + L")";
  }
  if (!tag.empty()) parts.after += L"_" + tag;
  // Done after the extension is cut off, so that VisibleNameStem sees the bare name.
  parts.stem = VisibleNameStem(parts.stem);
  return parts;
}

}  // namespace

std::wstring OutputNamePart(const std::wstring& sourcePath, const std::wstring& tag) {
  const NameParts parts = SplitOutputName(sourcePath, tag);
  return parts.stem + parts.after;
}

std::wstring OutputFileName(const std::wstring& sourcePath, const std::wstring& tag,
                            const std::wstring& rest, const std::wstring& ext, int number) {
  const NameParts parts = SplitOutputName(sourcePath, tag);
  // The time in rest is joined to the part that stays whole, so shortening takes characters from
  // the stem alone.
  return NumberedFileName(parts.stem, parts.after + rest, ext, number);
}

std::wstring OutputTimeText(int64_t secondsSince1970) {
  const std::time_t t = static_cast<std::time_t>(secondsSince1970);
  // localtime_r fills this local struct instead of a shared one. tm_mon counts from 0, hence the 1
  // added below. The text has no year, so equal texts can come from different years.
  std::tm local{};
  localtime_r(&t, &local);
  std::wstring text;
  FormatWString(text, L"%02d月%02d日%02d时%02d分%02d秒", local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The figures serve the text alone; no file is checked against them here. The temporary strings
// behind the %ls arguments live until their FormatWString call has returned.
std::wstring LimitTipText(int pageKind) {
  std::wstring text;
  if (pageKind == PAGE_KIND_VIDEO_DUBBING) {
    FormatWString(text, L"{f 0}{c #b8b8b9}视频时长不超过{/c}{c #007aff}%ls{/c}{/f}",
                  (FormatDuration(1800) + L"钟").c_str());
  } else if (pageKind == PAGE_KIND_IMAGE_OCR || pageKind == PAGE_KIND_IMAGE_TRANSLATE) {
    FormatWString(text,
                  L"{f 0}{c #b8b8b9}图片支持{/c}{c #007aff}png、jpg、jpeg、bmp{/c}{c "
                  L"#b8b8b9}等格式，图片大小不超过{/c}{c #007aff}%ls{/c}{/f}",
                  FormatFileSize(10485760).c_str());
  } else if (pageKind == PAGE_KIND_DOC_TRANSLATE) {
    FormatWString(text,
                  L"{f 0}{c #b8b8b9}文件支持{/c}{c #007aff}txt、docx{/c}{c "
                  L"#b8b8b9}等格式，文档大小不超过{/c}{c #007aff}%ls{/c}{/f}",
                  FormatFileSize(2097152).c_str());
  }
  return text;
}
