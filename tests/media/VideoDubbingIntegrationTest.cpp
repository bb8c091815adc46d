#include "media/VideoDubbingWork.h"

#include "MediaJobSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/DubbingCommand.h"
#include "media/HardwareCodecs.h"
#include "media/MediaInfoWork.h"
#include "mediafile/TestMedia.h"
#include "platform/ChildProcess.h"
#include "platform/Unicode.h"
#include "support/ProgramOutput.h"
#include "support/SmallMount.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <vector>

namespace {

using testing_support::TempFolder;

// FFmpeg's whole output (it reports on standard error).
std::string FfmpegOutput(const std::vector<std::string>& args) {
  platform::ChildProcess child;
  platform::ChildProcessOptions options;
  options.program = "/usr/bin/ffmpeg";
  options.args = {"-hide_banner", "-nostdin"};
  options.args.insert(options.args.end(), args.begin(), args.end());
  if (child.Start(options) != 0) return {};
  std::string out;
  char buffer[4096];
  std::size_t count = 0;
  while (child.Read(buffer, sizeof buffer, count, std::chrono::seconds(60)) ==
         platform::ChildProcess::kData) {
    out.append(buffer, count);
  }
  child.WaitForExit(std::chrono::seconds(60));
  return out;
}

// Mean level in dB of the file's audio over a stretch of time, through the filters given
// first; 1000 when it cannot be measured (no sound, or no such channel).
double Level(const std::string& file, double from, double length, const std::string& filters) {
  const std::string out = FfmpegOutput(
      {"-ss", std::to_string(from), "-t", std::to_string(length), "-i", file, "-vn", "-af",
       filters + (filters.empty() ? "" : ",") + "volumedetect", "-f", "null", "-"});
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("mean_volume: (-?[0-9.]+|-inf) dB"))) return 1000;
  return m[1] == "-inf" ? -200.0 : std::atof(m[1].str().c_str());
}

std::string Band(int hz) {
  const std::string band = "bandpass=f=" + std::to_string(hz) + ":width_type=h:width=60";
  return band + "," + band + "," + band;
}

// Mean level in dB of one frequency band of the file's audio over a stretch of time.
double BandLevel(const std::string& file, double from, double length, int hz) {
  return Level(file, from, length, Band(hz));
}

// The same on one side ("FL", "FR") of a stereo file.
double SideLevel(const std::string& file, const char* side, double from, double length, int hz) {
  return Level(file, from, length, std::string("pan=mono|c0=") + side + "," + Band(hz));
}

// The grey levels of the frame shown at a time.
std::string GreyFrame(const std::string& file, double at, int width, int height) {
  TempFolder folder;
  const std::string raw = folder.Utf8("frame.gray");
  testmedia::RunFfmpeg({"-y", "-ss", std::to_string(at), "-i", file, "-frames:v", "1", "-s",
                        std::to_string(width) + "x" + std::to_string(height), "-f", "rawvideo",
                        "-pix_fmt", "gray", raw});
  std::ifstream in(raw, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int BrightIn(const std::string& grey, int width, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * width + x);
      if (i < grey.size() && static_cast<unsigned char>(grey[i]) > 200) ++n;
    }
  }
  return n;
}

using media_test::PlugIn;

struct ExportOutcome {
  bool ok = false;
  std::string msg;
  Json::Value result;
  std::vector<int> progress;
};

ExportOutcome RunExport(Json::Value params, const PlugIn& plugIn, const char* channel = "test") {
  RegisterMediaWorkFunctions();
  params["ffmpegpath"] = plugIn.Path();
  params["channel"] = channel;
  ExportOutcome outcome;
  FFMpegFuncTask task(FFMPEG_FUNC_VIDEO_DUBBING, "9", "", JsonToString(params),
                      [&](const std::shared_ptr<FFMpegFuncMsg>& m) {
                        if (m->isTaskFinish) {
                          outcome.ok = m->isSuccess;
                          outcome.msg = m->msg;
                          outcome.result = m->result;
                        } else {
                          outcome.progress.push_back(m->progress);
                        }
                      });
  // Every clock reading a new second: each line of FFmpeg's progress is parsed, whatever the
  // machine's speed.
  int64_t seconds = 0;
  task._clock = [&seconds] { return ++seconds; };
  TaskContext context;
  task.Run(&context);
  return outcome;
}

