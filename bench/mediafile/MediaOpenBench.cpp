/*
 * Cuts the test files once, then lets two benchmarks walk the same list, one through
 * jd_open_media_file and a playback object, the other through GstDiscoverer. Each file has its own
 * clock reading, and only files that yield a positive duration enter the median; the others are
 * counted as failures. The two benchmarks run one after the other, not in alternate rounds.
 */
#include <benchmark/benchmark.h>
#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mediafile/IJdMedia.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

// The time from asking for a file to knowing its duration, per file, over 200 different short
// mp3 files; the median is printed beside the same figure for GStreamer's own discoverer.
namespace {

constexpr int kFileCount = 200;

const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> list;
    const std::string folder = testmedia::Media().folder;
    if (folder.empty()) return list;
    // One ffmpeg run cuts a long tone into half-second files.
    const std::string pattern = folder + "segment%03d.mp3";
    // The tone lasts 200 / 2 + 1 = 101 s, enough for about 202 half-second pieces, so slightly
    // uneven cuts still leave the 200 needed.
    const bool made = testmedia::RunFfmpeg(
        {"-f", "lavfi", "-i",
         "sine=frequency=330:sample_rate=44100:duration=" + std::to_string(kFileCount / 2 + 1),
         "-c:a", "libmp3lame", "-f", "segment", "-segment_time", "0.5", pattern});
    // Segment numbers start at 0. A missing file makes the list shorter, and both benchmarks then
    // skip instead of measuring fewer files.
    for (int i = 0; made && i < kFileCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "segment%03d.mp3", i);
      if (std::filesystem::exists(folder + name)) list.push_back(folder + name);
    }
    return list;
  }();
  return files;
}

// Takes a copy, so sorting leaves the caller's order alone. For 3, 1, 2, 10 it gives (2 + 3) / 2 =
// 2.5.
double MedianMs(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

using Clock = std::chrono::steady_clock;

double ElapsedMs(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_QvMediaOpenToDuration(benchmark::State& state) {
  // Measures opening, not a sound card.
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  const auto& files = Files();
  if (files.size() != kFileCount) return state.SkipWithError("ffmpeg could not make the files");
  // Initialised before the loop, so start-up cost stays out of the per-file times.
  jd_media_global_init(L"/nonexistent/");
  for (auto _ : state) {
    std::vector<double> times;
    int failures = 0;
    for (const std::string& file : files) {
      const std::wstring path = platform::Utf8ToWideString(file);
      const auto start = Clock::now();
      std::unique_ptr<IJdMedia, JdMediaRelease> media(jd_open_media_file(path.c_str()));
      // Starts as null so that the release below can tell whether a playback object was handed
      // out, even when a later step failed.
      IJdMediaPlayback* raw = nullptr;
      int32_t current = 0, stop = 0;
      if (!media || media->CreatePlayback(&raw) != 0 || raw->GetPositions(&current, &stop) != 0 ||
          stop <= 0) {
        ++failures;
      } else {
        // The clock is read before anything is released, so tear-down is not counted.
        times.push_back(ElapsedMs(start));
      }
      if (raw) raw->Release();
    }
    state.counters["median_ms"] = MedianMs(times);
    state.counters["failures"] = failures;
  }
}

void BM_GstDiscovererToDuration(benchmark::State& state) {
  const auto& files = Files();
  if (files.size() != kFileCount) return state.SkipWithError("ffmpeg could not make the files");
  gst_init(nullptr, nullptr);
  // One discoverer with a 10-second limit per file serves the whole list; creating it is not
  // timed.
  GstDiscoverer* discoverer = gst_discoverer_new(10 * GST_SECOND, nullptr);
  if (!discoverer) return state.SkipWithError("no discoverer");
  for (auto _ : state) {
    std::vector<double> times;
    int failures = 0;
    for (const std::string& file : files) {
      const auto start = Clock::now();
      // The discoverer accepts only URIs, so the conversion is part of the timed work.
      gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
      GstDiscovererInfo* info =
          uri ? gst_discoverer_discover_uri(discoverer, uri, nullptr) : nullptr;
      const GstClockTime duration = info ? gst_discoverer_info_get_duration(info) : 0;
      // GST_CLOCK_TIME_NONE is the largest unsigned value and would pass the first test, hence the
      // second.
      if (duration > 0 && duration != GST_CLOCK_TIME_NONE) {
        times.push_back(ElapsedMs(start));
      } else {
        ++failures;
      }
      if (info) gst_discoverer_info_unref(info);
      g_free(uri);
    }
    state.counters["median_ms"] = MedianMs(times);
    state.counters["failures"] = failures;
  }
  g_object_unref(discoverer);
}

// One iteration already covers all 200 files; another would overwrite the counters, not add to
// them.
BENCHMARK(BM_QvMediaOpenToDuration)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GstDiscovererToDuration)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
