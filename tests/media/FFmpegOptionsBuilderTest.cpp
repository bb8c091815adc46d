/*
 * Checks how a task's type and JSON parameters turn into FFmpeg arguments. Build runs the builder
 * on a throwaway task and hands back the option list, the separate cut arguments and the cut
 * length noted on the task. The table test compares these exactly, order included, while the
 * watermark test also reads the text files that the builder leaves beside the output. A further
 * test covers the small formatting helpers for speeds, colours and times.
 */
#include "media/FFmpegOptionsBuilder.h"

#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/WatermarkOptions.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::wstring>;

// The cut arguments stay apart from the other options, as the builder fills two lists. The length
// is copied out of the task, which ends with Build.
struct Built {
  Args options;
  Args cut;
  int cutDuration = 0;
};

// The failure check is an EXPECT because ASSERT cannot be used in a function that returns a value.
// A failed build is therefore reported with its text, and the caller still gets whatever was
// filled in.
Built Build(int type, const std::string& json, bool dropAudio = false, bool dropVideo = false) {
  FFMpegFuncTask task(type, "0", "", json, [](const std::shared_ptr<FFMpegFuncMsg>&) {});
  Built built;
  std::string failure;
  EXPECT_TRUE(BuildFFmpegOptions(built.options, task, built.cut, dropAudio, dropVideo, failure))
      << failure;
  built.cutDuration = task._cutDuration;
  return built;
}

