#include "media/DubbingCommand.h"

#include "base/JsonHelper.h"
#include "media/HardwareCodecs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

DubbingEnv Env(int musicChannels = 2) {
  return {[](const std::wstring& path) { return path.find(L"missing") == std::wstring::npos; },
          [musicChannels](const std::wstring&) { return musicChannels; }};
}

DubbingProject Project(const std::string& json) {
  Json::Value params;
  EXPECT_TRUE(ParseJson(json, params)) << json;
  DubbingProject p;
  EXPECT_EQ(ReadDubbingProject(params, p), "");
  return p;
}

std::wstring Joined(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const std::wstring& a : args) line += (line.empty() ? L"" : L" ") + a;
  return line;
}

}  // namespace

TEST(DubbingCommand, WorkedExampleGraphAndMaps) {
  const DubbingProject p = Project(R"({"fileduration":60000,"size":"720x480",
    "subtitlefile":"sub.ass","bg_music_file_path":"/m/music.mp3","bg_music_voice":10,
    "input":{"video":{"videopath":"/v/in.mp4","haveaudio":true,"vol":80},
      "muffling":[{"begin":2000,"end":3500}],
      "audio":[{"audiopath":"/c/a.wav","begin":500,"channel":1},
               {"audiopath":"/c/b.wav","begin":800,"channel":2}]},
    "output":"/o/out.mp4"})");
  const DubbingCommand cmd = BuildDubbingCommand(p, {}, L"/o/.out.mp4", Env());
  EXPECT_EQ(cmd.graph,
            L"[0:a]volume=0.8,volume=enable='between(t,2.00,3.50)':volume=0[src];"
            L"[1]volume=0.1[bg];[2]adelay=500[a1];[3]adelay=800|800[a2];"
            L"[a1][a2]amix=inputs=2:duration=longest:normalize=0,dynaudnorm=f=200:g=15[speech];"
            L"[src][bg][speech]amix=inputs=3:duration=first:normalize=0,"
            L"alimiter=limit=0.95:level=0:latency=1[mixout];"
            L"[0:v]scale=720:480:force_original_aspect_ratio=decrease:force_divisible_by=2,"
            L"ass=sub.ass,pad=720:480:(ow-iw)/2:(oh-ih)/2,setsar=1[videoout]");
  EXPECT_EQ(Joined(cmd.args),
            L"-y -i /v/in.mp4 -stream_loop -1 -i /m/music.mp3 -i /c/a.wav -i /c/b.wav "
            L"-filter_complex " +
                cmd.graph + L" -map [videoout] -map [mixout] /o/.out.mp4");
}

