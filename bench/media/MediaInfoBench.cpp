#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/MediaInfoLibrary.h"
#include "media/MediaInfoReader.h"
#include "media/MediaInfoWork.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Media information of 200 different short files: DescribeMediaFile (the work of type 1
// without a cover) against the same MediaInfo calls made straight on the library. Rounds
// alternate; the medians of the whole pass are compared.
namespace {

using namespace media_bench;

constexpr int kFileCount = 200;
constexpr int kRounds = 5;

const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> list;
    const std::string folder = testmedia::Media().folder;
    if (folder.empty()) return list;
    const std::string pattern = folder + "part%03d.mp4";
    const bool made = testmedia::RunFfmpeg(
        {"-f",        "lavfi",
         "-i",        "testsrc=size=160x120:rate=10:duration=" + std::to_string(kFileCount),
         "-f",        "lavfi",
         "-i",        "sine=duration=" + std::to_string(kFileCount),
         "-c:v",      "mpeg4",
         "-g",        "10",
         "-c:a",      "aac",
         "-shortest", "-f",
         "segment",   "-segment_time",
         "1",         "-reset_timestamps",
         "1",         pattern});
    for (int i = 0; made && i < kFileCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "part%03d.mp4", i);
      if (std::filesystem::exists(folder + name)) list.push_back(folder + name);
    }
    return list;
  }();
  return files;
}

// The library's own entry points, bound here without any layer of ours.
struct Direct {
  void* (*create)() = nullptr;
  void (*destroy)(void*) = nullptr;
  size_t (*open)(void*, const wchar_t*) = nullptr;
  void (*close)(void*) = nullptr;
  const wchar_t* (*get)(void*, int, size_t, const wchar_t*, int, int) = nullptr;
  bool Load() {
    void* module = dlopen("libmediainfo.so.0", RTLD_NOW);
    if (module == nullptr) return false;
    create = reinterpret_cast<decltype(create)>(dlsym(module, "MediaInfo_New"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(module, "MediaInfo_Delete"));
    open = reinterpret_cast<decltype(open)>(dlsym(module, "MediaInfo_Open"));
    close = reinterpret_cast<decltype(close)>(dlsym(module, "MediaInfo_Close"));
    get = reinterpret_cast<decltype(get)>(dlsym(module, "MediaInfo_Get"));
    return create && destroy && open && close && get;
  }
  // The values the work reads for a file with video and audio.
  std::size_t Describe(const std::wstring& path) const {
    static const std::pair<int, const wchar_t*> kValues[] = {
        {1, L"Format"},      {2, L"Format"},
        {0, L"Format"},      {0, L"OverallBitRate"},
        {1, L"Width"},       {1, L"Height"},
        {1, L"FrameRate"},   {1, L"BitRate"},
        {1, L"Duration"},    {1, L"DisplayAspectRatio"},
        {2, L"BitRate"},     {2, L"Channel(s)"},
        {2, L"SamplingRate"}};
    void* handle = create();
    open(handle, path.c_str());
    std::size_t total = 0;
    for (const auto& [kind, name] : kValues) total += std::wcslen(get(handle, kind, 0, name, 1, 0));
    close(handle);
    destroy(handle);
    return total;
  }
};

void BM_MediaInfoOursVsDirect(benchmark::State& state) {
  const auto& files = Files();
  if (files.size() != kFileCount) return state.SkipWithError("ffmpeg could not make the files");
  Direct direct;
  if (!direct.Load()) return state.SkipWithError("no MediaInfo library");
  std::vector<std::wstring> paths;
  for (const std::string& file : files) paths.push_back(platform::Utf8ToWideString(file));
  MediaInfoSources sources;
  sources.library = &MediaInfoLibrary::Instance();
  for (auto _ : state) {
    CompareInRounds(
        state, kRounds, "direct_ms",
        [&] {
          bool ok = true;
          for (const std::wstring& path : paths) {
            Json::Value result;
            std::string msg;
            ok = DescribeMediaFile(path, sources, result, msg) && result["fileType"].asInt() == 0 &&
                 ok;
          }
          return ok;
        },
        [&] {
          std::size_t total = 0;
          for (const std::wstring& path : paths) total += direct.Describe(path);
          benchmark::DoNotOptimize(total);
          return total > 0;
        });
  }
}

BENCHMARK(BM_MediaInfoOursVsDirect)->Iterations(1)->Unit(benchmark::kMillisecond);

// The job of type 1 on a 30-second 1920x1080 H.264 video with AAC sound, as the dubbing page asks
// it (with the check that a frame decodes) against the same job without the check. The first
// check of a process also loads the decoding module: `first_ms` is the first job with the check
// and `first_plain_ms` the one without it just before, both before the rounds; `hostile_ms` is the
// job with the check on a 2-second AVI whose header claims 16000x16000.
bool RunInfoJob(const Json::Value& params) {
  bool ok = false;
  FFMpegFuncTask task(FFMPEG_FUNC_GET_MEDIA_INFO, "1", "", JsonToString(params),
                      [&](const std::shared_ptr<FFMpegFuncMsg>& m) {
                        if (m->isTaskFinish) ok = m->isSuccess && m->result["width"].asInt() > 0;
                      });
  TaskContext context;
  task.Run(&context);
  return ok;
}

void BM_VideoInfoJobWithPictureCheck(benchmark::State& state) {
  const std::string folder = testmedia::Media().folder;
  const std::string video = folder + "phone1080.mp4";
  if (folder.empty() ||
      !testmedia::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=30",
                             "-f", "lavfi", "-i", "sine=duration=30", "-c:v", "libx264", "-preset",
                             "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", video}))
    return state.SkipWithError("ffmpeg could not make the video");
  const std::string hostile = testmedia::WriteAviClaimingSize("claims16000.avi", 16000, 16000);
  std::error_code error;
  std::filesystem::create_symlink("/usr/bin/ffmpeg", folder + "ffmpeg", error);
  RegisterMediaWorkFunctions();
  Json::Value plain;
  plain["ffmpegpath"] = folder;
  plain["input"] = video;
  plain["getcover"] = false;
  Json::Value checked = plain;
  checked["checkpicture"] = true;
  const auto timed = [](const Json::Value& params) {
    const auto start = Clock::now();
    RunInfoJob(params);
    return ElapsedMs(start);
  };
  state.counters["first_plain_ms"] = timed(plain);
  state.counters["first_ms"] = timed(checked);
  for (auto _ : state) {
    CompareInRounds(
        state, kRounds * 2, "unchecked_ms", [&] { return RunInfoJob(checked); },
        [&] { return RunInfoJob(plain); });
  }
  Json::Value bad = checked;
  bad["input"] = hostile;
  state.counters["hostile_ms"] = timed(bad);
}

BENCHMARK(BM_VideoInfoJobWithPictureCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
