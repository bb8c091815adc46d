/*
 * Checks the gate that job parameters pass before a command is built from them. IsSafeOptionValue
 * judges a single value, while CheckFFMpegParams judges a whole parameter object and returns an
 * empty text to accept it or the failure text to refuse it. The output tests create real files and
 * a symbolic link in a temporary folder, because an output counts as an input when both lead to
 * the same file, however the paths are written.
 */
#include "Task/FFMpegParamCheck.h"

#include "base/JsonHelper.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Letters, digits and marks such as '_', ':', '+', '.' and '-' pass; spaces, quotes, commas,
// slashes, line breaks and non-ASCII text do not. The last two rows fix the length limit: 64
// characters pass and 65 are refused. An empty value is refused here, although CheckFFMpegParams
// lets an empty member through.
TEST(FFMpegParamCheck, OptionValuesMatchTheSafePatternOrAreRefused) {
  const struct {
    const wchar_t* value;
    bool safe;
  } cases[] = {
      {L"libx264", true},
      {L"128k", true},
      {L"1280x720", true},
      {L"29.97", true},
      {L"-1", true},
      {L"aac_he:v2+x", true},
      {L"", false},
      {L"copy -f image2", false},
      {L"a;rm -rf ~", false},
      {L"$(id)", false},
      {L"a`b`", false},
      {L"a\"b", false},
      {L"a'b", false},
      {L"scale=2,hflip", false},
      {L"/etc/passwd", false},
      {L"a\nb", false},
      {L"中文", false},
      {L"1234567890123456789012345678901234567890123456789012345678901234", true},
      {L"12345678901234567890123456789012345678901234567890123456789012345", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSafeOptionValue(std::wstring(c.value)), c.safe) << c.value;
  }
  // The narrow-string overload is called separately, as the table above only reaches the wide one.
  EXPECT_FALSE(IsSafeOptionValue(std::string("copy -y")));
  EXPECT_TRUE(IsSafeOptionValue(std::string("mp3")));
}

// Uses EXPECT because googletest's ASSERT macros return without a value and so do not compile in a
// function that returns one.
Json::Value Params(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJson(text, value)) << text;
  return value;
}

// The failure text names the offending key. Numbers such as 29.97 are accepted like their text
// form. The "endpos" row needs its own raw string delimiter, since the )" after $(id would end a
// plain one.
TEST(FFMpegParamCheck, RefusesUnsafeOptionValuesByKey) {
  const struct {
    const char* params;
    const char* failure;
  } cases[] = {
      {R"({"vcodec":"libx264","fps":25,"size":"1280x720","vol":"256"})", ""},
      {R"({"vcodec":"copy -f image2 /home/u/.profile"})", "参数 vcodec 的值无效!"},
      {R"({"acodec":"aac","abitrate":"128k;rm -rf ~"})", "参数 abitrate 的值无效!"},
      {R"({"size":"1280x720,hflip"})", "参数 size 的值无效!"},
      {R"j({"beginpos":"00:00:01.5","endpos":"$(id)"})j", "参数 endpos 的值无效!"},
      {R"({"fps":29.97,"channels":2,"freq":44100})", ""},
      {R"({"vcodec":"","acodec":null})", ""},        // empty adds nothing to the command
      {R"({"vcodec":["x y"],"size":{"a":1}})", ""},  // wrong kinds read as missing
      {R"([1,2,3])", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckFFMpegParams(Params(c.params)), c.failure) << c.params;
}

TEST(FFMpegParamCheck, RefusesAnOutputThatIsOneOfTheInputs) {
  testing_support::TempFolder folder;
  folder.Write("in.mp3", "x");
  folder.Write("other.mp3", "y");
  // The link has a different name but leads to in.mp3, so comparing path texts would miss it.
  std::filesystem::create_symlink(folder.path() / "in.mp3", folder.path() / "link.mp3");
  const std::string in = folder.Utf8("in.mp3");
  const std::string link = folder.Utf8("link.mp3");
  const std::string other = folder.Utf8("other.mp3");
  const std::string fresh = folder.Utf8("new.mp3");
  auto check = [](const Json::Value& params) { return CheckFFMpegParams(params); };
  Json::Value p;
  p["input"] = in;
  p["output"] = in;
  EXPECT_EQ(check(p), "输出文件不能与输入文件相同!");
  p["output"] = link;
  EXPECT_EQ(check(p), "输出文件不能与输入文件相同!");
  p["output"] = folder.str() + "/./in.mp3";
  EXPECT_EQ(check(p), "输出文件不能与输入文件相同!");
  // A file that does not exist yet is a valid output.
  p["output"] = fresh;
  EXPECT_EQ(check(p), "");
  // So is an existing file that is not among the inputs: the check guards the inputs and does not
  // forbid overwriting.
  p["output"] = other;
  EXPECT_EQ(check(p), "");

  // The input may also be a list. The match is its second entry, so looking at the first alone is
  // not enough.
  Json::Value list;
  list["input"].append(other);
  list["input"].append(in);
  list["output"] = link;
  EXPECT_EQ(check(list), "输出文件不能与输入文件相同!");
  Json::Value files;
  files["input"][0]["file"] = in;
  files["output"] = in;
  EXPECT_EQ(check(files), "输出文件不能与输入文件相同!");
  Json::Value dubbing;
  dubbing["input"]["video"]["videopath"] = in;
  dubbing["output"] = in;
  EXPECT_EQ(check(dubbing), "输出文件不能与输入文件相同!");

  // Every other file a job reads: pictures, subtitles, music, fonts and sound clips, the
  // dubbing's relative names read against its "rootdir".
  const struct {
    const char* name;
    const char* params;
  } reads[] = {
      {"watermark picture", R"({"overlay":[{"watermarkimage":"@in"}]})"},
      {"second watermark picture",
       R"({"overlay":[{"watermarkimage":"@other"},{"watermarkimage":"@in"}]})"},
      {"subtitles", R"({"subtitlefile":"@in"})"},
      {"music", R"({"bg_music_file_path":"@in"})"},
      {"font", R"({"drawtext":[{"text":"a","fontfile":"@in"}]})"},
      {"dubbing watermark", R"({"input":{"video":{}},"watermark":{"watermarkpath":"@in"}})"},
      {"dubbing clip", R"({"input":{"audio":[{"audiopath":"in.mp3"}]},"rootdir":"@dir"})"},
      {"dubbing subtitles", R"({"subtitlefile":"in.mp3","rootdir":"@dir/"})"},
  };
  for (const auto& c : reads) {
    std::string text = c.params;
    // The first pair spells out its type because the list's element type cannot be deduced from
    // the bare braces after it.
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"@in", in},
                                      {"@other", other},
                                      {"@dir", folder.str()}}) {
      // The search restarts at the beginning after each replacement, so it ends only if the
      // inserted path does not contain the placeholder itself.
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
        text.replace(at, name.size(), value);
      }
    }
    Json::Value params = Params(text);
    // The main input is a different file, which leaves the member named in the row as the only one
    // that leads to in.mp3.
    params["input"]["video"]["videopath"] = other;
    params["output"] = link;
    EXPECT_EQ(check(params), "输出文件不能与输入文件相同!") << c.name;
    // The same parameters pass with a new output, so the refusal above was due to the output and
    // not to the row's other content.
    params["output"] = fresh;
    EXPECT_EQ(check(params), "") << c.name;
  }
}

}  // namespace
