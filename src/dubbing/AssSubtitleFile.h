#pragma once

#include <cstdint>
#include <string>

#include "dubbing/TimeAxisElementData.h"

// The subtitle file that the dubbing export burns into the video.
struct AssSubtitleStyle {
  std::wstring fontName;  // the face name the font file registers
  int fontSize = 40;      // the characters' size (the font's em) in video pixels, as previewed
  uint32_t colour = 0xFFFFFFFF;  // 0xAARRGGBB; its alpha is not used
  int transparency = 0;          // 0 opaque ... 100 invisible
  // The font's whole height per em (SubtitleFontHeightPerEm): the file's font size is the
  // characters' size times it, as the burner reads a font size as the whole height.
  double heightPerEm = 1.0;
  bool bold = false;  // the face is its family's bold
};

// "h:m:s.c" without padding (61050 ms is "0:1:1.5"); negative times count as 0.
std::string FormatAssTime(int ms);

// "&H" and alpha, blue, green, red as lower-case hexadecimal bytes.
std::string FormatAssColour(uint32_t colour, int transparency);

// The whole file: LF line ends, no LF after the last line, one dialogue line per subtitle in the
// order of their ids. The text shows as typed: braces, backslashes and line breaks are escaped.
std::string BuildAssContent(int videoWidth, int videoHeight, const AssSubtitleStyle& style,
                            const SubtitleElementMap& subtitles);

// Writes the content into folder under its MD5 digest + ".ass" and gives the full path in
// path. A file already there is reused only when it holds exactly this content (a short file
// from a full disk is replaced); the write goes through a temporary file and a rename. False
// when the file could not be written.
bool WriteAssFile(const std::string& content, const std::wstring& folder, std::wstring& path);
