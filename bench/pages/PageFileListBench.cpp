/*
 * Times how long the real page control takes to fill 1,000 file rows, and how long the same jobs
 * take when started directly on the task manager. Both benchmarks share one set of generated clips
 * and one message router, whose receiver each run installs and then clears. Work is queued with a
 * zero timer and happens only while RunUntil turns the UI loop, so the stall probe's timer sees it
 * as a late tick. Elapsed time and stall are read as soon as the awaited condition holds, before
 * any clean-up.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "Task/FFMpegFuncMsgRouter.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "duilib/TestWindow.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "media/MediaInfoWork.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"
#include "support/ClientSkins.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageBody.h"
#include "ui/PageRuntime.h"

// 1,000 one-second videos dropped on a video-to-text page: the time until every row shows its
// length, and the longest time the UI loop went without turning meanwhile (a 1 ms timer that
// notes how late it fires). The reference runs the same 1,000 media-information jobs through
// the same task runtime with no page and no rows.
namespace {

constexpr int kFileCount = 1000;
constexpr int kKind = 3;

// Made once, by one ffmpeg run that cuts a 1,000-second stream into one-second segments. At 5
// frames a second, a key frame every 5 frames gives each second a clean cutting point. A missing
// folder or a failed run leaves the list empty, so callers compare its size with kFileCount before
// they start timing.
const std::vector<std::wstring>& Files() {
  static const std::vector<std::wstring> files = [] {
    std::vector<std::wstring> list;
    const std::string folder = testmedia::Media().folder;
    if (folder.empty()) return list;
    const bool made = testmedia::RunFfmpeg(
        {"-f",        "lavfi",
         "-i",        "testsrc=size=96x64:rate=5:duration=" + std::to_string(kFileCount),
         "-f",        "lavfi",
         "-i",        "sine=duration=" + std::to_string(kFileCount),
         "-c:v",      "mpeg4",
         "-g",        "5",
         "-c:a",      "aac",
         "-shortest", "-f",
         "segment",   "-segment_time",
         "1",         "-reset_timestamps",
         "1",         folder + "page%04d.mp4"});
    // Names follow the segment pattern from page0000.mp4 to page0999.mp4. A missing segment is
    // left out, which makes the list too short for the callers' check.
    for (int i = 0; made && i < kFileCount; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "page%04d.mp4", i);
      if (std::filesystem::exists(folder + name)) {
        list.push_back(platform::Utf8ToWideString(folder + name));
      }
    }
    return list;
  }();
  return files;
}

FFMpegFuncMsgRouter& Router() { return *page_test::StartPageRuntime(20); }

// The longest gap between turns of the UI loop while it runs.
class StallProbe {
 public:
  StallProbe() {
    _timer.setInterval(1);
    QObject::connect(&_timer, &QTimer::timeout, [this] {
      // The gap includes the timer's own 1 ms interval. The clock restarts after the optional
      // print, so printing is not charged to the next gap.
      const double gap = _clock.nsecsElapsed() / 1e6;
      _longestMs = std::max(_longestMs, gap);
      ++_ticks;
      if (gap > 50 && getenv("STALLS")) std::printf("stall %.1f ms at tick %d\n", gap, _ticks);
      _clock.restart();
    });
  }
  void Start() {
    _longestMs = 0;
    _clock.start();
    _timer.start();
  }
  double Stop() {
    _timer.stop();
    // Counts the time since the last tick too: with a longest gap of 12 ms and a last tick 30 ms
    // ago, the answer is 30.
    return std::max(_longestMs, _clock.nsecsElapsed() / 1e6);
  }

 private:
  QTimer _timer;
  QElapsedTimer _clock;
  double _longestMs = 0;
  int _ticks = 0;
};

class BenchPage : public CPageBody {};

class PageCallback : public DuiLib::IDialogBuilderCallback {
 public:
  DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override {
    // Puts the bench's own page type in the layout, which is what lets the later Find<BenchPage>
    // match; other classes go to the application's callback.
    if (std::wcscmp(pstrClass, L"PageGalleryPage") == 0) return new BenchPage();
    return CustomCtrlBuildCallback::Instance()->CreateControl(pstrClass);
  }
};

void BM_PageListsMediaInformation(benchmark::State& state) {
  if (Files().size() != kFileCount) return state.SkipWithError("ffmpeg could not make the files");
  for (auto _ : state) {
    PageCallback callback;
    duitest::TestWindow window(L"PageGallery/PageGallery.xml", &callback);
    if (!window.Open(960, 640)) return state.SkipWithError("no window");
    auto* page = window.Find<BenchPage>(L"page");
    page->SetPageKind(kKind);
    // The window's first paint is not part of the drop.
    window.GetHWND()->repaint();
    int results = 0;
    // The receiver holds references to this iteration's page and counter, so it must be cleared
    // before they go out of scope, on the failure path as well.
    Router().SetReceiver(kKind, [&](const std::shared_ptr<FFMpegFuncMsg>& msg) {
      page->OnTaskResult(msg);
      if (msg->isResult) ++results;
    });
    StallProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    // The drop arrives from the loop, as the main window's drop handler calls it.
    double dropMs = 0;
    QTimer::singleShot(0, [&] {
      QElapsedTimer drop;
      drop.start();
      page->OnDropFiles(Files());
      dropMs = drop.nsecsElapsed() / 1e6;
    });
    const auto shown = [&] {
      // Rows must all exist before their lengths count; otherwise an empty list would pass at
      // once.
      if (page->GetFileRecords().size() != kFileCount) return false;
      for (const auto& r : page->GetFileRecords()) {
        if (r->duration <= 0) return false;
      }
      return true;
    };
    const bool done = duitest::RunUntil(shown, 300000);
    const double allMs = clock.nsecsElapsed() / 1e6;
    const double stall = probe.Stop();
    // Rows can be complete before the last result has been counted. Waiting here, after the
    // figures are taken, lets late results arrive while the page still exists.
    duitest::RunUntil([&] { return results >= kFileCount; }, 60000);
    Router().SetReceiver(kKind, nullptr);
    if (!done) return state.SkipWithError("not every row got its media information");
    state.counters["all_rows_shown_ms"] = allMs;
    state.counters["longest_stall_ms"] = stall;
    state.counters["drop_call_ms"] = dropMs;
    std::printf(
        "ours:      %d rows with media information after %.0f ms, longest UI stall %.1f ms\n",
        kFileCount, allMs, stall);
  }
}

void BM_ReferenceJobsWithoutPage(benchmark::State& state) {
  if (Files().size() != kFileCount) return state.SkipWithError("ffmpeg could not make the files");
  for (auto _ : state) {
    int results = 0;
    Router().SetReceiver(kKind, [&](const std::shared_ptr<FFMpegFuncMsg>& msg) {
      if (msg->isResult) ++results;
    });
    StallProbe probe;
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    // All jobs start within one turn of the loop, so the cost of starting them shows up as a stall
    // here too.
    QTimer::singleShot(0, [&] {
      for (const std::wstring& path : Files()) {
        Json::Value params(Json::objectValue);
        params["input"] = platform::WideToUtf8String(path);
        params["getcover"] = false;
        FFMpegFuncTask::Start(TaskMgr::Instance(), FFMPEG_FUNC_GET_MEDIA_INFO,
                              std::to_string(kKind), "{}", JsonToString(params));
      }
    });
    const bool done = duitest::RunUntil([&] { return results >= kFileCount; }, 300000);
    const double allMs = clock.nsecsElapsed() / 1e6;
    const double stall = probe.Stop();
    Router().SetReceiver(kKind, nullptr);
    if (!done) return state.SkipWithError("not every job answered");
    state.counters["all_results_ms"] = allMs;
    state.counters["longest_stall_ms"] = stall;
    std::printf(
        "reference: %d media-information results without a page after %.0f ms, longest "
        "UI stall %.1f ms\n",
        kFileCount, allMs, stall);
  }
}

// The reference is registered first, so it normally creates the clips, before its timed loop
// begins.
BENCHMARK(BM_ReferenceJobsWithoutPage)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageListsMediaInformation)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // The platform and the home folders are set before QApplication is constructed, because Qt picks
  // its platform plugin there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing_support::TempFolder home;
  setenv("XDG_DATA_HOME", home.Utf8("data").c_str(), 1);
  setenv("HOME", home.str().c_str(), 1);
  QApplication app(argc, argv);
  // Closing a run's window must not end the application, since later runs still need its event
  // loop.
  QApplication::setQuitOnLastWindowClosed(false);
  testing_support::UseClientSkins();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TaskMgr::Instance().UnInit();
  return 0;
}