TEST(DubbingCommand, GraphCases) {
  struct Case {
    const char* name;
    std::string json;
    std::wstring graph;
    std::wstring maps;
  };
  const std::string video = R"("video":{"videopath":"/v/in.mp4","haveaudio":true})";
  const Case cases[] = {
      {"silent source without audio",
       R"({"fileduration":6000,"input":{"video":{"videopath":"/v/in.mp4"}}})",
       L"aevalsrc=0:duration=6.00,volume=1[src]", L"-map 0:v -map [src]"},
      {"nothing to do", R"({"input":{)" + video + "}}", L"", L"-map 0:v -map 0:a"},
      {"three muted ranges",
       R"({"input":{)" + video +
           R"(,"muffling":[{"begin":0,"end":1000},{"begin":2000,"end":2500},{"begin":4000,"end":4010}]}})",
       L"[0:a]volume=enable='between(t,0.00,1.00)+between(t,2.00,2.50)+between(t,4.00,4.01)'"
       L":volume=0[src]",
       L"-map 0:v -map [src]"},
      {"a range ending before it begins mutes nothing",
       R"({"input":{)" + video + R"(,"muffling":[{"begin":3000,"end":1000}]}})", L"",
       L"-map 0:v -map 0:a"},
      {"delayed stereo music, delay given as text",
       R"({"fileduration":10000,"bg_music_file_path":"/m.mp3","bgm_play_delay":"3","input":{)" +
           video + "}}",
       L"[1]volume=0.1,adelay=3000|3000[bg];[0:a][bg]amix=inputs=2:duration=first:normalize=0,"
       L"alimiter=limit=0.95:level=0:latency=1[mixout]",
       L"-map 0:v -map [mixout]"},
      {"missing music is skipped",
       R"({"bg_music_file_path":"/missing.mp3","input":{)" + video + "}}", L"",
       L"-map 0:v -map 0:a"},
      {"clip without a channel count delays every channel",
       R"({"fileduration":10000,"input":{)" + video +
           R"(,"audio":[{"audiopath":"/c.wav","begin":1200,"channel":0,"vol":50}]}})",
       L"[1]adelay=1200:all=1,volume=0.5,dynaudnorm=f=200:g=15[speech];[0:a][speech]amix="
       L"inputs=2:duration=first:normalize=0,alimiter=limit=0.95:level=0:latency=1[mixout]",
       L"-map 0:v -map [mixout]"},
      {"clip past the end is left out",
       R"({"fileduration":5000,"input":{)" + video +
           R"(,"audio":[{"audiopath":"/late.wav","begin":5000}]}})",
       L"", L"-map 0:v -map 0:a"},
      {"watermark after the music, clips after it",
       R"({"bg_music_file_path":"/m.mp3","addwatermark":true,
          "watermark":{"watermarkpath":"/w.png","x":-20,"y":10},"input":{)" +
           video + R"(,"audio":[{"audiopath":"/c.wav","begin":0}]}})",
       L"[1]volume=0.1[bg];[3]adelay=0,dynaudnorm=f=200:g=15[speech];[0:a][bg][speech]amix="
       L"inputs=3:duration=first:normalize=0,alimiter=limit=0.95:level=0:latency=1[mixout];"
       L"[0:v][2]overlay=x=main_w-overlay_w-20:y=10[videoout]",
       L"-map [videoout] -map [mixout]"},
      {"size, subtitles and watermark",
       R"({"size":"1280x720","subtitlefile":"s.ass","addwatermark":true,
          "watermark":{"watermarkpath":"/w.png","x":5,"y":-7},"input":{)" +
           video + "}}",
       L"[0:v]scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2,ass=s.ass,"
       L"pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1[temp],[temp][1]overlay=x=5:"
       L"y=main_h-overlay_h-7[videoout]",
       L"-map [videoout] -map 0:a"},
      {"a size without x adds no empty chain", R"({"size":"720","input":{)" + video + "}}", L"",
       L"-map 0:v -map 0:a"},
      {"subtitle path with graph characters stays one value",
       R"({"rootdir":"/tmp/a,b;c","subtitlefile":"x'y:z[1].ass","input":{)" + video + "}}",
       L"[0:v]ass=/tmp/a\\,b\\;c/x\\\\\\'y\\\\:z\\[1\\].ass[videoout]",
       L"-map [videoout] -map 0:a"},
      {"downloaded fonts for this run only",
       R"({"subtitlefile":"/t/s.ass","fontsdir":"/store/Font:x/","input":{)" + video + "}}",
       L"[0:v]ass=/t/s.ass:fontsdir=/store/Font\\\\:x/[videoout]", L"-map [videoout] -map 0:a"},
      {"a relative fonts folder is ignored",
       R"({"subtitlefile":"/t/s.ass","fontsdir":"Font","input":{)" + video + "}}",
       L"[0:v]ass=/t/s.ass[videoout]", L"-map [videoout] -map 0:a"},
  };
  for (const Case& c : cases) {
    const DubbingCommand cmd = BuildDubbingCommand(Project(c.json), {}, L"/o.mp4", Env());
    EXPECT_EQ(cmd.graph, c.graph) << c.name;
    EXPECT_NE(Joined(cmd.args).find(c.maps + L" /o.mp4"), std::wstring::npos)
        << c.name << ": " << Joined(cmd.args);
  }
}

TEST(DubbingCommand, RelativeClipsAreInsideTheRootFolder) {
  const DubbingProject p = Project(
      R"({"rootdir":"/store/Temp/","input":{"video":{"videopath":"/v.mp4","haveaudio":true},
          "audio":[{"audiopath":"abc.mp3","begin":0}]}})");
  const DubbingCommand cmd = BuildDubbingCommand(p, {}, L"/o.mp4", Env());
  EXPECT_NE(std::find(cmd.args.begin(), cmd.args.end(), L"/store/Temp/abc.mp3"), cmd.args.end());
}