// The lists are compared whole, so a case also proves that nothing extra is emitted. Filters for
// one stream share a single argument, joined by commas: size and vspeed become one -vf chain. A
// value of the wrong kind or out of range is left out and the build still succeeds.
TEST(FFmpegOptionsBuilder, KeysBecomeArgumentsInTheirOrder) {
  const struct {
    const char* name;
    // The type alone can add filters: 15 with empty parameters gives reverse and areverse, and 18
    // gives a stack whose input count comes from the "input" array.
    int type;
    std::string json;
    // Dropping a stream removes its codec, rate and size options, but the crop filter stays even
    // when video is dropped.
    bool dropAudio;
    bool dropVideo;
    // A positive duration gives -t and wins over endpos, which gives -to. With neither usable,
    // beginpos alone makes no cut, so not even -ss appears.
    Args cut;
    // The setpts factor is the inverse of vspeed, rounded to two decimals: 3 gives 0.33 and 1.5
    // gives 0.67. A vspeed without aspeed adds -an, and setdar is width by height, 1280/720 =
    // 1.7778.
    Args options;
    // Whole seconds, with the rest cut off: from 61500 to 3723004 ms is 3661504 ms, so 3661.
    int cutDuration;
  } cases[] = {
      {"nothing", 3, "{}", false, false, {}, {}, 0},
      {"cut with a length",
       3,
       R"({"beginpos":0,"duration":5000})",
       false,
       false,
       {L"-ss", L"00:00:00.000", L"-t", L"00:00:05.000"},
       {},
       5},
      {"cut to an end",
       3,
       R"({"beginpos":61500,"endpos":3723004})",
       false,
       false,
       {L"-ss", L"00:01:01.500", L"-to", L"01:02:03.004"},
       {},
       3661},
      {"duration wins",
       3,
       R"({"beginpos":0,"duration":2000,"endpos":9000})",
       false,
       false,
       {L"-ss", L"00:00:00.000", L"-t", L"00:00:02.000"},
       {},
       2},
      {"no length, no cut",
       3,
       R"({"beginpos":1000,"duration":0,"endpos":-1})",
       false,
       false,
       {},
       {},
       0},
      {"composite",
       3,
       R"({"vcodec":"libx264","size":"1280x720","vspeed":2,"aspeed":2})",
       false,
       false,
       {},
       {L"-vcodec", L"libx264", L"-vf", L"scale=1280x720,setdar=1.7778,setpts=0.5*PTS", L"-af",
        L"atempo=2"},
       0},
      {"drop video keeps other filters",
       4,
       R"({"vcodec":"h264","fps":25,"vbitrate":"1M","size":"64x48","acodec":"aac","x":0,"y":0,"width":8,"height":6})",
       false,
       true,
       {},
       {L"-acodec", L"aac", L"-vf", L"crop=8:6:0:0"},
       0},
      {"drop audio",
       5,
       R"({"acodec":"aac","abitrate":"128k","channels":"2","freq":"44100","vol":"256"})",
       true,
       false,
       {},
       {},
       0},
      {"audio options in order",
       3,
       R"({"acodec":"aac","abitrate":"128k","channels":2,"freq":"44100","vol":"256"})",
       false,
       false,
       {},
       {L"-acodec", L"aac", L"-ab", L"128k", L"-ac", L"2", L"-ar", L"44100", L"-vol", L"256"},
       0},
      {"a real frame rate counts as missing", 3, R"({"fps":29.97})", false, false, {}, {}, 0},
      {"upper-case X is no size", 3, R"({"size":"1280X720"})", false, false, {}, {}, 0},
      {"a height of 0 is no size", 3, R"({"size":"1280x0"})", false, false, {}, {}, 0},
      {"rotation", 3, R"({"rotationmode":3})", false, false, {}, {L"-vf", L"transpose=1"}, 0},
      {"rotation out of range", 3, R"({"rotationmode":6})", false, false, {}, {}, 0},
      {"speed a third",
       3,
       R"({"vspeed":3})",
       false,
       false,
       {},
       {L"-an", L"-vf", L"setpts=0.33*PTS"},
       0},
      {"speed half",
       3,
       R"({"vspeed":0.5,"aspeed":0.5})",
       false,
       false,
       {},
       {L"-vf", L"setpts=2*PTS", L"-af", L"atempo=0.5"},
       0},
      {"speed one and a half",
       3,
       R"({"vspeed":1.5,"aspeed":1.5})",
       false,
       false,
       {},
       {L"-vf", L"setpts=0.67*PTS", L"-af", L"atempo=1.5"},
       0},
      {"aspeed alone does nothing", 3, R"({"aspeed":2})", false, false, {}, {}, 0},
      {"reverse", 15, "{}", false, false, {}, {L"-vf", L"reverse", L"-af", L"areverse"}, 0},
      {"reverse without sound",
       15,
       R"({"areverse":false})",
       false,
       false,
       {},
       {L"-vf", L"reverse"},
       0},
      {"logos, bad ones skipped",
       3,
       R"({"delogo":[{"x":1,"y":2,"width":3,"height":4},{"x":-1,"y":0,"width":3,"height":4},7]})",
       false,
       false,
       {},
       {L"-vf", L"delogo=x=1:y=2:w=3:h=4"},
       0},
      {"a crop of width 0 is skipped",
       3,
       R"({"x":0,"y":0,"width":0,"height":4})",
       false,
       false,
       {},
       {},
       0},
      {"stacking",
       18,
       R"({"input":["a","b","c"],"mergedirection":1})",
       false,
       false,
       {},
       {L"-lavfi", L"vstack=inputs=3"},
       0},
      {"stacking with a size scales the first",
       18,
       R"({"input":["a","b"],"size":"1280x720"})",
       false,
       false,
       {},
       {L"-lavfi", L"scale=1280x720,setdar=1.7778,hstack=inputs=2"},
       0},
  };
  for (const auto& c : cases) {
    const Built built = Build(c.type, c.json, c.dropAudio, c.dropVideo);
    EXPECT_EQ(built.cut, c.cut) << c.name;
    EXPECT_EQ(built.options, c.options) << c.name;
    EXPECT_EQ(built.cutDuration, c.cutDuration) << c.name;
  }
}

