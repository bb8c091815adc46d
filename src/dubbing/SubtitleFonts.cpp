/*
 * Keeps the fixed tables of fonts on offer and turns their entries into something usable. System
 * names go through MapSystemFonts, which tries the families listed for each name against the
 * installed ones and sorts what it finds. A downloadable font is looked up by display name, its
 * address gives the local path through GetSubtitleFontPath, and LooksLikeFontFile judges a file by
 * size and first bytes. The tables are built on first use and stay unchanged, so references and
 * pointers into them hold for the rest of the run.
 */
#include "dubbing/SubtitleFonts.h"

#include <algorithm>
#include <fstream>

#include "base/Encoding.h"
#include "base/FileUtil.h"

const std::vector<DownloadableFont>& DownloadableFonts() {
  // The display name is the lookup key and need not equal the face name beside it: 思源黑体-粗
  // registers as 思源黑体 CN Heavy Bold.
  static const std::vector<DownloadableFont> kFonts = {
      {L"思源黑体", {L"思源黑体 CN Regular", "/font/font1.ttf"}, L"1.png"},
      {L"思源黑体-粗", {L"思源黑体 CN Heavy Bold", "/font/font5.ttf"}, L"2.png"},
      {L"思源黑体-细", {L"思源黑体CN Light", "/font/font6.ttf"}, L"3.png"},
      {L"思源宋体", {L"思源宋体 CN", "/font/font4.ttf"}, L"4.png"},
      {L"思源宋体-粗", {L"思源宋体CN Bold", "/font/font2.ttf"}, L"5.png"},
      {L"思源宋体-细", {L"思源宋体 CN Light", "/font/font3.ttf"}, L"6.png"},
      {L"Varlo竹石体", {L"Varlo竹石体-Regular", "/font/font9.TTF"}, L"7.png"},
      {L"Varlo竹石体-粗", {L"Varlo竹石体-Bold", "/font/font7.TTF"}, L"8.png"},
      {L"Varlo竹石体-细", {L"Varlo竹石体-Light", "/font/font8.TTF"}, L"9.png"},
      {L"Tesmin男神体", {L"Tesmin男神体", "/font/font10.otf"}, L"10.png"},
      {L"Tesmin骚包体", {L"Tesmin骚包体", "/font/font11.otf"}, L"11.png"},
      {L"Tesmin真帅体", {L"Tesmin真帅体", "/font/font12.otf"}, L"12.png"},
      {L"庞门正道标题体3.0", {L"庞门正道标题体3.0", "/font/font14.ttf"}, L"14.png"},
      {L"庞门正道粗书体6.0", {L"庞门正道粗书体6.0", "/font/font15.ttf"}, L"15.png"},
      {L"庞门正道轻松体", {L"庞门正道轻松体", "/font/font16.otf"}, L"16.png"},
      {L"文泉驿微米黑", {L"文泉驿微米黑", "/font/font17.TTF"}, L"17.png"},
      {L"站酷高端黑", {L"站酷高端黑", "/font/font18.TTF"}, L"18.png"},
      {L"站酷酷黑", {L"站酷酷黑", "/font/font19.TTF"}, L"19.png"},
      {L"站酷快乐体", {L"站酷快乐体2016修订版", "/font/font20.TTF"}, L"20.png"},
      {L"站酷文艺体", {L"站酷文艺体", "/font/font21.ttf"}, L"21.png"},
  };
  return kFonts;
}

const DownloadableFont* FindDownloadableFont(const std::wstring& displayName) {
  // The match is exact. The result points into the static table, so callers must not free it.
  for (const DownloadableFont& font : DownloadableFonts())
    if (font.displayName == displayName) return &font;
  return nullptr;
}

const std::vector<std::wstring>& SystemFontAllowList() {
  // Each name here needs a key in StandIns: MapSystemFonts looks it up with at(), which throws on
  // a missing one.
  static const std::vector<std::wstring> kNames = {L"黑体", L"楷体", L"宋体", L"仿宋"};
  return kNames;
}

