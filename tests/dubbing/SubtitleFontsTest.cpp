/*
 * Pins the tables and helpers behind the subtitle font list: what can be downloaded, which
 * installed families stand in for the usual Chinese names, where a download is stored and whether
 * the stored file is a font at all. The cases are independent and need no network. Only the last
 * touches the disk, through a temporary folder of its own.
 */
#include "dubbing/SubtitleFonts.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

TEST(SubtitleFontsTest, Tables) {
  // Position and file number are unrelated: index 6 holds font9 and index 19 holds font21, so
  // inserting or reordering entries breaks these checks.
  const auto& fonts = DownloadableFonts();
  ASSERT_EQ(fonts.size(), 20u);
  EXPECT_EQ(fonts[0].displayName, L"思源黑体");
  EXPECT_EQ(fonts[0].info.faceName, L"思源黑体 CN Regular");
  EXPECT_EQ(fonts[6].info.url, "/font/font9.TTF");
  EXPECT_EQ(fonts[12].image, L"14.png");
  EXPECT_EQ(fonts[19].info.url, "/font/font21.ttf");
  ASSERT_NE(FindDownloadableFont(L"站酷快乐体"), nullptr);
  EXPECT_EQ(FindDownloadableFont(L"站酷快乐体")->info.faceName, L"站酷快乐体2016修订版");
  EXPECT_EQ(FindDownloadableFont(L"宋体"), nullptr);
}

TEST(SubtitleFontsTest, SystemNamesMapToInstalledFamilies) {
  struct Case {
    std::vector<std::wstring> installed;
    std::vector<std::pair<std::wstring, std::wstring>> expected;
  } cases[] = {
      {{L"黑体", L"楷体", L"宋体", L"仿宋"},
       {{L"仿宋", L"仿宋"}, {L"宋体", L"宋体"}, {L"楷体", L"楷体"}, {L"黑体", L"黑体"}}},
      {{L"Noto Sans CJK SC", L"Noto Serif CJK SC", L"DejaVu Sans"},
       {{L"宋体", L"Noto Serif CJK SC"}, {L"黑体", L"Noto Sans CJK SC"}}},
      {{L"@黑体", L"AR PL UKai CN", L"WenQuanYi Micro Hei"},
       {{L"楷体", L"AR PL UKai CN"}, {L"黑体", L"WenQuanYi Micro Hei"}}},
      {{L"DejaVu Sans"}, {}},
  };
  // The vectors are compared in order, so the result must keep its own fixed sequence whatever the
  // installed order. A name without a substitute is left out, and "@黑体" does not count as 黑体.
  for (const Case& c : cases) {
    std::vector<std::pair<std::wstring, std::wstring>> got;
    for (const SystemFontChoice& choice : MapSystemFonts(c.installed))
      got.emplace_back(choice.name, choice.family);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(SubtitleFontsTest, LocalPathOfADownload) {
  EXPECT_EQ(GetSubtitleFontPath("https://dl.example/font/font1.ttf", L"/s/Font/"),
            L"/s/Font/font1.ttf");
  EXPECT_EQ(GetSubtitleFontPath("/font/font9.TTF", L"/s/Font"), L"/s/Font/font9.TTF");
  // With no slash, nothing after the last one, or "..", there is no usable file name, and the
  // answer is an empty path.
  EXPECT_EQ(GetSubtitleFontPath("font1.ttf", L"/s/Font/"), L"");
  EXPECT_EQ(GetSubtitleFontPath("https://x/font/", L"/s/Font/"), L"");
  EXPECT_EQ(GetSubtitleFontPath("https://x/font/..", L"/s/Font/"), L"");
}

TEST(SubtitleFontsTest, DownloadedFileMustLookLikeAFont) {
  testing_support::TempFolder dir;
  // The explicit length 4 is needed because the literal begins with a zero byte, which would
  // otherwise make an empty string.
  dir.Write("ok.ttf", std::string("\0\1\0\0", 4) + std::string(100, 'x'));
  dir.Write("ok.otf", "OTTO" + std::string(100, 'x'));
  dir.Write("page.ttf", "<html><body>404 not found</body></html>");
  // Its first four bytes match ok.otf, but a file this short must still be refused.
  dir.Write("short.ttf", "OTTO");
  EXPECT_TRUE(LooksLikeFontFile(dir.Wide("ok.ttf")));
  EXPECT_TRUE(LooksLikeFontFile(dir.Wide("ok.otf")));
  EXPECT_FALSE(LooksLikeFontFile(dir.Wide("page.ttf")));
  EXPECT_FALSE(LooksLikeFontFile(dir.Wide("short.ttf")));
  EXPECT_FALSE(LooksLikeFontFile(dir.Wide("missing.ttf")));
}

}  // namespace