std::string Ass(const std::vector<std::tuple<std::string, std::string, std::wstring>>& lines) {
  std::string text =
      "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\n"
      "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
      "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
      "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
      "Style: Default,Noto Sans CJK SC,32,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,"
      "100,100,0,0,1,0,0,2,10,10,10,1\n\n[Events]\n"
      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";
  for (const auto& [from, to, words] : lines) {
    text += "Dialogue: 0," + from + "," + to + ",Default,,0,0,0,," +
            platform::WideToUtf8String(EscapeAssText(words)) + "\n";
  }
  return text;
}

// An 8 s black video with a 1 kHz tone, a mono and a stereo clip, 2 s of music and subtitles,
// the clip and the subtitles inside the root folder as the editor leaves them.
struct Project {
  TempFolder folder;
  std::string video, clip1, clip2, music, root, output;
  Project() {
    root = folder.Utf8("root") + "/";
    std::filesystem::create_directories(root);
    video = folder.Utf8("源 video.mp4");
    clip1 = root + "clip1.wav";
    clip2 = folder.Utf8("clip2.wav");
    music = folder.Utf8("music.wav");
    output = folder.Utf8("输出 out/配音.mp4");
    testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                          "color=c=black:size=320x240:rate=25:duration=8", "-f", "lavfi", "-i",
                          "sine=frequency=1000:duration=8:sample_rate=44100", "-c:v", "mpeg4",
                          "-c:a", "aac", "-shortest", video});
    testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", "sine=frequency=3000:duration=1", "-ac", "1", clip1});
    testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", "sine=frequency=2000:duration=1", "-ac", "2", clip2});
    testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-ac", "2", music});
    std::ofstream(root + "sub.ass") << Ass(
        {{"0:00:01.00", "0:00:07.00", L"中文字幕"}, {"0:00:07.20", "0:00:07.90", L"{\\b1}"}});
  }
  Json::Value Params() const {
    Json::Value p;
    p["fileduration"] = 8000;
    p["rootdir"] = root;
    p["subtitlefile"] = "sub.ass";
    p["output"] = output;
    p["bg_music_file_path"] = music;
    p["bg_music_voice"] = 60;
    p["bgm_play_delay"] = "0";
    Json::Value& v = p["input"]["video"];
    v["videopath"] = video;
    v["haveaudio"] = true;
    v["vol"] = 100;
    v["videoformat"] = "MPEG-4 Visual";
    Json::Value c1;
    c1["audiopath"] = "clip1.wav";  // relative to rootdir
    c1["begin"] = 2000;
    c1["channel"] = 1;
    Json::Value c2;
    c2["audiopath"] = clip2;
    c2["begin"] = 5000;
    c2["channel"] = 2;
    p["input"]["audio"].append(c1);
    p["input"]["audio"].append(c2);
    Json::Value muted;
    muted["begin"] = 3500;
    muted["end"] = 4500;
    p["input"]["muffling"].append(muted);
    return p;
  }
};

}  // namespace

TEST(VideoDubbingExport, ClipsMutedRangeLoopedMusicAndChineseSubtitles) {
  PlugIn plugIn;
  Project project;
  const ExportOutcome outcome = RunExport(project.Params(), plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_EQ(outcome.msg, "");
  // Progress follows FFmpeg's time against the video's length: rising, never past 100, and
  // reaching the end of the video.
  ASSERT_FALSE(outcome.progress.empty()) << "no progress reported";
  EXPECT_EQ(
      std::adjacent_find(outcome.progress.begin(), outcome.progress.end(), std::greater_equal<>()),
      outcome.progress.end())
      << ::testing::PrintToString(outcome.progress);
  EXPECT_GT(outcome.progress.front(), 0);
  EXPECT_LE(outcome.progress.back(), 100);
  EXPECT_GE(outcome.progress.back(), 90) << ::testing::PrintToString(outcome.progress);
  ASSERT_TRUE(std::filesystem::exists(project.output));
  EXPECT_EQ(outcome.result["file"].asString(), project.output);
  EXPECT_EQ(outcome.result["width"].asInt(), 320);

  const std::string& out = project.output;
  constexpr double kPresent = -45;
  constexpr double kAbsent = -60;
  // The source tone plays, except inside the muted range.
  EXPECT_GT(BandLevel(out, 0.5, 1.0, 1000), kPresent);
  EXPECT_LT(BandLevel(out, 3.7, 0.6, 1000), kAbsent);
  EXPECT_GT(BandLevel(out, 4.8, 0.2, 1000), kPresent);
  // Each clip at its place and nowhere else.
  EXPECT_LT(BandLevel(out, 0.5, 1.0, 3000), kAbsent);
  EXPECT_GT(BandLevel(out, 2.2, 0.6, 3000), kPresent);
  EXPECT_LT(BandLevel(out, 3.3, 0.5, 3000), kAbsent);
  EXPECT_GT(BandLevel(out, 5.2, 0.6, 2000), kPresent);
  EXPECT_LT(BandLevel(out, 0.5, 1.0, 2000), kAbsent);
  // Music shorter than the video loops to its end.
  EXPECT_GT(BandLevel(out, 0.5, 1.0, 500), kPresent);
  EXPECT_GT(BandLevel(out, 6.5, 1.0, 500), kPresent);

  // The subtitle's pixels in the bottom band while it is shown, none above it or before.
  const std::string shown = GreyFrame(out, 4.0, 320, 240);
  ASSERT_EQ(shown.size(), 320u * 240u);
  EXPECT_GT(BrightIn(shown, 320, 180, 240), 200);
  EXPECT_EQ(BrightIn(shown, 320, 0, 150), 0);
  EXPECT_EQ(BrightIn(GreyFrame(out, 0.5, 320, 240), 320, 0, 240), 0);
  // Override characters typed as text show as text instead of vanishing into a tag.
  EXPECT_GT(BrightIn(GreyFrame(out, 7.5, 320, 240), 320, 180, 240), 50);
  // Nothing left beside the output but the output itself.
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(out).parent_path())) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"配音.mp4"});
}

