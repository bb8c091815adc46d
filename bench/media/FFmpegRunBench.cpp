#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "media/FFmpegRunner.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <string>
#include <vector>

// One transcode of a 30-second clip (video and audio) through RunFFmpeg, with progress parsing
// as a page's job has it, against the same argv started as a plain child whose output is read
// and dropped. Rounds alternate so both meet the same machine load; the medians are compared.
namespace {

using namespace media_bench;

constexpr int kRounds = 9;

std::string Input() {
  static const std::string path = [] {
    const std::string folder = testmedia::Media().folder;
    if (folder.empty()) return std::string();
    const std::string file = folder + "clip30.mp4";
    const bool made =
        testmedia::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30", "-f",
                              "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30",
                              "-c:v", "mpeg4", "-c:a", "aac", "-shortest", file});
    return made ? file : std::string();
  }();
  return path;
}

std::vector<std::wstring> Args(const std::string& input, const std::string& output) {
  return {L"-y",   L"-i",  platform::Utf8ToWideString(input), L"-c:v", L"mpeg4", L"-q:v", L"5",
          L"-c:a", L"aac", platform::Utf8ToWideString(output)};
}

void BM_TranscodeThroughRunFFmpegVsPlainChild(benchmark::State& state) {
  const std::string input = Input();
  if (input.empty()) return state.SkipWithError("ffmpeg could not make the clip");
  const std::string output = testmedia::Media().folder + "bench_out.mp4";
  const std::vector<std::wstring> args = Args(input, output);
  FFMpegFuncTask task(FFMPEG_FUNC_PROCESS_3, "1", "", "{}",
                      [](const std::shared_ptr<FFMpegFuncMsg>&) {});
  task._ffmpegExe = L"/usr/bin/ffmpeg";
  for (auto _ : state) {
    CompareInRounds(
        state, kRounds, "plain_ms",
        [&] {
          std::wstring error;
          return RunFFmpeg(nullptr, error, task, args, true);
        },
        [&] { return PlainChild(args); });
  }
}

BENCHMARK(BM_TranscodeThroughRunFFmpegVsPlainChild)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
