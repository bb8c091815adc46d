#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "media/VideoFrameAt.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

// The paused preview's frame after a seek: a 20-second 1280x720 video with key frames ten
// seconds apart (x264's default), read at 640x360, at times spread over it. Ours decodes in the
// process with a decoder kept between seeks (and, in the second case, a new decoder each time,
// which opens the file); the reference is the FFmpeg program run for each seek with the
// arguments the preview gave it before. Run it beside `stress-ng --cpu 30` too.
namespace {

using namespace media_bench;

constexpr int kRounds = 10;
const int64_t kTimesMs[] = {9700, 15300, 4200, 12100, 18800};

std::string Input() {
  static const std::string path = [] {
    const std::string folder = testmedia::Media().folder;
    if (folder.empty()) return std::string();
    const std::string file = folder + "paused720.mp4";
    const bool made =
        testmedia::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=20",
                              "-c:v", "libx264", "-pix_fmt", "yuv420p", file});
    return made ? file : std::string();
  }();
  return path;
}

std::wstring Seconds(int64_t ms) {
  wchar_t text[40];
  std::swprintf(text, 40, L"%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  return text;
}

// The program's run as the preview had it: from half a second before the time, the last frame
// up to it.
std::vector<std::wstring> ProgramArgs(const std::string& input, int64_t ms) {
  return {L"-v",
          L"quiet",
          L"-nostdin",
          L"-ss",
          Seconds(ms - 500),
          L"-t",
          L"1.5",
          L"-i",
          platform::Utf8ToWideString(input),
          L"-an",
          L"-sn",
          L"-dn",
          L"-vf",
          L"select='lte(t,0.5000005)',scale=640:360,format=bgra",
          L"-f",
          L"rawvideo",
          L"-"};
}

void Compare(benchmark::State& state, bool keepDecoder) {
  const std::string input = Input();
  if (input.empty()) return state.SkipWithError("ffmpeg could not make the video");
  VideoFrameDecoder kept;
  std::vector<unsigned char> rgb;
  int ours = 0;
  int reference = 0;
  for (auto _ : state) {
    CompareInRounds(
        state, kRounds, "program_ms",
        [&] {
          const int64_t ms = kTimesMs[ours++ % std::size(kTimesMs)];
          const VideoFrameRequest request{platform::Utf8ToWideString(input), ms, 640, 360};
          if (keepDecoder) return kept.Read(request, rgb);
          return ReadVideoFrameAt(request, rgb);
        },
        [&] {
          return PlainChild(ProgramArgs(input, kTimesMs[reference++ % std::size(kTimesMs)]));
        });
  }
}

void BM_PausedSeekFrameVsProgram(benchmark::State& state) { Compare(state, true); }
void BM_FirstFrameOfAFileVsProgram(benchmark::State& state) { Compare(state, false); }

// A picture of a few dozen bytes whose header claims 16000x16000, named as a video: the read
// must give up at once (goal: within 2 s on a busy machine), without taking the memory the
// claim asks for. Its own process's peak memory is printed; it runs last, so that the peak is
// the read's or the earlier cases'.
void BM_HostileFile(benchmark::State& state) {
  const std::string file = testmedia::WriteOversizedPicture("claims16000.mp4");
  std::vector<unsigned char> rgb;
  double slowestMs = 0;
  int found = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    found += ReadVideoFrameAt({platform::Utf8ToWideString(file), 0, 640, 360}, rgb) ? 1 : 0;
    slowestMs = std::max(slowestMs, ElapsedMs(start));
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["slowest_ms"] = slowestMs;
  state.counters["process_peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["frames_found"] = found;
}

BENCHMARK(BM_HostileFile)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PausedSeekFrameVsProgram)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameOfAFileVsProgram)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
