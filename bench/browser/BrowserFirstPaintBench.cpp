#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

#include "browser/BrowserControls.h"
#include "browser/BrowserTestWnd.h"
#include "browser/CefBrowserControl.h"
#include "browser/CefMgr.h"
#include "support/TempFolder.h"
#include "webengine/EngineTestSupport.h"

// From creating the skin's browser control (window, control, browser) to the first frame of a
// local page, beside a plain QWebEngineView made and shown in the same run. The page tells its
// first frame itself: after two animation frames it sets its title.
namespace {

// Odd, so the median is one measured round; each round runs both sides once.
constexpr int kRounds = 51;

const char kPage[] =
    "<html><head><title>start</title></head><body><h1>first paint</h1>"
    "<script>requestAnimationFrame(function(){requestAnimationFrame(function(){"
    "document.title='painted';});});</script></body></html>";

// Woken by the title change itself: a polling wait would add up to its period to each side.
bool WaitPainted(QWebEngineView* view) {
  const QString painted = QStringLiteral("painted");
  if (view->title() == painted) return true;
  QEventLoop loop;
  QObject::connect(view, &QWebEngineView::titleChanged, &loop, [&](const QString& title) {
    if (title == painted) loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  return view->title() == painted;
}

// Milliseconds, or a negative value when the page never painted.
double OursOnce(const QUrl& url) {
  QElapsedTimer timer;
  timer.start();
  auto wnd = std::make_unique<browser_test::BrowserTestWnd>();
  if (!wnd->Create(nullptr, 0, 0)) return -1;
  wnd->MoveWindow(0, 0, 800, 600);
  wnd->ShowWindow(true, true);
  CefBrowserControl* control = wnd->Control();
  if (control == nullptr) return -1;
  control->LoadUrl(L"", url.toString().toStdWString());
  auto* view = qobject_cast<QWebEngineView*>(control->GetBrowserWindow());
  const bool painted = view != nullptr && WaitPainted(view);
  const double ms = timer.nsecsElapsed() / 1e6;
  control->CloseBrowser();
  wnd.reset();
  engine_test::WaitFor([] { return CefMgr::Instance().OpenBrowserCount() == 0; });
  return painted ? ms : -1;
}

double ReferenceOnce(const QUrl& url) {
  QElapsedTimer timer;
  timer.start();
  auto view = std::make_unique<QWebEngineView>();
  view->resize(800, 600);
  view->show();
  view->load(url);
  const bool painted = WaitPainted(view.get());
  const double ms = timer.nsecsElapsed() / 1e6;
  return painted ? ms : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_FirstPaintControlVsPlainView(benchmark::State& state) {
  testing_support::TempFolder folder;
  folder.Write("page.html", kPage);
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.Utf8("page.html")));
  // The engine's own start is paid once per process by either side: not measured.
  ReferenceOnce(url);
  OursOnce(url);
  std::vector<double> ours;
  std::vector<double> reference;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      // Both in every round, which of them goes first alternating: a busy spell of the machine
      // and whatever one run leaves behind for the next fall on both alike.
      double r = 0;
      double o = 0;
      if (round % 2 == 0) {
        r = ReferenceOnce(url);
        o = OursOnce(url);
      } else {
        o = OursOnce(url);
        r = ReferenceOnce(url);
      }
      if (r < 0 || o < 0) {
        state.SkipWithError("a page never painted");
        return;
      }
      reference.push_back(r);
      ours.push_back(o);
    }
  }
  const double o = Median(ours);
  const double r = Median(reference);
  state.counters["ours_ms"] = o;
  state.counters["plain_view_ms"] = r;
  state.counters["ratio"] = r > 0 ? o / r : 0;
  std::printf(
      "first paint of a local page (median of %d): control %.1f ms, plain QWebEngineView "
      "%.1f ms, ratio %.2f (goal at most 1.1)\n",
      kRounds, o, r, r > 0 ? o / r : 0);
}

BENCHMARK(BM_FirstPaintControlVsPlainView)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  engine_test::PrepareEngineProcess();
  CefMgr::Instance().InitCef(L"");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  RegisterBrowserControls();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CefMgr::ShutdownCef();
  return 0;
}
