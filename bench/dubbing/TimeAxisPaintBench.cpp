// The dubbing time axis of a 30-minute video with 2,000 elements (1,000 clips, 500 muted ranges,
// 500 subtitles), painted in a 1280-px view at every zoom level and at views spread over the
// whole axis. Ours paints through the window's control tree, clipped to the view; the
// reference paints the same ruler and elements with QPainter directly, leaving the clipping to
// QPainter. Each frame is timed alone; the counters give p50, p99 and the worst frame in ms.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"

namespace {

constexpr int kDuration = 1800000;
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 140;
constexpr int kViews = 40;

QApplication& App() {
  static int argc = 1;
  static char name[] = "dubbing_timeaxis_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

struct Scene {
  Scene() {
    App();
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    wnd.Open(kViewWidth, kViewHeight);
    view = wnd.Find<DuiLib::CHorizontalLayoutUI>(L"hor_timeaxis");
    axis = new CTimeAxisUI;
    axis->SetFixedWidth(10);
    view->Add(axis);
    wnd.pm.UpdateLayout();
    axis->SetDuration(kDuration);
    axis->SetZoom(11, false);
    for (int i = 0; i < 1000; ++i) {
      axis->AddAudioElement(L"/tmp/a.mp3", "", L"第" + std::to_wstring(i) + L"段配音", i * 1800,
                            i * 1800 + 1500, 1, 1, "");
    }
    for (int i = 0; i < 500; ++i) {
      axis->AddMufflingElement(L"消声片段", i * 3600, i * 3600 + 2000);
      axis->AddSubtitleElement(L"字幕第" + std::to_wstring(i) + L"行", "", i * 3600 + 500,
                               i * 3600 + 3000);
    }
  }

  // The view's left edge at content x, as the page's scrolled layout leaves it.
  void ShowAt(int level, long contentX) {
    if (axis->GetZoom() != level) axis->SetZoom(level, false);
    axis->SetPadding({-contentX, 0, 0, 0});
    wnd.pm.UpdateLayout();
  }

  duitest::TestWindow wnd{
      LR"(<Window size="1280,140"><HorizontalLayout name="hor_timeaxis"/></Window>)"};
  DuiLib::CHorizontalLayoutUI* view = nullptr;
  CTimeAxisUI* axis = nullptr;
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Report(benchmark::State& state, std::vector<double>& frames) {
  std::sort(frames.begin(), frames.end());
  auto at = [&](double q) { return frames[static_cast<size_t>(q * (frames.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = frames.back();
}

long ViewX(const Scene& s, int frame) {
  const long width = s.axis->GetFixedWidth();
  const long span = std::max<long>(width - kViewWidth, 0);
  return span * (frame % kViews) / (kViews - 1);
}

void BM_TimeAxisPaint(benchmark::State& state) {
  Scene& s = TheScene();
  const int level = static_cast<int>(state.range(0));
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> frames;
  int frame = 0;
  for (auto _ : state) {
    s.ShowAt(level, ViewX(s, frame++));
    const auto t0 = std::chrono::steady_clock::now();
    s.wnd.GetHWND()->render(&image);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    frames.push_back(ms);
  }
  Report(state, frames);
}

// The same picture without the axis's clipping: every tick and every element is handed to
// QPainter, which drops what falls outside the image.
void BM_ReferenceNaivePaint(benchmark::State& state) {
  Scene& s = TheScene();
  const int level = static_cast<int>(state.range(0));
  s.ShowAt(level, 0);
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  const QColor ruler(0xA2, 0xA2, 0xA3);
  std::vector<double> frames;
  int frame = 0;
  for (auto _ : state) {
    const long x0 = -ViewX(s, frame++);
    const auto t0 = std::chrono::steady_clock::now();
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(ruler);
    const int width = static_cast<int>(s.axis->GetFixedWidth());
    for (const timeaxis::RulerTick& t :
         timeaxis::RulerTicks(width, s.axis->GetMsPerTick(), INT_MIN, INT_MAX)) {
      p.drawLine(x0 + t.x, t.major ? 20 : 25, x0 + t.x, 30);
      if (t.labelled) {
        p.drawText(QRect(x0 + t.boxLeft, 0, t.boxRight - t.boxLeft, 20), Qt::AlignCenter,
                   QString::fromStdWString(t.label));
      }
    }
    for (int kind : {kAudioElement, kMufflingElement, kSubtitleElement}) {
      DuiLib::CHorizontalLayoutUI* track = s.axis->GetTrack(kind);
      const int top = static_cast<int>(track->GetPos().top);
      p.fillRect(QRect(x0 + 7, top, track->GetFixedWidth(), 24), QColor(0xE5, 0xF2, 0xFF));
      for (int i = 0; i < track->GetCount(); ++i) {
        DuiLib::CControlUI* c = track->GetItemAt(i);
        const QRect rc(x0 + 7 + c->GetFixedXY().cx, top, c->GetFixedWidth(), 24);
        p.setBrush(QColor(0xD6, 0xEA, 0xFF));
        p.drawRoundedRect(rc, 4, 4);
        p.drawText(rc.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                   p.fontMetrics().elidedText(QString::fromStdWString(c->GetText().c_str()),
                                              Qt::ElideRight, std::max(rc.width() - 12, 0)));
      }
    }
    p.end();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(ms / 1000.0);
    frames.push_back(ms);
  }
  Report(state, frames);
}

}  // namespace

BENCHMARK(BM_TimeAxisPaint)
    ->DenseRange(1, 14)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(BM_ReferenceNaivePaint)
    ->DenseRange(1, 14)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
