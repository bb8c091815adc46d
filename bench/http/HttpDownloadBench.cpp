// Downloads one large file from the loopback server with HttpDownload and with the curl
// program, in the same run against the same server, and prints the time ratio and the peak
// memory of this process. The server streams a generated body, so the peak is ours (goal:
// the same for 64 MiB and 1 GiB; ours within 1.05x of curl's time).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "net/HttpDownload.h"
#include "net/HttpGlobal.h"
#include "service/LoopbackServer.h"

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool RunCurl(const std::string& url, const std::string& output) {
  const char* argv[] = {"curl", "-s", "-S", "-f", "-o", output.c_str(), url.c_str(), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DownloadAgainstCurl(benchmark::State& state) {
  const auto size = static_cast<std::uint64_t>(state.range(0));
  HttpGlobalInit();
  standin::LoopbackServer server(
      [size](const standin::RecordedRequest&) { return standin::Reply::Pattern(size); });
  if (!server.Start()) {
    state.SkipWithError("loopback server did not start");
    return;
  }
  const std::string url = server.BaseUrl() + "/big.bin";
  const auto folder = std::filesystem::temp_directory_path();
  const std::string ours = (folder / "qv-bench-ours.bin").string();
  const std::string theirs = (folder / "qv-bench-curl.bin").string();

  double ourTime = 0, curlTime = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    HttpDownload download;
    bool ok = download.DownloadFile(nullptr, url, ours, nullptr);
    ourTime += Seconds(start);
    std::filesystem::remove(ours);

    start = std::chrono::steady_clock::now();
    ok = RunCurl(url, theirs) && ok;
    curlTime += Seconds(start);
    std::filesystem::remove(theirs);
    if (!ok) {
      state.SkipWithError("a download failed");
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_s"] = ourTime / n;
  state.counters["curl_s"] = curlTime / n;
  state.counters["ratio"] = ourTime / curlTime;
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.SetBytesProcessed(static_cast<int64_t>(size) * state.iterations());
}

BENCHMARK(BM_DownloadAgainstCurl)
    ->Arg(64 << 20)
    ->Arg(1 << 30)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