TEST(VideoDubbingExport, VideoWithoutAudioGetsASilentTrack) {
  PlugIn plugIn;
  Project project;
  const std::string silent = project.folder.Utf8("silent.mp4");
  testmedia::RunFfmpeg({"-y", "-i", project.video, "-an", "-c:v", "copy", silent});
  // Without "fileduration" the silence lasts as long as the media information says the
  // video does. A file without sound reads as level 1000, so each check also needs the track.
  for (const bool givesDuration : {true, false}) {
    Json::Value params = project.Params();
    params["input"]["video"]["videopath"] = silent;
    params["input"]["video"]["haveaudio"] = false;
    params["input"].removeMember("muffling");
    params.removeMember("bg_music_file_path");
    if (!givesDuration) params.removeMember("fileduration");
    const ExportOutcome outcome = RunExport(params, plugIn);
    ASSERT_TRUE(outcome.ok) << outcome.msg;
    EXPECT_LT(BandLevel(project.output, 0.5, 1.0, 1000), -60) << givesDuration;
    EXPECT_GT(BandLevel(project.output, 2.2, 0.6, 3000), -45) << givesDuration;
    EXPECT_LT(BandLevel(project.output, 7.0, 0.8, 1000), -60) << givesDuration;
  }
}

TEST(VideoDubbingExport, BadInputEndsWithItsTextAndNoFileUnderTheName) {
  PlugIn plugIn;
  Project project;
  struct Case {
    const char* name;
    std::function<void(Json::Value&)> change;
    const char* msg;
  };
  const Case cases[] = {
      {"no input", [](Json::Value& p) { p.removeMember("input"); }, "缺少输入参数!"},
      {"no video", [](Json::Value& p) { p["input"].removeMember("video"); }, "缺少输入视频参数!"},
      {"missing video", [](Json::Value& p) { p["input"]["video"]["videopath"] = "/no/such.mp4"; },
       "视频不存在!"},
      {"no output", [](Json::Value& p) { p["output"] = ""; }, "输出文件路径不能为空!"},
      {"output over the source", [&](Json::Value& p) { p["output"] = project.video; },
       "输出文件不能与输入文件相同!"},
      {"unsafe bit rate", [](Json::Value& p) { p["input"]["video"]["vbitrate"] = "1 -f null"; },
       "参数 vbitrate 的值无效!"},
      {"clip file missing",
       [](Json::Value& p) { p["input"]["audio"][0]["audiopath"] = "gone.wav"; }, "视频处理失败!"},
      {"says it has audio but has none",
       [&](Json::Value& p) {
         const std::string silent = project.folder.Utf8("noaudio.mp4");
         testmedia::RunFfmpeg({"-y", "-i", project.video, "-an", "-c:v", "copy", silent});
         p["input"]["video"]["videopath"] = silent;
       },
       "视频处理失败!"},
  };
  for (const Case& c : cases) {
    // An old file under the output's name goes before the run, whatever its outcome.
    std::filesystem::create_directories(std::filesystem::path(project.output).parent_path());
    std::ofstream(project.output) << "old";
    Json::Value params = project.Params();
    c.change(params);
    const ExportOutcome outcome = RunExport(params, plugIn);
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.msg, c.msg) << c.name;
    if (std::string(c.msg) == "视频处理失败!") {
      EXPECT_FALSE(std::filesystem::exists(project.output)) << c.name;
      for (const auto& e : std::filesystem::directory_iterator(
               std::filesystem::path(project.output).parent_path())) {
        ADD_FAILURE() << c.name << " left " << e.path();
      }
    }
  }
  EXPECT_TRUE(std::filesystem::exists(project.video));
}

