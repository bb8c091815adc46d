#include "dubbing/AssSubtitleFile.h"

#include <cstdio>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Md5.h"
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
  out += "Style: Default," + WideToUtf8(font) + "," + std::to_string(style.fontSize) + "," +
         FormatAssColour(style.colour, style.transparency) +
         ",&H00000000,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,0,0,2,5,5,20,134\n";
  out += "[Events]\n";
  out += "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text";
  for (const auto& [id, subtitle] : subtitles) {
    if (!subtitle) continue;
    out += "\nDialogue: 0," + FormatAssTime(subtitle->_begin) + "," +
           FormatAssTime(subtitle->_end) + ",Default,,0,0,0,," +
           WideToUtf8(EscapeAssText(subtitle->_text));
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
  if (!WriteStringToFile(target, content)) return false;
  path = target;
  return true;
}