namespace {

// Families that draw the style of each name, best first; the Windows names come first so a
// system that has them installed keeps them.
const std::map<std::wstring, std::vector<std::wstring>>& StandIns() {
  static const std::map<std::wstring, std::vector<std::wstring>> kStandIns = {
      {L"黑体",
       {L"黑体", L"SimHei", L"Noto Sans CJK SC", L"Source Han Sans SC", L"Source Han Sans CN",
        L"WenQuanYi Zen Hei", L"WenQuanYi Micro Hei", L"Droid Sans Fallback"}},
      {L"楷体", {L"楷体", L"KaiTi", L"AR PL UKai CN", L"AR PL KaitiM GB"}},
      {L"宋体",
       {L"宋体", L"SimSun", L"Noto Serif CJK SC", L"Source Han Serif SC", L"Source Han Serif CN",
        L"AR PL UMing CN", L"AR PL SungtiL GB"}},
      {L"仿宋", {L"仿宋", L"FangSong", L"FangSong_GB2312"}},
  };
  return kStandIns;
}

// The UTF-16 order the list keeps; on Linux wchar_t holds whole code points.
bool Utf16Less(const std::wstring& a, const std::wstring& b) {
  const auto units = [](const std::wstring& s) {
    std::u16string out;
    for (wchar_t ch : s) {
      const uint32_t cp = static_cast<uint32_t>(ch);
      // Code points above 0xFFFF become a surrogate pair: U+20000 gives D840 DC00 and so sorts
      // before U+FF01, although its code point is larger.
      if (cp > 0xFFFF) {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(cp);
      }
    }
    return out;
  };
  return units(a) < units(b);
}

}  // namespace

std::vector<SystemFontChoice> MapSystemFonts(const std::vector<std::wstring>& installedFamilies) {
  std::vector<SystemFontChoice> choices;
  for (const std::wstring& name : SystemFontAllowList()) {
    // The first installed candidate wins and ends the search, so a name yields at most one choice,
    // whatever the order of installedFamilies. A name with no installed candidate is left out.
    for (const std::wstring& family : StandIns().at(name)) {
      const bool installed = std::any_of(
          installedFamilies.begin(), installedFamilies.end(),
          [&](const std::wstring& f) { return !f.empty() && f[0] != L'@' && f == family; });
      if (installed) {
        choices.push_back({name, family});
        break;
      }
    }
  }
  // The result does not follow the allow-list: with all four found, the first characters 4EFF,
  // 5B8B, 6977 and 9ED1 give 仿宋, 宋体, 楷体, 黑体.
  std::sort(choices.begin(), choices.end(),
            [](const SystemFontChoice& a, const SystemFontChoice& b) {
              return Utf16Less(a.name, b.name);
            });
  return choices;
}

std::wstring GetSubtitleFontPath(const std::string& url, const std::wstring& fontDir) {
  const std::size_t slash = url.rfind('/');
  // An address ending in "/" has no file name and gives an empty path too.
  if (slash == std::string::npos || slash + 1 >= url.size()) return {};
  const std::string name = url.substr(slash + 1);
  // A name from an address never climbs out of the font folder.
  if (name == "." || name == ".." || name.find('\\') != std::string::npos) return {};
  std::wstring folder = fontDir;
  // An empty folder gets no slash, which would turn the bare name into a path at the root.
  // "/font/font1.ttf" with folder "fonts" gives "fonts/font1.ttf".
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder + Utf8ToWide(name);
}

bool LooksLikeFontFile(const std::wstring& path) {
  constexpr uint64_t kMaxFontSize = 64ull * 1024 * 1024;
  uint64_t size = 0;
  // Twelve bytes is the length of the header that opens a TrueType or OpenType file; a file of
  // exactly 64 MiB still passes.
  if (!GetFileSizeByPath(path, size) || size < 12 || size > kMaxFontSize) return false;
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  unsigned char head[4] = {};
  if (!in.read(reinterpret_cast<char*>(head), 4)) return false;
  const std::string tag(reinterpret_cast<char*>(head), 4);
  // The first tag starts with a zero byte, so its length must be given or the string would end up
  // empty. Font collections start with "ttcf" and are refused.
  return tag == std::string("\0\1\0\0", 4) || tag == "OTTO" || tag == "true";
}
