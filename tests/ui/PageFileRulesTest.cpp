/*
 * Checks the rules that tie a page kind to the files it accepts, its output subfolder, its tip
 * line and the texts shown for a job. Nearly all tests are tables of inputs and exact expected
 * strings run through free functions, so a change of wording or punctuation in the rules must be
 * made here too. The naming tests build on each other: OutputNamePart makes the source part,
 * OutputFileName joins it to the rest within a byte limit, and OutputStaging must arrive at the
 * same numbered name when it commits against real files in a temporary folder.
 */
#include "ui/PageFileRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/FileUtil.h"
#include "media/FFmpegPaths.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"
#include "ui/PageKind.h"

namespace {

TEST(PageFileRules, EachKindTakesItsFilesAsTheTableSays) {
  struct Case {
    int kind;
    bool takes;
    // A nullptr row leaves filterName unchecked in the loop; two of those rows, whose names embed
    // a whole pattern, are checked after it.
    const wchar_t* name;
    // The rows use 1 for video, 2 for audio, 3 for images, 4 for txt and 5 for txt or docx; 0 goes
    // with the kinds that take no files.
    int fileKind;
    // Not derivable from fileKind: dubbing and video-to-audio both have file kind 1, yet only the
    // latter takes many.
    bool many;
    // True in exactly the rows whose file kind is 1 or 2.
    bool info;
  };
  const std::wstring audio = kAudioPattern;
  const std::wstring video = kVideoPattern;
  // The bare 10 expects the same answer as PAGE_KIND_NONE: no files and file kind 0.
  const Case cases[] = {
      {PAGE_KIND_TEXT_TO_AUDIO, true, L"txt文件(*.txt)", 4, true, false},
      {PAGE_KIND_AUDIO_TO_TEXT, true, nullptr, 2, true, true},
      {PAGE_KIND_VIDEO_TO_AUDIO, true, nullptr, 1, true, true},
      {PAGE_KIND_VIDEO_TO_TEXT, true, nullptr, 1, true, true},
      {PAGE_KIND_VIDEO_DUBBING, true, nullptr, 1, false, true},
      {PAGE_KIND_TASK_CENTER, false, nullptr, 0, false, false},
      {PAGE_KIND_IMAGE_OCR, true, L"图片(*.jpg;*.jpeg;*.png;*.bmp)", 3, false, false},
      {PAGE_KIND_IMAGE_TRANSLATE, true, nullptr, 3, false, false},
      {PAGE_KIND_TEXT_TRANSLATE, false, nullptr, 0, false, false},
      {PAGE_KIND_DOC_TRANSLATE, true, L"文档(*.txt;*.docx)", 5, false, false},
      {PAGE_KIND_AUDIO_SPLIT, true, nullptr, 2, false, true},
      {PAGE_KIND_AUDIO_CUT, true, nullptr, 2, false, true},
      {PAGE_KIND_AUDIO_MERGE, true, nullptr, 2, true, true},
      {PAGE_KIND_AUDIO_CONVERT, true, nullptr, 2, true, true},
      {PAGE_KIND_NONE, false, nullptr, 0, false, false},
      {10, false, nullptr, 0, false, false},
  };
  for (const Case& c : cases) {
    const PageFileRule rule = GetPageFileRule(c.kind);
    EXPECT_EQ(rule.takesFiles, c.takes) << c.kind;
    EXPECT_EQ(rule.fileKind, c.fileKind) << c.kind;
    EXPECT_EQ(rule.manyFiles, c.many) << c.kind;
    EXPECT_EQ(rule.mediaInfo, c.info) << c.kind;
    if (c.name != nullptr) {
      EXPECT_EQ(rule.filterName, c.name) << c.kind;
    }
  }
  EXPECT_EQ(GetPageFileRule(PAGE_KIND_AUDIO_TO_TEXT).filterName, L"音频文件(" + audio + L")");
  EXPECT_EQ(GetPageFileRule(PAGE_KIND_VIDEO_DUBBING).filterName, L"视频文件(" + video + L")");
}

TEST(PageFileRules, SubFoldersByKind) {
  // A folder name carries its trailing slash, and a kind without a folder gives an empty string,
  // so the result can be put in front of a file name either way.
  const std::pair<int, std::wstring> cases[] = {{0, L"专业配音/"},
                                                {1, L"录音转文字/"},
                                                {2, L"视频转语音/"},
                                                {3, L"视频转文字/"},
                                                {4, L"视频配音/"},
                                                {5, L""},
                                                {6, L""},
                                                {9, L""},
                                                {11, L"音频分割/"},
                                                {12, L"音频裁剪/"},
                                                {13, L"音频合并/"},
                                                {14, L"音频转换/"},
                                                {-2, L""}};
  for (const auto& [kind, folder] : cases) EXPECT_EQ(GetPageSubFolder(kind), folder) << kind;
}

TEST(PageFileRules, PatternPiecesBecomeWholeExtensions) {
  const std::vector<std::wstring> video = PatternExtensions(kVideoPattern);
  // The pattern's "*avi" still means ".avi", never a name ending in "avi".
  EXPECT_EQ(video[3], L".avi");
  EXPECT_EQ(video.size(), 14u);
  // An empty entry would fail here as well, because ext[0] of an empty string is the null
  // character.
  for (const std::wstring& ext : video) EXPECT_EQ(ext[0], L'.') << ext;
  EXPECT_EQ(PatternExtensions(L"*.txt"), std::vector<std::wstring>{L".txt"});
  // Empty pieces and a lone star yield no extension at all, rather than an empty one or a bare
  // dot.
  EXPECT_EQ(PatternExtensions(L";*;"), std::vector<std::wstring>{});
}

TEST(PageFileRules, ExtensionNames) {
  // Only a dot in the last path component counts, so "/v.dir/noext" is unknown, and only the text
  // after the last dot is kept. A trailing dot gives an empty name, not the unknown text.
  // Upper-casing touches ASCII letters alone: "wäv" becomes "WäV".
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"/v/movie.mp4", L"MP4"},  {L"/v/noext", L"未知"},   {L"/v/a.tar.gz", L"GZ"},
      {L"/v.dir/noext", L"未知"}, {L"/v/电影.Mkv", L"MKV"}, {L"/v/x.wäv", L"WäV"},
      {L"C:\\v\\y.Wav", L"WAV"},  {L"/v/trailing.", L""},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(MakeExtName(path), ext) << path;
}

