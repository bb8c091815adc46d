/*
 * Prepares text and paths for FFmpeg's argv: values escaped for a filter graph, paths made
 * absolute, and the finished list joined into a log line that is never parsed again here.
 */
#include "media/FFmpegArgs.h"

#include "platform/Unicode.h"

#include <filesystem>
#include <system_error>

namespace {

std::wstring EscapeChars(const std::wstring& text, const std::wstring& special) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (const wchar_t ch : text) {
    if (special.find(ch) != std::wstring::npos) out += L'\\';
    out += ch;
  }
  return out;
}

}  // namespace

std::wstring EscapeFilterValue(const std::wstring& text) {
  // The inner call serves the option parser, which reads last, so its backslashes are escaped
  // again for the graph parser: "a:b" becomes "a\:b" and then "a\\:b".
  return EscapeChars(EscapeChars(text, L"\\':"), L"\\'[],;");
}

std::wstring FFmpegPathArg(const std::wstring& path) {
  if (path.empty() || path[0] == L'/') return path;
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(platform::WideToUtf8String(path), error);
  // Without a current folder, "./" still keeps a leading "-" from reading as an option.
  if (error) return L"./" + path;
  return platform::Utf8ToWideString(absolute.string());
}

std::wstring JoinArgsForLog(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const std::wstring& arg : args) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\"'") == std::wstring::npos) {
      line += arg;
      continue;
    }
    line += L'"';
    for (const wchar_t ch : arg) {
      if (ch == L'"' || ch == L'\\') line += L'\\';
      line += ch;
    }
    line += L'"';
  }
  return line;
}
