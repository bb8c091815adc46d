#include "dubbing/AssSubtitleFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Md5.h"
#include "base/RunLeftovers.h"
#include "media/DubbingCommand.h"

std::string FormatAssTime(int ms) {
  const int t = ms < 0 ? 0 : ms;
  const int hours = t / 3600000;
  const int rest = t / 1000 - hours * 3600;
  char text[48];
  std::snprintf(text, sizeof text, "%d:%d:%d.%d", hours, rest / 60, rest % 60, (t % 1000) / 10);
  return text;
}

std::string FormatAssColour(uint32_t colour, int transparency) {
  const int t = transparency < 0 ? 0 : (transparency > 100 ? 100 : transparency);
  char text[16];
  std::snprintf(text, sizeof text, "&H%02x%02x%02x%02x", t * 255 / 100, colour & 0xFF,
                (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

namespace {

// The style's side margins and bottom margin (MarginL, MarginR, MarginV).
constexpr int kSideMargins = 5 + 5;
constexpr int kBottomMargin = 20;

bool IsWide(wchar_t ch) {
  const auto c = static_cast<uint32_t>(ch);
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x1F000;
}

// A guess, on the wide side, of a character's width in hundredths of the em: the burner's
// fonts are not at hand here, and a guess too wide only breaks a line a little early.
int CharWidth(wchar_t ch) {
  if (IsWide(ch)) return 100;
  if (ch == L'm' || ch == L'w' || ch == L'M' || ch == L'W' || ch == L'@' || ch == L'%' ||
      ch == L'&')
    return 90;
  if (std::wcschr(L" .,;:!'|()[]ijlft", ch) != nullptr) return 35;
  if (ch >= L'A' && ch <= L'Z') return 80;
  if (static_cast<uint32_t>(ch) < 0x80) return 60;
  return 85;
}

// One line of text broken into lines no wider than `width` pixels at `fontSize`: between wide
// characters anywhere, elsewhere at spaces, and inside a word only when it alone is too wide.
std::vector<std::wstring> BreakLine(const std::wstring& text, int fontSize, int width) {
  const int64_t room = int64_t{width} * 100;
  const auto widthOf = [fontSize](const std::wstring& piece) {
    int64_t w = 0;
    for (wchar_t ch : piece) w += int64_t{CharWidth(ch)} * fontSize;
    return w;
  };
  // Words: a run of narrow characters, or one wide character; spaces stay with the word after.
  std::vector<std::wstring> words;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && text[end] == L' ') ++end;
    if (end < text.size() && IsWide(text[end])) {
      ++end;
    } else {
      while (end < text.size() && text[end] != L' ' && !IsWide(text[end])) ++end;
    }
    words.push_back(text.substr(i, end - i));
    i = end;
  }
  std::vector<std::wstring> lines;
  std::wstring line;
  for (std::wstring word : words) {
    if (!line.empty() && widthOf(line + word) > room) {
      lines.push_back(line);
      line.clear();
    }
    // A line that a break began does not start with the spaces of the break.
    if (line.empty() && !lines.empty())
      word.erase(0, std::min(word.size(), word.find_first_not_of(L' ')));
    // A word wider than a whole line goes character by character.
    for (wchar_t ch : word) {
      if (!line.empty() && widthOf(line + ch) > room) {
        lines.push_back(line);
        line.clear();
      }
      line += ch;
    }
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// The file's font size for characters of this size.
int FileFontSize(int emSize, double heightPerEm) {
  return std::max(1, static_cast<int>(std::lround(emSize * heightPerEm)));
}

// The subtitle as dialogue text that stays inside the picture: broken into lines that fit its
// width and, when they would then rise above the picture's top, set in a smaller font.
std::wstring FitSubtitleText(const std::wstring& text, int fontSize, double heightPerEm,
                             int videoWidth, int videoHeight) {
  std::vector<std::wstring> given;
  std::wstring current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' || text[i] == L'\n') {
      if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      given.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  given.push_back(current);
  const int width = videoWidth - kSideMargins;
  const int height = videoHeight - kBottomMargin;
  if (width <= 0 || height <= 0 || fontSize <= 0) return EscapeAssText(text);
  int size = fontSize;
  std::vector<std::wstring> lines;
  for (;;) {
    lines.clear();
    for (const std::wstring& line : given) {
      for (std::wstring& piece : BreakLine(line, size, width)) lines.push_back(std::move(piece));
    }
    // A line takes the font's whole height, and at least 1.2 em with the space between lines.
    if (size <= 1 || size * std::max(1.2, heightPerEm) * static_cast<double>(lines.size()) <=
                         static_cast<double>(height))
      break;
    size = std::max(1, size * 9 / 10);
  }
  std::wstring out;
  if (size != fontSize) out = L"{\\fs" + std::to_wstring(FileFontSize(size, heightPerEm)) + L"}";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 0) out += L"\\N";
    out += EscapeAssText(lines[i]);
  }
  return out;
}

}  // namespace

std::string BuildAssContent(int videoWidth, int videoHeight, const AssSubtitleStyle& style,
                            const SubtitleElementMap& subtitles) {
  std::string out;
  out += "[Script Info]\nScriptType: v4.00+\nWrapStyle: 2\n";
  out += "PlayResX: " + std::to_string(videoWidth) + "\n";
  out += "PlayResY: " + std::to_string(videoHeight) + "\n";
  out += "[V4+ Styles]\n";
  out +=
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";
  // A comma or line break in a font name would shift the style's fields.
  std::wstring font = style.fontName;
  for (wchar_t& ch : font)
    if (ch == L',' || ch == L'\n' || ch == L'\r') ch = L' ';
  out += "Style: Default," + WideToUtf8(font) + "," +
         std::to_string(FileFontSize(style.fontSize, style.heightPerEm)) + "," +
         FormatAssColour(style.colour, style.transparency) + ",&H00000000,&H00000000,&H00000000," +
         std::string(style.bold ? "-1" : "0") + ",0,0,0,100,100,0,0,1,0,0,2,5,5,20,134\n";
  out += "[Events]\n";
  out += "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";
  for (const auto& [id, subtitle] : subtitles) {
    if (!subtitle) continue;
    out += "\nDialogue: 0," + FormatAssTime(subtitle->_begin) + "," +
           FormatAssTime(subtitle->_end) + ",Default,,0,0,0,," +
           WideToUtf8(FitSubtitleText(subtitle->_text, style.fontSize, style.heightPerEm,
                                      videoWidth, videoHeight));
  }
  return out;
}

bool WriteAssFile(const std::string& content, const std::wstring& folder, std::wstring& path) {
  std::wstring target = folder;
  if (!target.empty() && target.back() != L'/') target += L'/';
  target += Utf8ToWide(GetStringMd5(content)) + L".ass";
  std::string existing;
  if (RegularFileExists(target) && ReadFileToString(existing, target) && existing == content) {
    path = target;
    return true;
  }
  CreateDirectoryRecursive(folder);
  if (!WriteRunFile(target, content)) return false;
  path = target;
  return true;
}
