#pragma once
// What the dubbing export's tests share: FFmpeg's measurements of an export (levels, lengths,
// pictures), running an export job, a small project, and the tables whose exports are each a
// test of their own.

#include "MediaJobSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/DubbingCommand.h"
#include "media/HardwareCodecs.h"
#include "media/MediaInfoWork.h"
#include "media/VideoDubbingWork.h"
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

namespace dubbing_export_test {

using testing_support::TempFolder;

// FFmpeg's whole output (it reports on standard error).
inline std::string FfmpegOutput(const std::vector<std::string>& args) {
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
inline double Level(const std::string& file, double from, double length,
                    const std::string& filters) {
  const std::string out = FfmpegOutput(
      {"-ss", std::to_string(from), "-t", std::to_string(length), "-i", file, "-vn", "-af",
       filters + (filters.empty() ? "" : ",") + "volumedetect", "-f", "null", "-"});
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("mean_volume: (-?[0-9.]+|-inf) dB"))) return 1000;
  return m[1] == "-inf" ? -200.0 : std::atof(m[1].str().c_str());
}

inline std::string Band(int hz) {
  const std::string band = "bandpass=f=" + std::to_string(hz) + ":width_type=h:width=60";
  return band + "," + band + "," + band;
}

// Mean level in dB of one frequency band of the file's audio over a stretch of time.
inline double BandLevel(const std::string& file, double from, double length, int hz) {
  return Level(file, from, length, Band(hz));
}

// The same on one side ("FL", "FR") of a stereo file.
inline double SideLevel(const std::string& file, const char* side, double from, double length,
                        int hz) {
  return Level(file, from, length, std::string("pan=mono|c0=") + side + "," + Band(hz));
}

// The grey levels of the frame shown at a time.
inline std::string GreyFrame(const std::string& file, double at, int width, int height) {
  TempFolder folder;
  const std::string raw = folder.Utf8("frame.gray");
  testmedia::RunFfmpeg({"-y", "-ss", std::to_string(at), "-i", file, "-frames:v", "1", "-s",
                        std::to_string(width) + "x" + std::to_string(height), "-f", "rawvideo",
                        "-pix_fmt", "gray", raw});
  std::ifstream in(raw, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int BrightIn(const std::string& grey, int width, int top, int bottom) {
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

inline ExportOutcome RunExport(Json::Value params, const PlugIn& plugIn,
                               const char* channel = "test") {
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

inline std::string Ass(
    const std::vector<std::tuple<std::string, std::string, std::wstring>>& lines) {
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

// The length in seconds of the file's first stream of that type ("audio", "video"), -1 when
// it has none.
inline double StreamLength(const std::string& file, const char* type) {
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
inline std::string CaseName(const testing::TestParamInfo<Case>& info) {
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
  // "video.mp4": a black picture of `seconds` with a 1-kHz tone; "silent.mp4": the same picture
  // without sound.
  bool MakeToneVideos(int seconds) {
    const std::string length = std::to_string(seconds);
    return Make("video.mp4",
                {"-f", "lavfi", "-i", "color=c=black:size=160x120:rate=25:duration=" + length, "-f",
                 "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=" + length, "-c:v",
                 "mpeg4", "-c:a", "aac", "-shortest"}) &&
           Make("silent.mp4", {"-i", Path("video.mp4"), "-an", "-c:v", "copy"});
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

}  // namespace dubbing_export_test
