#include "base/DownloadPartNames.h"

#include <algorithm>

namespace {

constexpr std::string_view kPartEnd = "_tmp";
constexpr std::string_view kRecordEnd = ".validator";

// Removes the ASCII `end` from the name when the name ends with it.
bool RemoveEnd(std::wstring_view& name, std::string_view end) {
  if (name.size() < end.size() ||
      !std::equal(end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
                  [](char a, wchar_t b) { return static_cast<wchar_t>(a) == b; })) {
    return false;
  }
  name.remove_suffix(end.size());
  return true;
}

}  // namespace

std::string DownloadPartPath(const std::string& targetPath, int index) {
  return targetPath + std::string(kPartEnd) + (index == 0 ? std::string() : std::to_string(index));
}

std::string ResumeRecordPath(const std::string& partPath) {
  return partPath + std::string(kRecordEnd);
}

std::wstring_view DownloadTargetName(std::wstring_view name) {
  std::wstring_view part = name;
  RemoveEnd(part, kRecordEnd);
  // The index after the part's end is written without leading zeros, and none for the first.
  const std::size_t last = part.find_last_not_of(L"0123456789");
  const std::size_t digits = last == std::wstring_view::npos ? part.size() : part.size() - last - 1;
  if (digits > 0 && part[part.size() - digits] == L'0') return name;
  part.remove_suffix(digits);
  return RemoveEnd(part, kPartEnd) ? part : name;
}
