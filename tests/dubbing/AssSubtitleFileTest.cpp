#include "dubbing/AssSubtitleFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Md5.h"
#include "dubbing/DubbingTestData.h"
#include "support/TempFolder.h"

using namespace dubbing_test;

namespace {

const char kHeader[] =
    "[Script Info]\nScriptType: v4.00+\nWrapStyle: 2\nPlayResX: 1280\nPlayResY: 720\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
    "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n";

TEST(AssSubtitleFileTest, GoldenFile) {
  SubtitleElementMap subs;
  subs["{A}"] = Line(L"你好", 1500, 3250);
  const std::string content = BuildAssContent(1280, 720, {L"宋体", 40, 0xFFFFFFFF, 0}, subs);
  EXPECT_EQ(content, std::string(kHeader) +
                         "Style: Default,宋体,40,&H00ffffff,&H00000000,&H00000000,&H00000000,0,0,0,"
                         "0,100,100,0,0,1,0,0,2,5,5,20,134\n[Events]\n"
                         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                         "Effect, Text\nDialogue: 0,0:0:1.50,0:0:3.25,Default,,0,0,0,,你好");
}

// The file's size is the characters' size times the font's whole height per em; lines are
// fitted to the picture by that height too, and a size shrunk to fit is given the same way.
TEST(AssSubtitleFileTest, FontSizeIsTheCharactersSizeTimesTheFontsHeight) {
  SubtitleElementMap subs;
  subs["{A}"] = Line(L"你好", 0, 1000);
  AssSubtitleStyle style{L"Noto Sans CJK SC", 40, 0xFFFFFFFF, 0, 1.448};
  EXPECT_NE(BuildAssContent(1280, 720, style, subs).find("Style: Default,Noto Sans CJK SC,58,"),
            std::string::npos);
  // Eight lines of 100-px characters take 1158 px: shrunk in steps of a tenth until the
  // lines, each the font's whole height, fit the 700 px above the margin (at 57 px: 660 px),
  // and the shrunk size is written as a file size too.
  subs["{A}"] = Line(L"一\n二\n三\n四\n五\n六\n七\n八", 0, 1000);
  style.fontSize = 100;
  const std::string content = BuildAssContent(1280, 720, style, subs);
  EXPECT_NE(content.find("Style: Default,Noto Sans CJK SC,145,"), std::string::npos);
  EXPECT_NE(content.find(",,{\\fs83}一\\N二"), std::string::npos) << content;
}

// A bold face is asked for as its family's bold: by the family alone the burner takes the
// family's regular face, whatever file was chosen.
TEST(AssSubtitleFileTest, TheStyleAsksForABoldFaceAsBold) {
  SubtitleElementMap subs;
  subs["{A}"] = Line(L"你好", 0, 1000);
  for (bool bold : {false, true}) {
    AssSubtitleStyle style{L"Noto Sans CJK SC", 40, 0xFFFFFFFF, 0, 1.0, bold};
    const std::string fields = bold ? ",-1,0,0,0,100," : ",0,0,0,0,100,";
    EXPECT_NE(BuildAssContent(1280, 720, style, subs)
                  .find("Style: Default,Noto Sans CJK SC,40,&H00ffffff,&H00000000,&H00000000,"
                        "&H00000000" +
                        fields),
              std::string::npos)
        << bold;
  }
}

TEST(AssSubtitleFileTest, TimesAndColours) {
  const std::pair<int, const char*> times[] = {
      {1500, "0:0:1.50"}, {3250, "0:0:3.25"}, {61050, "0:1:1.5"},   {3723004, "1:2:3.0"},
      {0, "0:0:0.0"},     {-40, "0:0:0.0"},   {1800000, "0:30:0.0"}};
  for (auto [ms, text] : times) EXPECT_EQ(FormatAssTime(ms), text) << ms;
  EXPECT_EQ(FormatAssColour(0xFFFFFFFF, 0), "&H00ffffff");
  EXPECT_EQ(FormatAssColour(0xFFFF0000, 50), "&H7f0000ff");
  EXPECT_EQ(FormatAssColour(0x0012A0FE, 100), "&Hfffea012");
  EXPECT_EQ(FormatAssColour(0xFF00FF00, 250), "&Hff00ff00");
}

TEST(AssSubtitleFileTest, UserTextCannotBreakTheFile) {
  SubtitleElementMap subs;
  subs["{B}"] =
      Line(L"{\\pos(0,0)}大\r\nDialogue: 0,0:0:0.0,9:0:0.0,Default,,0,0,0,,injected", 0, 1000);
  subs["{A}"] = Line(L"first\nsecond", 2000, 3000);
  const std::string content = BuildAssContent(1280, 720, {L"A,B", 20, 0xFFFFFFFF, 0}, subs);
  // One dialogue line per subtitle, in id order; no override block opens.
  size_t dialogues = 0;
  for (size_t at = content.find("\nDialogue:"); at != std::string::npos;
       at = content.find("\nDialogue:", at + 1))
    ++dialogues;
  EXPECT_EQ(dialogues, 2u);
  EXPECT_NE(content.find(",,first\\Nsecond\nDialogue"), std::string::npos) << content;
  EXPECT_EQ(content.find("{\\pos"), std::string::npos);
  EXPECT_NE(content.find("\\{"), std::string::npos);
  EXPECT_NE(content.find("Style: Default,A B,20,"), std::string::npos)
      << "a comma would shift the style";
}

TEST(AssSubtitleFileTest, NamedByContentWrittenOnceReplacedWhenShort) {
  testing_support::TempFolder dir;
  SubtitleElementMap subs;
  subs["{A}"] = Line(L"你好", 1500, 3250);
  const std::string content = BuildAssContent(1280, 720, {L"宋体", 40, 0xFFFFFFFF, 0}, subs);
  std::wstring path;
  ASSERT_TRUE(WriteAssFile(content, dir.wstr() + L"/", path));
  EXPECT_EQ(path, dir.wstr() + L"/" + Utf8ToWide(GetStringMd5(content)) + L".ass");
  std::string read;
  ASSERT_TRUE(ReadFileToString(read, path));
  EXPECT_EQ(read, content);
  EXPECT_NE(read.back(), '\n');

  // The same project again: the same name, the file reused.
  std::wstring again;
  ASSERT_TRUE(WriteAssFile(content, dir.wstr(), again));
  EXPECT_EQ(again, path);

  // A short file left by a full disk is replaced, not passed to the export.
  std::ofstream(std::filesystem::path(WideToUtf8(path)), std::ios::binary | std::ios::trunc)
      << "[Script";
  ASSERT_TRUE(WriteAssFile(content, dir.wstr(), again));
  read.clear();
  ASSERT_TRUE(ReadFileToString(read, again));
  EXPECT_EQ(read, content);
}

TEST(AssSubtitleFileTest, UnwritableFolderIsReported) {
  testing_support::TempFolder dir;
  // A file where the folder should be stops even a process that may write anywhere.
  dir.Write("blocked", "x");
  std::wstring path;
  EXPECT_FALSE(WriteAssFile("[Script Info]", dir.Wide("blocked/Temp/"), path));
  EXPECT_TRUE(path.empty());
}

}  // namespace
