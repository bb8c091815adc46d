#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "media/FFmpegRunner.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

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

bool PlainChild(const std::vector<std::wstring>& args) {
  std::vector<std::string> all = {"/usr/bin/ffmpeg"};
  for (const std::wstring& arg : args) all.push_back(platform::WideToUtf8String(arg));
  all.emplace_back("-hide_banner");
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  char buffer[1024];
  while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
