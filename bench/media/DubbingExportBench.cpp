/*
 * Prepares test media once, then times a complete FFMpegFuncTask run against PlainChild. Both
 * sides start from the same JSON in the fixture: the task gets it as text, while the plain side
 * has it read into a DubbingProject and turned into arguments before timing begins. The job is
 * given out.mp4 and the plain child plain.mp4, so neither writes over the other's result.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/DubbingCommand.h"
#include "media/MediaInfoWork.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <filesystem>
#include <string>
#include <vector>

// The dubbing export of a 60-second video with ten spoken clips, a muted range and music, as
// the whole media job (parameters, graph, runner with progress, staging and rename, the
// result's media information with its cover), against the same FFmpeg argv run as a plain
// child. Rounds alternate so both meet the same machine load.
namespace {

using namespace media_bench;

// With five rounds ours goes first in rounds 0, 2 and 4 and the plain child in 1 and 3; an odd
// count makes the median a real round.
constexpr int kRounds = 5;

// An empty folder marks a fixture that could not be made; the benchmark tests that before it uses
// the rest.
struct Fixture {
  std::string folder;
  Json::Value params;
  std::string plugIn;
};

const Fixture& Media() {
  static const Fixture fixture = [] {
    Fixture f;
    const std::string dir = testmedia::Media().folder;
    if (dir.empty()) return f;
    f.folder = dir + "dubbing/";
    f.plugIn = f.folder + "plugin/";
    std::filesystem::create_directories(f.plugIn);
    // The error_code overload does not throw, so a link left by an earlier run does not stop the
    // set-up.
    std::error_code error;
    std::filesystem::create_symlink("/usr/bin/ffmpeg", f.plugIn + "ffmpeg", error);
    const std::string video = f.folder + "video60.mp4";
    const std::string music = f.folder + "music.wav";
    const std::string clip = f.folder + "clip.wav";
    if (!testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                               "testsrc=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
                               "sine=frequency=1000:duration=60", "-c:v", "mpeg4", "-c:a", "aac",
                               "-shortest", video}) ||
        !testmedia::RunFfmpeg(
            {"-y", "-f", "lavfi", "-i", "sine=frequency=500:duration=7", "-ac", "2", music}) ||
        !testmedia::RunFfmpeg(
            {"-y", "-f", "lavfi", "-i", "sine=frequency=3000:duration=2", clip})) {
      f.folder.clear();
      return f;
    }
    Json::Value& p = f.params;
    p["ffmpegpath"] = f.plugIn;
    p["channel"] = "bench";
    p["fileduration"] = 60000;
    p["rootdir"] = f.folder;
    p["output"] = f.folder + "out.mp4";
    p["bg_music_file_path"] = music;
    p["bg_music_voice"] = 30;
    p["input"]["video"]["videopath"] = video;
    p["input"]["video"]["haveaudio"] = true;
    // Clips begin at 500, 6000 and so on up to 9 * 5500 + 500 = 50000 ms. Each lasts 2 s, so none
    // overlap and the last ends inside the 60 s video.
    for (int i = 0; i < 10; ++i) {
      Json::Value c;
      c["audiopath"] = "clip.wav";
      c["begin"] = i * 5500 + 500;
      c["channel"] = 1;
      p["input"]["audio"].append(c);
    }
    // The clip for i = 4, from 22500 to 24500 ms, lies wholly inside this range.
    Json::Value muted;
    muted["begin"] = 20000;
    muted["end"] = 25000;
    p["input"]["muffling"].append(muted);
    return f;
  }();
  return fixture;
}

void BM_DubbingExportVsPlainFFmpeg(benchmark::State& state) {
  const Fixture& f = Media();
  if (f.folder.empty()) return state.SkipWithError("ffmpeg could not make the media");
  RegisterMediaWorkFunctions();
  const std::string paramText = JsonToString(f.params);
  DubbingProject project;
  ReadDubbingProject(f.params, project);
  const DubbingEnv env{[](const std::wstring&) { return true; },
                       [](const std::wstring&) { return 2; }};
  const std::vector<std::wstring> args =
      BuildDubbingCommand(project, {}, platform::Utf8ToWideString(f.folder + "plain.mp4"), env)
          .args;
  for (auto _ : state) {
    CompareInRounds(
        state, kRounds, "plain_ms",
        [&] {
          // Stays false unless a finishing message reports success, so a job that ends without one
          // counts as a failure.
          bool ok = false;
          FFMpegFuncTask task(FFMPEG_FUNC_VIDEO_DUBBING, "9", "", paramText,
                              [&](const std::shared_ptr<FFMpegFuncMsg>& m) {
                                if (m->isTaskFinish) ok = m->isSuccess;
                              });
          TaskContext context;
          task.Run(&context);
          return ok;
        },
        [&] { return PlainChild(args, f.folder); });
  }
}

BENCHMARK(BM_DubbingExportVsPlainFFmpeg)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