TEST(DubbingCommand, HardwareCodecsAroundTheInputAndBeforeTheOutput) {
  const DubbingProject p = Project(
      R"({"input":{"video":{"videopath":"/v.mp4","haveaudio":true,"videoformat":"AVC",
          "vbitrate":"1185185"}}})");
  const DubbingCodecs codecs = ChooseHardwareCodecs(p.videoFormat, {kVendorIntel});
  const DubbingCommand cmd = BuildDubbingCommand(p, codecs, L"/o.mp4", Env());
  EXPECT_EQ(Joined(cmd.args),
            L"-y -c:v h264_qsv -i /v.mp4 -map 0:v -map 0:a -c:v h264_qsv -b:v 1185185 /o.mp4");
}

TEST(DubbingCommand, ReadRefusesWhatTheExportCannotStartWithout) {
  const struct {
    const char* json;
    const char* failure;
  } cases[] = {{"{}", "缺少输入参数!"},
               {R"({"input":{}})", "缺少输入视频参数!"},
               {R"({"input":[]})", "缺少输入视频参数!"},
               {R"({"input":{"video":{}}})", ""}};
  for (const auto& c : cases) {
    Json::Value params;
    ASSERT_TRUE(ParseJson(c.json, params));
    DubbingProject p;
    EXPECT_EQ(ReadDubbingProject(params, p), c.failure) << c.json;
  }
}

TEST(HardwareCodecs, ChoiceByVendorAndFormat) {
  const struct {
    std::string format;
    std::vector<unsigned> vendors;
    std::wstring decoder;
    std::wstring encoder;
  } cases[] = {
      {"AVC", {kVendorNvidia}, L"h264_cuvid", L"h264_nvenc"},
      {"HEVC", {kVendorIntel}, L"hevc_qsv", L"hevc_qsv"},
      // NVIDIA wins whatever the order of the adapters.
      {"AVC", {kVendorIntel, kVendorNvidia}, L"h264_cuvid", L"h264_nvenc"},
      {"MPEG-4 Visual", {kVendorNvidia}, L"", L"h264_nvenc"},
      {"vp9", {kVendorIntel}, L"", L"h264_qsv"},
      {"AVC", {0x1002}, L"", L""},
      {"AVC", {}, L"", L""},
  };
  for (const auto& c : cases) {
    const DubbingCodecs codecs = ChooseHardwareCodecs(c.format, c.vendors);
    EXPECT_EQ(codecs.decoder, c.decoder) << c.format;
    EXPECT_EQ(codecs.encoder, c.encoder) << c.format;
  }
}

TEST(HardwareCodecs, VendorsFromTheDrmDevicesAndTheSetting) {
  testing_support::TempFolder drm;
  drm.Write("card1/device/vendor", "0x8086\n");
  drm.Write("card0/device/vendor", "0x10de\n");
  drm.Write("card0-HDMI-A-1/device/vendor", "0x1234\n");
  drm.Write("renderD128/device/vendor", "0x1002\n");
  EXPECT_EQ(ProbeGpuVendors(drm.str()), (std::vector<unsigned>{kVendorNvidia, kVendorIntel}));
  EXPECT_TRUE(ProbeGpuVendors(drm.str() + "/none").empty());

  EXPECT_TRUE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "qvdx"));
  EXPECT_FALSE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "other"));
  drm.Write("config.ini", "[Param]\nhwaccel=0\n");
  EXPECT_FALSE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "qvdx"));
  drm.Write("config.ini", "[Param]\nhwaccel=1\n");
  EXPECT_TRUE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "other"));
}

TEST(DubbingCommand, AssTextShowsAsTyped) {
  const struct {
    std::wstring in;
    std::wstring out;
  } cases[] = {{L"plain 中文", L"plain 中文"},
               {L"{\\b1}bold{\\b0}", L"\\{\\\u2060b1\\}bold\\{\\\u2060b0\\}"},
               {L"C:\\new", L"C:\\\u2060new"},
               {L"a\r\nb\nc", L"a\\Nb\\Nc"}};
  for (const auto& c : cases) EXPECT_EQ(EscapeAssText(c.in), c.out);
}
