#pragma once

#include <map>
#include <string>
#include <vector>

// The subtitle fonts of the dubbing page: four system families and twenty fonts fetched on
// demand from the download server.

struct DownloadFontInfo {
  std::wstring faceName;  // the family the font file registers
  std::string url;
};

struct DownloadableFont {
  std::wstring displayName;
  DownloadFontInfo info;
  std::wstring image;  // preview picture in the skin's font folder
};

// In the order of the list; the addresses are relative to the download server's root.
const std::vector<DownloadableFont>& DownloadableFonts();
// By display name; null for a system font.
const DownloadableFont* FindDownloadableFont(const std::wstring& displayName);

// The names the page offers from the system: "黑体", "楷体", "宋体", "仿宋".
const std::vector<std::wstring>& SystemFontAllowList();

// A name of the allow-list with the installed family that draws it.
struct SystemFontChoice {
  std::wstring name;
  std::wstring family;
};

// The allow-list names that an installed family can draw, ordered by UTF-16 code units of the
// name. A family of that very name wins; otherwise a family of the same style that Linux
// systems install (Noto CJK, AR PL, WenQuanYi) stands in for it. Families starting with "@" are
// never taken.
std::vector<SystemFontChoice> MapSystemFonts(const std::vector<std::wstring>& installedFamilies);

// The font folder followed by the address's text after its last "/"; empty without a "/".
std::wstring GetSubtitleFontPath(const std::string& url, const std::wstring& fontDir);

// Whether the file holds a single TrueType or OpenType font by its header and is of a sane
// size: checked before any font parser sees a downloaded file.
bool LooksLikeFontFile(const std::wstring& path);
