#pragma once

#include <string>

// The preview draws a subtitle's size as the font's em (the characters' size); the burner of
// the export reads the subtitle file's font size as the font's whole height, its ascent plus
// its descent as Windows measures them. This is that height per em for the font the preview
// draws with, a font file or a family (1.448 for Noto Sans CJK), so that the file's size is the
// preview's size times it. 1 when the font's tables cannot be read. Needs the GUI application
// object.
double SubtitleFontHeightPerEm(const std::wstring& font);