TEST(VideoDubbingExport, EmptyOverlappingAndLateClipsAndAnInvertedRange) {
  PlugIn plugIn;
  Project project;
  Json::Value params = project.Params();
  // Overlapping clips mix; one past the end is left out; an inverted range mutes nothing.
  params["input"]["audio"][1]["begin"] = 2300;
  Json::Value late;
  late["audiopath"] = project.clip2;
  late["begin"] = 9000;
  params["input"]["audio"].append(late);
  params["input"]["muffling"][0]["begin"] = 4500;
  params["input"]["muffling"][0]["end"] = 3500;
  ExportOutcome outcome = RunExport(params, plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_GT(BandLevel(project.output, 2.4, 0.5, 3000), -45);
  EXPECT_GT(BandLevel(project.output, 2.4, 0.5, 2000), -45);
  EXPECT_GT(BandLevel(project.output, 3.7, 0.6, 1000), -45);

  params = project.Params();
  params["input"]["audio"] = Json::Value(Json::arrayValue);
  outcome = RunExport(params, plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_LT(BandLevel(project.output, 2.2, 0.6, 3000), -60);
}

TEST(VideoDubbingExport, AFailedHardwareRunIsDoneAgainInSoftware) {
  PlugIn plugIn;
  Project project;
  // An NVIDIA adapter without its driver (as on this machine): the CUDA decoder cannot start.
  SetGpuVendorProbe([] { return std::vector<unsigned>{kVendorNvidia}; });
  Json::Value params = project.Params();
  params["input"]["video"]["videoformat"] = "AVC";
  params["input"]["video"]["vbitrate"] = "800000";
  // Without "hwaccel" in the settings the default brand key turns hardware codecs on.
  const ExportOutcome outcome = RunExport(params, plugIn, "qvdx");
  SetGpuVendorProbe({});
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_EQ(outcome.result["width"].asInt(), 320);
  EXPECT_GT(BandLevel(project.output, 2.2, 0.6, 3000), -45);
}

// Each source's chosen level holds over the whole export: the music at its setting in the
// pauses as under the speech, on a video with sound as on a silent one, and the video's own
// sound at its setting where it plays alone. Levels are the source file's own band level plus
// the setting's gain (30 % is -10.5 dB, 50 % is -6.0 dB).
TEST(VideoDubbingExport, VolumeSettingsHoldInPausesAndUnderSpeech) {
  PlugIn plugIn;
  Project project;
  const std::string silent = project.folder.Utf8("silent.mp4");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-i", project.video, "-an", "-c:v", "copy", silent}));
  // Music of one channel, as the videos have: its own level is then the level it should have
  // in the export's one channel, with no folding of channels in between.
  const std::string musicFile = project.folder.Utf8("music mono.wav");
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-ac", "1", musicFile}));
  struct Window {
    double from, length;
    const char* what;
  };
  // Clip 1 speaks from 2 s to 3 s, clip 2 from 5 s to 6 s; the muted range is 3.5 s to 4.5 s.
  const std::vector<Window> pauses = {{0.3, 1.4, "before the speech"},
                                      {6.3, 1.4, "after the speech"}};
  const std::vector<Window> speech = {{2.2, 0.6, "under clip 1"}, {5.2, 0.6, "under clip 2"}};
  const double musicOwn = BandLevel(musicFile, 0.3, 1.4, 500);
  const double videoOwn = BandLevel(project.video, 0.3, 1.4, 1000);
  ASSERT_LT(musicOwn, 0);
  ASSERT_LT(videoOwn, 0);
  struct Case {
    const char* name;
    bool silentVideo;
    int musicVolume;
    int videoVolume;
  };
  const Case cases[] = {
      {.name = "music at 30", .silentVideo = false, .musicVolume = 30, .videoVolume = 100},
      {.name = "music at 30 on a silent video",
       .silentVideo = true,
       .musicVolume = 30,
       .videoVolume = 100},
      {.name = "music at 100 on a silent video",
       .silentVideo = true,
       .musicVolume = 100,
       .videoVolume = 100},
      {.name = "video at 50 with music at 30",
       .silentVideo = false,
       .musicVolume = 30,
       .videoVolume = 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value params = project.Params();
    params["bg_music_file_path"] = musicFile;
    params["bg_music_voice"] = c.musicVolume;
    params["input"]["video"]["vol"] = c.videoVolume;
    if (c.silentVideo) {
      params["input"]["video"]["videopath"] = silent;
      params["input"]["video"]["haveaudio"] = false;
      params["input"].removeMember("muffling");
    }
    const ExportOutcome outcome = RunExport(params, plugIn);
    ASSERT_TRUE(outcome.ok) << outcome.msg;
    const double music = musicOwn + 20 * std::log10(c.musicVolume / 100.0);
    for (const std::vector<Window>* windows : {&pauses, &speech})
      for (const Window& w : *windows) {
        EXPECT_NEAR(BandLevel(project.output, w.from, w.length, 500), music, 3)
            << "music " << w.what << " (the file's own level " << musicOwn << " dB)";
      }
    if (c.silentVideo) continue;
    const double video = videoOwn + 20 * std::log10(c.videoVolume / 100.0);
    for (const Window& w : pauses) {
      EXPECT_NEAR(BandLevel(project.output, w.from, w.length, 1000), video, 2)
          << "the video's sound " << w.what << " (its own level " << videoOwn << " dB)";
    }
  }
}

TEST(VideoDubbingExport, AFullOrReadOnlyOutputFolderIsNamedAsTheReason) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  ASSERT_TRUE(disk.FillUp());
  PlugIn plugIn;
  Project project;
  Json::Value params = project.Params();
  params["output"] = disk.Folder().Utf8("配音.mp4");
  const ExportOutcome full = RunExport(params, plugIn);
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.msg, "视频处理失败!");
  EXPECT_EQ(full.result["reason"].asString(), "磁盘空间不足");
  // FFmpeg itself ends with 0 after it could not write the end of the file: a cut file must
  // not stand under the output's name as a success.
  EXPECT_FALSE(std::filesystem::exists(params["output"].asString()));

  ASSERT_TRUE(disk.MakeReadOnly());
  const ExportOutcome readOnly = RunExport(params, plugIn);
  EXPECT_FALSE(readOnly.ok);
  EXPECT_EQ(readOnly.result["reason"].asString(), "没有写入输出文件夹的权限") << readOnly.msg;
}

namespace {

// The length in seconds of the file's first stream of that type ("audio", "video"), -1 when
// it has none.
double StreamLength(const std::string& file, const char* type) {
  const std::string out = testing_support::CaptureOutput(
      "/usr/bin/ffprobe",
      {"-v", "error", "-show_entries", "stream=codec_type,duration", "-of", "csv=p=0", file});
  std::smatch m;
  const std::regex line(std::string(type) + ",([0-9.]+)");
  return std::regex_search(out, m, line) ? std::atof(m[1].str().c_str()) : -1;
}

// A case's name as a test name: each export of a table is its own test, so that a slow machine
// meets the time limit per export, not for a whole table.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) {
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

// Sources of one table's exports, made once for all its cases in the process.
class ExportSources {
 public:
  std::string Path(const std::string& name) const { return _folder.Utf8(name); }
  // Makes the file under that name with FFmpeg's arguments (the name last) unless it is there.
  bool Make(const std::string& name, std::vector<std::string> args) {
    if (std::filesystem::exists(Path(name))) return true;
    args.insert(args.begin(), "-y");
    args.push_back(Path(name));
    return testmedia::RunFfmpeg(args);
  }

 private:
  TempFolder _folder;
};

// A table's exports, each its own test: the sources, made once for the table's cases in the
// process, the plug-in and a folder for the export.
template <class Case>
class ExportTable : public testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { _sources = std::make_unique<ExportSources>(); }
  static void TearDownTestSuite() { _sources.reset(); }

  static inline std::unique_ptr<ExportSources> _sources;
  PlugIn _plugIn;
  TempFolder _out;
};

// One export of the sound-length table.
struct SoundCase {
  const char* name;
  bool sound = true;     // the video has its own sound
  int musicVolume = -1;  // no music when negative
  const char* musicDelay = "0";
  std::vector<int> clipBegins{};  // ms
  std::vector<std::pair<int, int>> muted{};
  int videoVolume = 100;
  int clipVolume = 100;
  const char* extension = ".mp4";
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

const SoundCase kSoundCases[] = {
    {.name = "the video's sound alone"},
    {.name = "music", .musicVolume = 100},
    {.name = "music delayed", .musicVolume = 100, .musicDelay = "1"},
    {.name = "music delayed past the end", .musicVolume = 100, .musicDelay = "3"},
    {.name = "a clip", .clipBegins = {500}},
    {.name = "a clip across the end", .clipBegins = {1700}},
    {.name = "two clips", .clipBegins = {200, 900}},
    {.name = "muted to the end", .muted = {{1000, 2000}}},
    {.name = "muted under a clip, delayed music",
     .musicVolume = 100,
     .musicDelay = "1",
     .clipBegins = {800},
     .muted = {{800, 1400}}},
    {.name = "muted under a clip, delayed music, to MOV",
     .musicVolume = 100,
     .musicDelay = "1",
     .clipBegins = {800},
     .muted = {{800, 1400}},
     .extension = ".mov"},
    {.name = "every volume lowered",
     .musicVolume = 30,
     .musicDelay = "1",
     .clipBegins = {500},
     .muted = {{500, 1100}},
     .videoVolume = 50,
     .clipVolume = 50},
    {.name = "a silent video", .sound = false},
    {.name = "a silent video with delayed music and a clip",
     .sound = false,
     .musicVolume = 100,
     .musicDelay = "1",
     .clipBegins = {500}},
    {.name = "a silent video with a clip across the end, to MOV",
     .sound = false,
     .clipBegins = {1700},
     .extension = ".mov"},
};

class TheSoundLastsAsLongAsThePicture : public ExportTable<SoundCase> {
 protected:
  // A 2-s video with and without its sound, a clip and music shorter than it.
  void SetUp() override {
    ASSERT_TRUE(_sources->Make(
        "video.mp4", {"-f", "lavfi", "-i", "color=c=black:size=160x120:rate=25:duration=2", "-f",
                      "lavfi", "-i", "sine=frequency=1000:duration=2:sample_rate=44100", "-c:v",
                      "mpeg4", "-c:a", "aac", "-shortest"}));
    ASSERT_TRUE(
        _sources->Make("silent.mp4", {"-i", _sources->Path("video.mp4"), "-an", "-c:v", "copy"}));
    ASSERT_TRUE(_sources->Make(
        "clip.wav", {"-f", "lavfi", "-i", "sine=frequency=3000:duration=0.6", "-ac", "1"}));
    ASSERT_TRUE(_sources->Make(
        "music.wav", {"-f", "lavfi", "-i", "sine=frequency=500:duration=0.7", "-ac", "2"}));
  }
};

}  // namespace

// The sound lasts as long as the picture, whatever the sources: the video's own sound or a
// silent video, music looped and delayed (past the end too), clips inside and across the end,
// muted ranges up to the end and every volume, to MP4 and MOV. A 2-s video is enough: the mix
// that ended with the video's sound dropped what it still held of it, most of such a video.
TEST_P(TheSoundLastsAsLongAsThePicture, Export) {
  const SoundCase& c = GetParam();
  Json::Value params;
  params["fileduration"] = 2000;
  params["rootdir"] = _sources->Path("");
  params["output"] = _out.Utf8(std::string("out") + c.extension);
  Json::Value& v = params["input"]["video"];
  v["videopath"] = _sources->Path(c.sound ? "video.mp4" : "silent.mp4");
  v["haveaudio"] = c.sound;
  v["vol"] = c.videoVolume;
  if (c.musicVolume >= 0) {
    params["bg_music_file_path"] = _sources->Path("music.wav");
    params["bg_music_voice"] = c.musicVolume;
    params["bgm_play_delay"] = c.musicDelay;
  }
  for (const int begin : c.clipBegins) {
    Json::Value item;
    item["audiopath"] = _sources->Path("clip.wav");
    item["begin"] = begin;
    item["channel"] = 1;
    item["vol"] = c.clipVolume;
    params["input"]["audio"].append(item);
  }
  for (const auto& [begin, end] : c.muted) {
    Json::Value range;
    range["begin"] = begin;
    range["end"] = end;
    params["input"]["muffling"].append(range);
  }
  const ExportOutcome outcome = RunExport(params, _plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  const std::string out = params["output"].asString();
  const double picture = StreamLength(out, "video");
  ASSERT_GT(picture, 1.9);
  // One frame of coded sound either way.
  EXPECT_NEAR(StreamLength(out, "audio"), picture, 0.05);
  // The video's sound still plays in its last stretch where nothing mutes it.
  if (c.sound && (c.muted.empty() || c.muted.back().second < 1700)) {
    EXPECT_GT(BandLevel(out, 1.75, 0.2, 1000), -45) << "the video's sound at its end";
  }
}

INSTANTIATE_TEST_SUITE_P(VideoDubbingExport, TheSoundLastsAsLongAsThePicture,
                         testing::ValuesIn(kSoundCases), CaseName<SoundCase>);

namespace {

int AudioChannelsOf(const std::string& file) {
  const std::string out = testing_support::CaptureOutput(
      "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=channels", "-of", "csv=p=0", file});
  return std::atoi(out.c_str());
}

// A tone of one frequency on the left and another on the right, as a lavfi graph.
std::string SidesTone(int left, int right, double seconds) {
  const std::string d = std::to_string(seconds);
  return "sine=frequency=" + std::to_string(left) + ":duration=" + d +
         ":sample_rate=44100[l];sine=frequency=" + std::to_string(right) + ":duration=" + d +
         ":sample_rate=44100[r];[l][r]join=inputs=2:channel_layout=stereo";
}

// Where a tone is heard: on the left, on the right (0.9 s to 2.9 s, past the clips).
struct Heard {
  int hz;
  bool left, right;
};
constexpr Heard kStereoSides[] = {{.hz = 440, .left = true, .right = false},
                                  {.hz = 660, .left = false, .right = true}};

// One export of the stereo table; the sources are files of the table's folder.
struct StereoCase {
  const char* name;
  const char* video;
  bool sound = true;
  const char* music = nullptr;
  std::vector<int> clipBegins{};  // ms, mono clips
  int videoVolume = 100;
  int channels = 2;  // of the export
  std::vector<Heard> heard{};
};

void PrintTo(const StereoCase& c, std::ostream* out) { *out << c.name; }

const StereoCase kStereoCases[] = {
    {.name = "a stereo video alone",
     .video = "stereo.mp4",
     .heard = {kStereoSides[0], kStereoSides[1]}},
    {.name = "a stereo video with a mono clip",
     .video = "stereo.mp4",
     .clipBegins = {200},
     .heard = {kStereoSides[0], kStereoSides[1]}},
    {.name = "a stereo video at 50 with mono music and two clips",
     .video = "stereo.mp4",
     .music = "mono music.wav",
     .clipBegins = {100, 300},
     .videoVolume = 50,
     .heard = {kStereoSides[0], kStereoSides[1], {.hz = 1500, .left = true, .right = true}}},
    {.name = "a silent video with stereo music and a clip",
     .video = "silent.mp4",
     .sound = false,
     .music = "stereo music.wav",
     .clipBegins = {200},
     .heard = {kStereoSides[0], kStereoSides[1]}},
    {.name = "a mono video with a clip", .video = "mono.mp4", .clipBegins = {200}, .channels = 1},
};

class StereoStaysStereoWithItsSidesApart : public ExportTable<StereoCase> {
 protected:
  // 3-s videos with stereo sides, with mono sound and without sound; a mono clip; stereo and
  // mono music.
  void SetUp() override {
    const std::string picture = "color=c=black:size=160x120:rate=25:duration=3";
    ASSERT_TRUE(_sources->Make(
        "stereo.mp4", {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", SidesTone(440, 660, 3),
                       "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    ASSERT_TRUE(_sources->Make("mono.mp4", {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=3:sample_rate=44100",
                                            "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    ASSERT_TRUE(
        _sources->Make("silent.mp4", {"-i", _sources->Path("stereo.mp4"), "-an", "-c:v", "copy"}));
    ASSERT_TRUE(_sources->Make(
        "clip.wav", {"-f", "lavfi", "-i", "sine=frequency=3000:duration=0.6", "-ac", "1"}));
    ASSERT_TRUE(_sources->Make("stereo music.wav",
                               {"-f", "lavfi", "-i", SidesTone(440, 660, 1), "-ac", "2"}));
    ASSERT_TRUE(_sources->Make(
        "mono music.wav", {"-f", "lavfi", "-i", "sine=frequency=1500:duration=1", "-ac", "1"}));
  }
};

}  // namespace

// A stereo source keeps its two sides in the export, with the video's sound or the music
// carrying them, beside mono clips and mono music, which play on both sides; a mono video with
// mono clips may stay mono.
TEST_P(StereoStaysStereoWithItsSidesApart, Export) {
  const StereoCase& c = GetParam();
  constexpr double kPresent = -45;
  constexpr double kAbsent = -60;
  Json::Value params;
  params["fileduration"] = 3000;
  params["output"] = _out.Utf8("out.mp4");
  Json::Value& v = params["input"]["video"];
  v["videopath"] = _sources->Path(c.video);
  v["haveaudio"] = c.sound;
  v["vol"] = c.videoVolume;
  if (c.music) {
    params["bg_music_file_path"] = _sources->Path(c.music);
    params["bg_music_voice"] = 100;
  }
  for (const int begin : c.clipBegins) {
    Json::Value item;
    item["audiopath"] = _sources->Path("clip.wav");
    item["begin"] = begin;
    item["channel"] = 1;
    params["input"]["audio"].append(item);
  }
  const ExportOutcome outcome = RunExport(params, _plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  const std::string out = params["output"].asString();
  EXPECT_EQ(AudioChannelsOf(out), c.channels);
  for (const Heard& h : c.heard) {
    const double left = SideLevel(out, "FL", 0.9, 2.0, h.hz);
    const double right = SideLevel(out, "FR", 0.9, 2.0, h.hz);
    if (h.left) {
      EXPECT_GT(left, kPresent) << h.hz << " Hz on the left";
    }
    if (!h.left) {
      EXPECT_LT(left, kAbsent) << h.hz << " Hz on the left";
    }
    if (h.right) {
      EXPECT_GT(right, kPresent) << h.hz << " Hz on the right";
    }
    if (!h.right) {
      EXPECT_LT(right, kAbsent) << h.hz << " Hz on the right";
    }
  }
  // The mono clip is heard on both sides alike.
  if (c.channels == 2 && !c.clipBegins.empty()) {
    const double from = c.clipBegins.front() / 1000.0 + 0.1;
    EXPECT_NEAR(SideLevel(out, "FL", from, 0.4, 3000), SideLevel(out, "FR", from, 0.4, 3000), 0.5);
    EXPECT_GT(SideLevel(out, "FL", from, 0.4, 3000), kPresent);
  }
}

INSTANTIATE_TEST_SUITE_P(VideoDubbingExport, StereoStaysStereoWithItsSidesApart,
                         testing::ValuesIn(kStereoCases), CaseName<StereoCase>);

// A clip's volume is the share the editor plays it at: the clip evened out, then at its
// setting, measured against the same clip at 100 on a silent video (the mean level of the
// stretch where it speaks). A clip over 100 is held under full scale, so it is louder than at
// 100 but may not reach its whole share.
TEST(VideoDubbingExport, AClipKeepsItsVolumeAgainstFullVolume) {
  PlugIn plugIn;
  TempFolder folder;
  const std::string video = folder.Utf8("silent.mp4");
  const std::string clip = folder.Utf8("sentence.wav");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                    "color=c=black:size=160x120:rate=25:duration=5", "-c:v",
                                    "mpeg4", video}));
  // A "sentence": a voice-like tone whose loudness comes and goes three times a second, at
  // about a third of full scale.
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i",
       "aevalsrc=0.3*sin(2*PI*300*t)*(0.55+0.45*sin(2*PI*3*t)):s=44100:d=2.5", clip}));
  const auto exported = [&](int volume) {
    Json::Value params;
    params["fileduration"] = 5000;
    params["output"] = folder.Utf8("out.mp4");
    Json::Value& v = params["input"]["video"];
    v["videopath"] = video;
    v["haveaudio"] = false;
    Json::Value item;
    item["audiopath"] = clip;
    item["begin"] = 1000;
    item["channel"] = 1;
    item["vol"] = volume;
    params["input"]["audio"].append(item);
    const ExportOutcome outcome = RunExport(params, plugIn);
    EXPECT_TRUE(outcome.ok) << outcome.msg;
    return Level(params["output"].asString(), 1.2, 2.1, "");
  };
  const double full = exported(100);
  ASSERT_LT(full, 0);
  for (const int volume : {4, 25, 50}) {
    const double share = 20 * std::log10(volume / 100.0);
    EXPECT_NEAR(exported(volume) - full, share, 1.5) << "clip at " << volume;
  }
  const double loud = exported(150) - full;
  EXPECT_GT(loud, 0.5) << "clip at 150";
  EXPECT_LT(loud, 20 * std::log10(1.5) + 1.5) << "clip at 150";
}
