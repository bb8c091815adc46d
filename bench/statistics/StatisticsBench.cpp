// 10,000 statistics events through DataPostMgr to the fake maker service, beside the same
// events posted by a plain loop of libcurl calls in the same run. The fake service runs in a
// child process, so the peak memory printed is the client's alone; it is the peak of the
// process so far, so the plain loop (run second) prints at least the reporter's figure.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/FormatUtil.h"
#include "net/DataPostEvents.h"
#include "net/DataPostMgr.h"
#include "net/HttpGlobal.h"
#include "net/ServiceSettings.h"
#include "platform/Unicode.h"
#include "service/MakerWebService.h"

namespace {

constexpr int kEvents = 10000;

int g_donePipe = -1;  // the service writes one byte per kEvents posts it received
std::string g_root;

double PeakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Starts the fake service in a child that lives until the control pipe closes.
bool StartServiceProcess() {
  int portPipe[2];
  int donePipe[2];
  int controlPipe[2];
  if (pipe(portPipe) != 0 || pipe(donePipe) != 0 || pipe(controlPipe) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(portPipe[0]);
    close(donePipe[0]);
    close(controlPipe[1]);
    standin::MakerWebService service;
    int received = 0;
    const int done = donePipe[1];
    service.Handle("action/collect", [&received, done](const standin::ServiceCall&) {
      if (++received % kEvents == 0) {
        const char byte = 1;
        (void)!write(done, &byte, 1);
      }
      return standin::MakerWebService::SuccessReply(Json::Value());
    });
    const std::string root = service.Start() ? service.Root() : std::string();
    (void)!write(portPipe[1], root.c_str(), root.size() + 1);
    char byte;
    while (read(controlPipe[0], &byte, 1) > 0) {
    }
    service.Stop();
    _exit(0);
  }
  close(portPipe[1]);
  close(donePipe[1]);
  close(controlPipe[0]);  // the write end stays open in this process until it exits
  g_donePipe = donePipe[0];
  char c;
  while (read(portPipe[0], &c, 1) == 1 && c != '\0') g_root += c;
  close(portPipe[0]);
  return !g_root.empty();
}

void WaitForService() {
  char byte;
  (void)!read(g_donePipe, &byte, 1);
}

std::shared_ptr<DataPostAppInfo> AppInfo() {
  return std::make_shared<DataPostAppInfo>(DataPostAppInfo{
      "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}", "", "1.0.0.1", "qvdx", "web01", "Debian 12"});
}

Json::Value Extras(int i) {
  Json::Value extras(Json::objectValue);
  extras["sound_type"] = "3";
  extras["sound_id"] = "voice_" + std::to_string(i);
  return extras;
}

void BM_DataPostMgr(benchmark::State& state) {
  for (auto _ : state) {
    DataPostMgr reporter;
    reporter.Start(AppInfo());
    for (int i = 0; i < kEvents; ++i) {
      reporter.PushData(MakeDataPostInfo("sound_effects", Extras(i)));
    }
    WaitForService();
    reporter.Stop();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["events_per_s"] = benchmark::Counter(
      static_cast<double>(kEvents), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void BM_PlainCurlLoop(benchmark::State& state) {
  const std::string url = g_root + "action/collect";
  const auto app = AppInfo();
  for (auto _ : state) {
    for (int i = 0; i < kEvents; ++i) {
      DataPostInfo info{"sound_effects", Extras(i)};
      std::string body;
      for (const auto& [name, value] : MakeDataPostFields(*app, info)) {
        body += (body.empty() ? "" : "&") + name + "=" + UrlEncode(value);
      }
      CURL* curl = curl_easy_init();
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(curl, CURLOPT_TIMEOUT, 3L);
      curl_easy_setopt(
          curl, CURLOPT_WRITEFUNCTION,
          +[](char*, size_t size, size_t count, void*) { return size * count; });
      curl_easy_perform(curl);
      curl_easy_cleanup(curl);
    }
    WaitForService();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["events_per_s"] = benchmark::Counter(
      static_cast<double>(kEvents), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_rss_MiB"] = PeakRssMiB();
}

BENCHMARK(BM_DataPostMgr)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCurlLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!StartServiceProcess()) return 1;
  std::string folder = (std::filesystem::temp_directory_path() / "qv-statbench-XXXXXX").string();
  folder = mkdtemp(folder.data());
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  std::ofstream(platform::WideToUtf8String(GetUrlIniPath("qvdx")))
      << "[Param]\napi_domain=" << g_root << "\n";
  HttpGlobalInit();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  HttpGlobalCleanup();
  std::filesystem::remove_all(folder);
  return 0;
}
