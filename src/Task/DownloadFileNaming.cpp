/*
 * Decides what a downloaded file is called, where it is stored and whether its address may be
 * fetched at all. Extensions come either from the URL text or from a content type looked up in one
 * keyword table per kind. The functions keep no state, so they can be called in any order and from
 * several threads.
 */
#include "Task/DownloadFileNaming.h"

#include "base/AppPaths.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace {

struct TypeRule {
  const char* keyword;
  const wchar_t* extension;
};

// Searched in order; the first keyword found decides.
constexpr TypeRule kPictures[] = {{"png", L".png"}, {"gif", L".gif"}, {"bmp", L".bmp"},
                                  {"ico", L".ico"}, {"jpg", L".jpg"}, {"jpeg", L".jpg"}};
constexpr TypeRule kAudio[] = {{"audio/mpeg", L".mp3"},
                               {"wav", L".wav"},
                               {"audio/mp4", L".aac"},
                               {"wma", L".wma"},
                               {"audio/ogg", L".ogg"}};
constexpr TypeRule kVideo[] = {
    {"mp4", L".mp4"}, {"quicktime", L".mov"},  {"wmv", L".wmv"},         {"x-msvideo", L".avi"},
    {"flv", L".flv"}, {"x-matroska", L".mkv"}, {"video/mpeg", L".mpeg"}, {"ogg", L".ogg"}};
// Order matters where one keyword contains another: "gzip" stands before "zip" and "docx" before
// "doc", or the shorter one would match first.
constexpr TypeRule kDocuments[] = {{"pdf", L".pdf"},   {"xml", L".xml"},   {"gzip", L".gzip"},
                                   {"zip", L".zip"},   {"docx", L".docx"}, {"doc", L".doc"},
                                   {"xlsx", L".xlsx"}, {"xls", L".xls"},   {"pptx", L".pptx"},
                                   {"ppt", L".ppt"},   {"txt", L".txt"}};

// Keywords are searched anywhere in the line and case-sensitively, so the caller has to pass it
// lower-cased.
template <std::size_t N>
const wchar_t* Match(const TypeRule (&rules)[N], const std::string& line) {
  for (const TypeRule& rule : rules) {
    if (line.find(rule.keyword) != std::string::npos) return rule.extension;
  }
  return nullptr;
}

const wchar_t* MatchKind(int kind, const std::string& line) {
  switch (kind) {
    case 0:
      return Match(kPictures, line);
    case 1:
      return Match(kAudio, line);
    case 2:
      return Match(kVideo, line);
    case 3:
      return Match(kDocuments, line);
    default:
      return nullptr;
  }
}

// The array is indexed by kind 0 to 3; the range test keeps other values, negative ones included,
// from reading outside it.
const wchar_t* DefaultExtension(int kind) {
  static const wchar_t* const kDefaults[] = {L".jpg", L".mp3", L".mp4", L".txt"};
  return kind >= 0 && kind < 4 ? kDefaults[kind] : L"";
}

}  // namespace

std::wstring UrlSegmentExtension(const std::string& url) {
  const std::size_t slash = url.rfind('/');
  if (slash == std::string::npos) return {};
  const std::size_t dot = url.rfind('.');
  // A last dot before the last slash belongs to a host or folder: "x.y/file" yields nothing,
  // "x.y/file.png" yields ".png".
  if (dot == std::string::npos || dot < slash) return {};
  return platform::Utf8ToWideString(url.substr(dot));
}

std::wstring ExtensionForContentType(int kind, const std::string& lowerHeaderLine) {
  if (kind == 4) {
    // Groups are tried from pictures to documents, so "audio/mp4" is caught by the audio table as
    // ".aac" before the video table's "mp4" is looked at.
    for (int group = 0; group < 4; ++group) {
      if (const wchar_t* found = MatchKind(group, lowerHeaderLine)) return found;
    }
    return {};
  }
  if (const wchar_t* found = MatchKind(kind, lowerHeaderLine)) return found;
  return DefaultExtension(kind);
}

std::wstring StoreFolderOfKind(int kind) {
  switch (kind) {
    case 0:
      return GetStoreImageDir();
    case 1:
      return GetStoreAudioDir();
    case 2:
      return GetStoreVideoDir();
    case 3:
      return GetStoreDocDir();
    default:
      return GetStoreOtherDir();
  }
}

bool IsFetchableUrl(const std::string& url) {
  if (url.empty()) return false;
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos) return true;
  std::string scheme = url.substr(0, colon);
  // Schemes are case-insensitive, so "HTTPS" passes as "https". The unsigned char parameter
  // matters because tolower is undefined for negative values.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https";
}