TEST(PageFileRules, RowAndTimeTexts) {
  // Values outside 1 to 5 fall back to the text of status 1.
  const std::pair<int, const wchar_t*> statuses[] = {
      {1, L"待转换"},   {2, L"排队中"}, {3, L"转换中"}, {4, L"转换失败"},
      {5, L"转换成功"}, {7, L"待转换"}, {0, L"待转换"}, {-1, L"待转换"}};
  for (const auto& [status, text] : statuses) EXPECT_EQ(StatusText(status), text) << status;

  EXPECT_EQ(DurationText(3723000), L"01:02:03");
  // Input is in milliseconds and fractions are dropped, so a positive time under a second still
  // reads as zero, while 0 and negatives read as "--".
  EXPECT_EQ(DurationText(999), L"00:00:00");
  EXPECT_EQ(DurationText(0), L"--");
  EXPECT_EQ(DurationText(-1), L"--");
  // Hours are not wrapped or cut to two digits: 360000000 ms is 100 hours.
  EXPECT_EQ(DurationText(360000000), L"100:00:00");

  // There is no hour field and the minutes wrap: 3725 seconds is 62 minutes 5 seconds, shown as
  // 02:05.
  EXPECT_EQ(PlayTimeText(3725000), L"02:05");
  EXPECT_EQ(PlayTimeText(0), L"00:00");
  EXPECT_EQ(PlayTimeText(59999), L"00:59");
  EXPECT_EQ(PlayTimeText(-5000), L"00:00");
}

