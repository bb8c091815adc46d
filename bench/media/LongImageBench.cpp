/*
 * Makes the frames once, then has each round stack them in two ways: MakeLongImage in a forked
 * child and FFmpeg's vstack in a spawned one. Ours and Reference pass their child's pid to
 * WaitForChild, whose result serves both as the memory figure and, when positive, as the success
 * flag for CompareInRounds. The measured time therefore runs from preparing the child's input to
 * its exit. Memory medians are added to the counters after the rounds.
 */
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/LongImageWork.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// A long image of 100 frames of 1920x1080 (the work of type 20, written as PNG) against
// FFmpeg's own vstack of the same frames into a PNG, in the same run. Each side runs in a
// child process of its own, so its peak memory is its own high-water mark (ru_maxrss of the
// child); our child starts as a copy of this program, whose size is reported beside it.
namespace {

using namespace media_bench;

constexpr int kFrames = 100;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRounds = 3;

// The list stays empty when FFmpeg fails, which the benchmark's size check catches. Names run from
// frame001.png to frame100.png, because FFmpeg numbers an image sequence from 1.
const std::vector<std::string>& Frames() {
  static const std::vector<std::string> frames = [] {
    std::vector<std::string> list;
    const std::string folder = testmedia::Media().folder;
    if (folder.empty()) return list;
    const bool made = testmedia::RunFfmpeg(
        {"-f", "lavfi", "-i",
         "testsrc2=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=25",
         "-frames:v", std::to_string(kFrames), folder + "frame%03d.png"});
    if (!made) return list;
    for (int i = 1; i <= kFrames; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "frame%03d.png", i);
      list.push_back(folder + name);
    }
    return list;
  }();
  return frames;
}

long SelfMaxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Waits for the child; its peak resident size in KiB, or -1 when it failed.
long WaitForChild(pid_t pid) {
  // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would keep the largest peak
  // of all children waited for so far. A child killed by a signal also gives -1.
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss;
}

long Ours(const std::string& output) {
  Json::Value params;
  for (const std::string& frame : Frames()) params["input"].append(frame);
  params["output"] = output;
  params["longimagewidth"] = kWidth;
  params["longimageheight"] = kHeight * kFrames;
  params["ffmpegpath"] = testmedia::Media().folder;
  const std::string text = JsonToString(params);
  // Parameters are turned into text before the fork, so the child inherits them ready to use.
  const pid_t pid = fork();
  if (pid == 0) {
    FFMpegFuncTask task(FFMPEG_FUNC_LONG_IMAGE, "0", "", text,
                        [](const std::shared_ptr<FFMpegFuncMsg>&) {});
    task._ffmpegPath = platform::Utf8ToWideString(testmedia::Media().folder);
    auto msg = task.MakeMsg();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(MakeLongImage(task, nullptr, msg) ? 0 : 1);
  }
  return pid < 0 ? -1 : WaitForChild(pid);
}

long Reference(const std::string& output) {
  std::vector<std::string> all = {"/usr/bin/ffmpeg", "-hide_banner", "-loglevel",
                                  "error",           "-nostdin",     "-y"};
  // One -i per frame, in order from the top; their number must equal the inputs= value of vstack.
  for (const std::string& frame : Frames()) {
    all.push_back("-i");
    all.push_back(frame);
  }
  all.insert(all.end(), {"-filter_complex", "vstack=inputs=" + std::to_string(kFrames), "-frames:v",
                         "1", output});
  // Pointers are taken only after the last insertion, since growth of the vector may move its
  // strings.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return WaitForChild(pid);
}

void BM_LongImageOf100FullHdFramesVsFFmpegVstack(benchmark::State& state) {
  if (Frames().size() != kFrames) return state.SkipWithError("ffmpeg could not make the frames");
  const std::string folder = testmedia::Media().folder;
  std::vector<double> oursRss;
  std::vector<double> referenceRss;
  for (auto _ : state) {
    CompareInRounds(
        state, kRounds, "ffmpeg_vstack_ms",
        [&] {
          const long kb = Ours(folder + "long_ours.png");
          oursRss.push_back(static_cast<double>(kb));
          return kb > 0;
        },
        [&] {
          const long kb = Reference(folder + "long_ffmpeg.png");
          referenceRss.push_back(static_cast<double>(kb));
          return kb > 0;
        });
  }
  // Three bytes per pixel for the whole image, about 593.3 MiB, plus one frame at four bytes,
  // about 7.9 MiB: a budget near 601.2 MiB, reported but not enforced.
  const double outputMb = double(kWidth) * kHeight * kFrames * 3 / (1024.0 * 1024.0);
  const double frameMb = double(kWidth) * kHeight * 4 / (1024.0 * 1024.0);
  state.counters["ours_peak_MiB"] = Median(oursRss) / 1024.0;
  state.counters["ffmpeg_peak_MiB"] = Median(referenceRss) / 1024.0;
  // RUSAGE_SELF leaves out the children, so this is the parent's own peak up to this point.
  state.counters["program_before_MiB"] = SelfMaxRssKb() / 1024.0;
  state.counters["budget_MiB"] = outputMb + frameMb;
}

BENCHMARK(BM_LongImageOf100FullHdFramesVsFFmpegVstack)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