TEST(FFmpegOptionsBuilder, SpeedTextsAreTrimmed) {
  EXPECT_EQ(TrimSpeedText(2.0), L"2");
  EXPECT_EQ(TrimSpeedText(0.5), L"0.5");
  EXPECT_EQ(TrimSpeedText(1.25), L"1.25");
  // The number is read as red, green and blue bytes: 16744448 is 0xff8000. Bits above these 24 are
  // dropped, as the 0x7f case below shows.
  EXPECT_EQ(FormatFontColor(16744448), L"0xff8000");
  EXPECT_EQ(FormatFontColor(0), L"0x000000");
  EXPECT_EQ(FormatFontColor(0x7f00ff00), L"0x00ff00");
  // The input is milliseconds: 3600000 + 2 * 60000 + 3 * 1000 + 4.
  EXPECT_EQ(FormatCutTime(3723004), L"01:02:03.004");
}

// The text reaches drawtext through a file, so nothing in it is read as filter syntax; the
// file's path is escaped as a filter value.
TEST(FFmpegOptionsBuilder, TextWatermarksGoThroughAFileOfTheJob) {
  testing_support::TempFolder folder;
  // The folder's name brings a colon and a quote into the text file's path, the two characters
  // that need escaping at both levels.
  const std::string out = folder.Utf8("o:ut's") + "/v.mp4";
  Json::Value params;
  params["output"] = out;
  params["drawtext"][0]["text"] = "a:b,'c' 100% 中文";
  // A negative x counts from the right edge, so -10 becomes main_w-text_w-10, while the positive y
  // below is used as it is.
  params["drawtext"][0]["x"] = -10;
  params["drawtext"][0]["y"] = 20;
  params["drawtext"][0]["fontsize"] = 24;
  params["drawtext"][0]["fontcolor"] = 16777215;
  params["drawtext"][1]["text"] = "B";
  params["drawtext"][1]["fontname"] = "Some,Font";
  params["drawtext"][1]["alpha"] = "if(lt(t,1),0,1)";
  // An empty text ends the list: the entry after it must appear neither in the filter chain nor
  // among the files.
  params["drawtext"][2]["text"] = "";
  params["drawtext"][3]["text"] = "never";
  const Built built = Build(3, JsonToString(params));
  ASSERT_EQ(built.options.size(), 2u);
  EXPECT_EQ(built.options[0], L"-vf");
  const std::wstring& chain = built.options[1];
  const std::wstring prefix = L"drawtext=textfile=";
  ASSERT_EQ(chain.rfind(prefix, 0), 0u) << chain;
  // With expansion=none, drawtext prints the percent sign in the first text literally. The option
  // follows the path directly, so it also marks where the escaped path ends.
  const std::size_t end = chain.find(L":expansion=none");
  ASSERT_NE(end, std::wstring::npos);
  const std::wstring escapedFile = chain.substr(prefix.size(), end - prefix.size());
  // Folder "o:ut's": both levels of escaping.
  EXPECT_NE(escapedFile.find(L"o\\\\:ut\\\\\\'s"), std::wstring::npos) << escapedFile;
  // The first entry names no font, so the default one is expected here. The comma before the
  // second drawtext separates filters and stays unescaped.
  EXPECT_NE(chain.find(L":font=Noto Sans CJK SC:fontsize=24:fontcolor=0xffffff"
                       L":x=main_w-text_w-10:y=20,drawtext=textfile="),
            std::wstring::npos)
      << chain;
  // Commas inside a font name or an alpha expression would otherwise end the filter, so each of
  // them gets a backslash.
  EXPECT_NE(chain.find(L":font=Some\\,Font:alpha=if(lt(t\\,1)"), std::wstring::npos) << chain;
  EXPECT_EQ(chain.find(L"never"), std::wstring::npos);
  // Two texts, two files, in the job's own folder beside the output.
  std::vector<std::string> texts;
  // The job folder's name is not known to the test, so it looks through whatever lies under "tmp".
  for (const auto& job : std::filesystem::directory_iterator(folder.path() / "o:ut's" / "tmp")) {
    for (const auto& file : std::filesystem::directory_iterator(job.path())) {
      texts.push_back(testing_support::ReadBytes(file.path()));
    }
  }
  // Directory order is unspecified, so the texts are sorted before comparing. Upper-case "B" comes
  // before "a" in byte order.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"B", "a:b,'c' 100% 中文"}));
}

}  // namespace