TEST(PageFileRules, OutputNameParts) {
  // The extension moves into brackets in lower case, and repeated copies of it at the end of the
  // stem go too, so "a.mp4.mp4" gives "a(mp4)". A tag follows after an underscore, but with an
  // empty source it stands alone.
  const struct {
    const wchar_t* source;
    const wchar_t* tag;
    const wchar_t* part;
  } cases[] = {
      {L"C:\\v\\movie.MP4", L"", L"movie(mp4)"},
      {L"/v/movie.MP4", L"2", L"movie(mp4)_2"},
      {L"/v/noext", L"", L"noext(未知)"},
      {L"/v/a.mp4.mp4", L"", L"a(mp4)"},
      // Only copies at the end of the name go.
      {L"/v/a.mp4_b.mp4", L"", L"a.mp4_b(mp4)"},
      {L"/v/clip.mp4.v2.mp4", L"", L"clip.mp4.v2(mp4)"},
      {L"", L"tag", L"tag"},
      {L"/视频/会议 记录.Wav", L"", L"会议 记录(wav)"},
      // Names that begin with a dot are hidden: the dots and spaces at the start go, and a
      // name with nothing else gets a stem of its own.
      {L"", L"...然后他笑", L"然后他笑"},
      {L"", L".NET平", L"NET平"},
      {L"", L"..x稿件", L"x稿件"},
      {L"", L"", L"未命名"},
      {L"", L"...", L"未命名"},
      {L"/v/ .hidden.mp4", L"", L"hidden(mp4)"},
      {L"/v/.mp4", L"", L"未命名(mp4)"},
      {L"/v/.bashrc", L"", L"未命名(bashrc)"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputNamePart(c.source, c.tag), c.part) << c.source;
}

TEST(PageFileRules, OutputFileNamesNearTheNameLimitLoseTheEndOfTheSourceName) {
  const std::wstring time = L"_12月15日00时45分06秒";
  // Legal input names of up to 255 bytes: ASCII, three-byte and four-byte characters.
  const std::wstring ascii(251, L'a');
  // 83 characters of three bytes plus ".wav" make 253 bytes, so the source name is legal but
  // leaves little room for the time tag.
  const std::wstring cjk(83, L'录');
  // 62 characters of four bytes, two letters and ".mp3" make 254 bytes. One L'😀' per element
  // relies on a wchar_t wide enough for the whole code point.
  const std::wstring emoji = std::wstring(62, L'😀') + L"ab";
  const struct {
    std::wstring source;
    std::wstring tag;
    std::wstring rest;
    std::wstring stem;  // the name part that may be shortened
    std::wstring kept;  // what must end the name whole
  } cases[] = {
      {L"/in/会议.wav", L"", time + L".txt", L"会议", L"(wav)" + time + L".txt"},
      {L"/in/" + ascii + L".wav", L"", time + L".txt", ascii, L"(wav)" + time + L".txt"},
      {L"/in/" + cjk + L".wav", L"", time + L".txt", cjk, L"(wav)" + time + L".txt"},
      {L"/in/" + emoji + L".mp3", L"", time + L"(12).srt", emoji, L"(mp3)" + time + L"(12).srt"},
      {L"/in/" + cjk + L".txt", L"文件转语音", time + L".mp3", cjk,
       L"(txt)_文件转语音" + time + L".mp3"},
      {L"/in/" + cjk, L"", time + L".srt", cjk, L"(未知)" + time + L".srt"},
      // Without a source the tag is the name, and it is what gets shorter.
      {L"", cjk, time + L".wav", cjk, time + L".wav"},
  };
  for (const auto& c : cases) {
    const std::wstring name = OutputFileName(c.source, c.tag, c.rest);
    SCOPED_TRACE(platform::WideToUtf8String(name));
    const std::size_t bytes = platform::WideToUtf8String(name).size();
    EXPECT_LE(bytes, kMaxMadeUpNameBytes);
    // Must stop the test on failure, since the subtraction below is unsigned and would wrap for a
    // name shorter than the kept part.
    ASSERT_GE(name.size(), c.kept.size());
    EXPECT_EQ(name.substr(name.size() - c.kept.size()), c.kept);
    const std::wstring stem = name.substr(0, name.size() - c.kept.size());
    // What is left must be a prefix of the original stem; a stem that grew fails too, because
    // substr stops at the end of c.stem.
    EXPECT_EQ(c.stem.substr(0, stem.size()), stem);
    if (stem.size() < c.stem.size()) {
      // Shortened no more than one character's bytes short of the limit.
      EXPECT_GT(bytes + 4, kMaxMadeUpNameBytes);
    } else {
      EXPECT_EQ(name, OutputNamePart(c.source, c.tag) + c.rest);
    }
  }
}

// A file put under the output's name while the job ran moves the output to a numbered name at
// the commit: the same name the start gives when it numbers a taken one, so near the length
// limit the number shortens the source's part and the time tag ends the name whole.
TEST(PageFileRules, ANameTakenWhileTheJobRanIsNumberedAsTheStartNumbersIt) {
  const std::wstring time = L"_12月15日04时12分19秒";
  const struct {
    const char* what;
    std::wstring source;
    std::wstring tag;
    // With nine taken the commit needs number 10, one digit longer than 9, so the source part has
    // to be cut afresh for each number.
    int taken;  // names taken at the commit: the first, then "(2)" ...
  } cases[] = {
      {"a short name", L"/in/会议.wav", L"", 1},
      {"ASCII at the limit", L"/in/" + std::wstring(251, L'a') + L".wav", L"", 1},
      {"Chinese at the limit", L"/in/" + std::wstring(83, L'录') + L".mp4", L"", 1},
      {"Chinese with blanks where it is cut",
       L"/in/" + std::wstring(70, L'录') + L"   " + std::wstring(10, L'录') + L".mp4", L"", 1},
      {"four-byte characters", L"/in/" + std::wstring(62, L'😀') + L"ab.mp3", L"", 1},
      {"without extension", L"/in/" + std::wstring(83, L'录'), L"", 1},
      {"two taken", L"/in/" + std::wstring(83, L'录') + L".mp4", L"", 2},
      {"nine taken", L"/in/" + std::wstring(83, L'录') + L".mp4", L"", 9},
      {"a tag without source", L"", std::wstring(83, L'录'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempFolder folder;
    const std::wstring first =
        folder.wstr() + L"/" + OutputFileName(c.source, c.tag, time, L".mp3");
    // Created before the names are taken, as when a job starts with its name still free.
    OutputStaging staging(first);
    testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "the speech");
    // n = 1 has to reproduce the unnumbered first name, or the commit would find its target free
    // and no renaming would be tested.
    for (int n = 1; n <= c.taken; ++n) {
      const std::wstring name = OutputFileName(c.source, c.tag, time, L".mp3", n);
      testing_support::WriteBytes(folder.path() / platform::WideToUtf8String(name), "another's");
    }
    ASSERT_TRUE(staging.Commit());
    const std::wstring numbered = OutputFileName(c.source, c.tag, time, L".mp3", c.taken + 1);
    EXPECT_EQ(platform::WideToUtf8String(staging.Output()),
              platform::WideToUtf8String(folder.wstr() + L"/" + numbered));
  }
}

TEST(PageFileRules, OutputTimeIsLocalMonthDayAndTime) {
  // The text is in local time, so the zone is fixed first, and tzset makes the C library take up
  // the new value before the conversion.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-03-04 05:06:07 UTC.
  EXPECT_EQ(OutputTimeText(1772600767), L"03月04日05时06分07秒");
}

TEST(PageFileRules, TipLines) {
  // The whole markup string is compared, colours and spaces included.
  EXPECT_EQ(LimitTipText(4), L"{f 0}{c #b8b8b9}视频时长不超过{/c}{c #007aff}30分钟{/c}{/f}");
  const std::wstring image =
      L"{f 0}{c #b8b8b9}图片支持{/c}{c #007aff}png、jpg、jpeg、bmp{/c}{c "
      L"#b8b8b9}等格式，图片大小不超过{/c}{c #007aff}10M{/c}{/f}";
  EXPECT_EQ(LimitTipText(6), image);
  EXPECT_EQ(LimitTipText(7), image);
  EXPECT_EQ(LimitTipText(9),
            L"{f 0}{c #b8b8b9}文件支持{/c}{c #007aff}txt、docx{/c}{c "
            L"#b8b8b9}等格式，文档大小不超过{/c}{c #007aff}2M{/c}{/f}");
  for (int kind : {0, 1, 2, 3, 5, 8, -2}) EXPECT_EQ(LimitTipText(kind), L"") << kind;
}

}  // namespace
