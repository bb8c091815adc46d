/*
 * Sorts a path into a preview kind by testing its lower-cased extension against lists of names,
 * falling back to video.
 */
#include "media/PreviewKind.h"

#include <cwctype>
#include <initializer_list>

namespace {

bool ContainsAny(const std::wstring& ext, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) {
    if (ext.find(name) != std::wstring::npos) return true;
  }
  return false;
}

}  // namespace

PreviewKind PreviewKindOf(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  // Without a dot the extension stays empty, contains none of the names below and so ends as
  // video.
  std::wstring ext = dot == std::wstring::npos ? std::wstring() : path.substr(dot);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  if (ContainsAny(ext, {L"mp3", L"aac", L"wma", L"wav", L"m4a", L"amr"}))
    return PreviewKind::kAudio;
  if (ContainsAny(ext, {L"gif", L"jpg", L"jpeg", L"png", L"bmp", L"tiff", L"webp"}))
    return PreviewKind::kStillPicture;
  if (ContainsAny(ext, {L"txt", L"doc", L"docx", L"pdf"})) return PreviewKind::kDocument;
  return PreviewKind::kVideo;
}
