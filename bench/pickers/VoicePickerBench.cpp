// The voice picker opened on one group of 2,000 voices whose portraits are in the picture cache,
// beside a QListView in icon mode holding the same items (the same portrait files, the same
// texts) in a window of the same size: the time from the call that opens each to the end of its
// first paint that shows items, and the time of one scroll frame (move 40 pixels, paint the
// scrolled area) over 200 frames. The reference loads each picture only when the view first
// asks for it and keeps it scaled, as a careful Qt list would.
#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "duilib/UIContainer.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "logic/CatalogueParser.h"
#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"
#include "platform/Unicode.h"
#include "service/MakerCatalogues.h"
#include "support/ClientSkins.h"
#include "support/TempFolder.h"
#include "tts/CataloguePickerServices.h"
#include "tts/CataloguePickerWnd.h"
#include "tts/TtsControls.h"
#include "tts/TtsDataSource.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

namespace {

constexpr int kVoices = 2000;
constexpr int kFrames = 200;
constexpr int kStepPx = 40;
constexpr int kPortraitPx = 160;
constexpr int kIconPx = 56;

struct Voice {
  QString portrait;
  QString text;
};

std::vector<Voice>& Voices() {
  static std::vector<Voice> voices;
  return voices;
}

// Both sides' numbers of one run.
struct Sample {
  double firstPaintMs = -1;
  double firstPaintCpuMs = -1;
  std::vector<double> framesMs;
  double framesCpuMs = 0;
  double FrameMean() const {
    double sum = 0;
    for (double f : framesMs) sum += f;
    return framesMs.empty() ? -1 : sum / static_cast<double>(framesMs.size());
  }
  double FrameCpuMean() const {
    return framesMs.empty() ? -1 : framesCpuMs / static_cast<double>(framesMs.size());
  }
};

// The UI thread's own processor time: on a machine shared with busy builds the wall clock mostly
// measures the others; both sides do all of this work on the UI thread.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QSize& TileArea() {
  static QSize size;
  return size;
}

// The end of the first paint of `target` after which `ready` holds: noted by a zero timer queued
// from the paint event, which fires once that paint has been handled.
class FirstPaint : public QObject {
 public:
  FirstPaint(QElapsedTimer& clock, double cpuStart, std::function<bool()> ready,
             std::function<void(double, double)> done)
      : _clock(clock), _cpuStart(cpuStart), _ready(std::move(ready)), _done(std::move(done)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !_seen) {
      QTimer::singleShot(0, this, [this] {
        if (_seen || !_ready()) return;
        _seen = true;
        _done(_clock.nsecsElapsed() / 1e6, ThreadCpuMs() - _cpuStart);
      });
    }
    return false;
  }

 private:
  QElapsedTimer& _clock;
  double _cpuStart;
  std::function<bool()> _ready;
  std::function<void(double, double)> _done;
  bool _seen = false;
};

std::shared_ptr<CCataloguePickerWnd> OpenVoicePicker() {
  return std::dynamic_pointer_cast<CCataloguePickerWnd>(
      UIMgr::EditorOpeners().selectAnchorWnd.lock());
}

// One opening of the voice picker through the window manager, as the page opens it. `scroll`
// also measures the scroll frames; the first opening only leaves the big group remembered.
Sample RunPicker(bool measure) {
  Sample sample;
  QElapsedTimer clock;
  double cpuStart = 0;
  std::unique_ptr<FirstPaint> probe;
  PickerServices().requestCatalogue = [&](PickerCatalogue) {
    auto open = OpenVoicePicker();
    if (!open) return;
    auto* wnd = open.get();
    probe = std::make_unique<FirstPaint>(
        clock, cpuStart,
        [wnd] { return wnd->GetGroupView() && wnd->GetGroupView()->GetCount() > 0; },
        [&sample, wnd, measure](double ms, double cpuMs) {
          sample.firstPaintMs = ms;
          sample.firstPaintCpuMs = cpuMs;
          DuiLib::CContainerUI* tiles = wnd->GetGroupView();
          const DuiLib::RECT rc = tiles->GetPos();
          TileArea() = QSize(rc.Width(), rc.Height());
          const QRect area(rc.left, rc.top, rc.Width(), rc.Height());
          const double cpu = ThreadCpuMs();
          for (int i = 1; measure && i <= kFrames; ++i) {
            QElapsedTimer frame;
            frame.start();
            tiles->SetScrollPos({0, i * kStepPx});
            wnd->GetHWND()->repaint(area);
            sample.framesMs.push_back(frame.nsecsElapsed() / 1e6);
          }
          sample.framesCpuMs = ThreadCpuMs() - cpu;
          wnd->CloseWindow(0);
        });
    wnd->GetHWND()->installEventFilter(probe.get());
    open->SelectStatuTab(1);
    open->BuildGroupList();
    if (!measure) {
      // The first opening shows the recently used group; the big group is remembered after.
      if (auto* list =
              dynamic_cast<DuiLib::CListUI*>(wnd->GetPaintManager().FindControl(L"list_group"))) {
        list->SelectItem(1, false, true);
      }
    }
  };
  std::string id;
  cpuStart = ThreadCpuMs();
  clock.start();
  UIMgr::Instance().ShowSelectAnchorWnd(id, 0, nullptr);
  return sample;
}

// The same items for the reference: the portrait loaded and scaled when first painted, then kept.
class VoiceModel : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(Voices().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    const Voice& voice = Voices()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return voice.text;
    if (role != Qt::DecorationRole) return {};
    auto found = _icons.find(index.row());
    if (found == _icons.end()) {
      const QImage image(voice.portrait);
      found = _icons.insert(index.row(),
                            QPixmap::fromImage(image.scaled(kIconPx, kIconPx, Qt::KeepAspectRatio,
                                                            Qt::SmoothTransformation)));
    }
    return *found;
  }

 private:
  mutable QHash<int, QPixmap> _icons;
};

Sample RunReference() {
  Sample sample;
  QElapsedTimer clock;
  QEventLoop loop;
  const double cpuStart = ThreadCpuMs();
  clock.start();
  VoiceModel model;
  QListView view;
  view.setViewMode(QListView::IconMode);
  view.setFlow(QListView::LeftToRight);
  view.setWrapping(true);
  view.setMovement(QListView::Static);
  view.setResizeMode(QListView::Adjust);
  view.setUniformItemSizes(true);
  view.setWordWrap(true);
  view.setIconSize(QSize(kIconPx, kIconPx));
  // The picker's tile (280 x 104) and its spacing of 12.
  view.setGridSize(QSize(292, 116));
  view.setModel(&model);
  view.resize(TileArea());
  FirstPaint probe(
      clock, cpuStart,
      [&] {
        const QRect first = view.visualRect(model.index(0, 0));
        return !first.isEmpty() && view.indexAt(first.center()).isValid();
      },
      [&](double ms, double cpuMs) {
        sample.firstPaintMs = ms;
        sample.firstPaintCpuMs = cpuMs;
        QScrollBar* bar = view.verticalScrollBar();
        const double cpu = ThreadCpuMs();
        for (int i = 1; i <= kFrames; ++i) {
          QElapsedTimer frame;
          frame.start();
          bar->setValue(i * kStepPx);
          view.viewport()->repaint();
          sample.framesMs.push_back(frame.nsecsElapsed() / 1e6);
        }
        sample.framesCpuMs = ThreadCpuMs() - cpu;
        loop.quit();
      });
  view.verticalScrollBar()->setSingleStep(kStepPx);
  view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view.viewport()->installEventFilter(&probe);
  view.show();
  QTimer::singleShot(120000, &loop, &QEventLoop::quit);
  loop.exec();
  return sample;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The four figures of both sides over the runs.
struct Series {
  std::vector<double> first, firstCpu, frame, frameCpu;
  void Add(const Sample& s) {
    first.push_back(s.firstPaintMs);
    firstCpu.push_back(s.firstPaintCpuMs);
    frame.push_back(s.FrameMean());
    frameCpu.push_back(s.FrameCpuMean());
  }
};

void BM_VoicePickerBesideIconListView(benchmark::State& state) {
  RunPicker(false);
  // Two unmeasured openings of each: until the C library has seen a few large blocks freed it
  // hands the memory of every closed window back to the system, and the next opening of either
  // side faults it all in again; the first openings were up to three times the settled ones.
  for (int i = 0; i < 2; ++i) {
    RunReference();
    RunPicker(true);
  }
  Series ours, ref;
  for (auto _ : state) {
    // The reference first in odd runs, ours first in even ones: neither always gets the warm
    // caches the other left.
    Sample o, r;
    if (ours.first.size() % 2 == 0) {
      r = RunReference();
      o = RunPicker(true);
    } else {
      o = RunPicker(true);
      r = RunReference();
    }
    if (o.firstPaintMs < 0 || r.firstPaintMs < 0 || o.framesMs.size() != kFrames ||
        r.framesMs.size() != kFrames) {
      return state.SkipWithError("a view never painted its items");
    }
    ours.Add(o);
    ref.Add(r);
    std::printf(
        "run %zu: first paint ours %.1f ms (cpu %.1f), QListView %.1f ms (cpu %.1f); scroll frame "
        "ours %.3f ms (cpu %.3f), QListView %.3f ms (cpu %.3f)\n",
        ours.first.size(), o.firstPaintMs, o.firstPaintCpuMs, r.firstPaintMs, r.firstPaintCpuMs,
        o.FrameMean(), o.FrameCpuMean(), r.FrameMean(), r.FrameCpuMean());
  }
  const auto line = [](const char* what, const std::vector<double>& a,
                       const std::vector<double>& b) {
    const double x = Median(a), y = Median(b);
    std::printf("  %-28s ours %8.3f ms, QListView %8.3f ms, ratio %.2fx\n", what, x, y, x / y);
    return x / y;
  };
  std::printf("median of %zu runs, %d voices, %d scroll frames of %d px:\n", ours.first.size(),
              kVoices, kFrames, kStepPx);
  state.counters["first_paint_ratio"] = line("time to first paint (wall)", ours.first, ref.first);
  state.counters["first_paint_cpu_ratio"] =
      line("time to first paint (cpu)", ours.firstCpu, ref.firstCpu);
  state.counters["scroll_frame_ratio"] = line("scroll frame time (wall)", ours.frame, ref.frame);
  state.counters["scroll_frame_cpu_ratio"] =
      line("scroll frame time (cpu)", ours.frameCpu, ref.frameCpu);
}

// Fifteen measured openings of each, after the warm-up above: on a machine shared with other
// work single openings of either side now and then take half as long again, and a median of
// eleven still moved by a tenth between runs.
BENCHMARK(BM_VoicePickerBesideIconListView)->Iterations(15)->Unit(benchmark::kMillisecond);

// 2,000 voices in one group, each with its own portrait already in the picture cache.
void MakeCatalogue(DataMgr& data) {
  Json::Value groups = standin::VoiceCatalogue(kVoices, 0, 1);
  Json::Value& voices = groups[0]["childList"];
  for (Json::Value& voice : voices) {
    const std::string id = voice["id"].asString();
    const int n = std::stoi(id.substr(1));
    voice["title"] = "主播" + std::to_string(n);
    voice["describe"] = n % 3 ? "温柔女声 · 新闻播报" : "浑厚男声 · 纪录片";
    const std::wstring cache = LogicMgr::GetImageCachePath(L".jpg", voice["portrait"].asString());
    QImage face(kPortraitPx, kPortraitPx, QImage::Format_RGB32);
    face.fill(QColor::fromHsv((n * 37) % 360, 80, 235));
    QPainter painter(&face);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 210));
    painter.drawEllipse(QPoint(80, 62), 32, 32);
    painter.drawEllipse(QPoint(80, 160), 60, 54);
    painter.end();
    const QString path = QString::fromStdWString(cache);
    face.save(path, "JPG", 85);
    Voices().push_back({path, QString::fromStdString(voice["title"].asString() + " " +
                                                     voice["describe2"].asString() + "\n" +
                                                     voice["describe"].asString())});
  }
  Json::Value reply;
  reply["data"] = groups;
  auto anchors = std::make_shared<GetAnchorInfoMsg>();
  anchors->isSuccess = ParseAnchorCatalogue(reply, *anchors) == 0;
  data.GetCatalogueStore().SetAnchorList(anchors);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing_support::TempFolder home;
  setenv("XDG_DATA_HOME", home.Utf8("data").c_str(), 1);
  setenv("HOME", home.str().c_str(), 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing_support::UseClientSkins();
  RegisterTtsControls();
  DataMgrSources sources;
  sources.dataDir = home.Wide("appdata") + L"/";
  sources.applicationIdDir = home.Wide("ApplicationId");
  sources.appDataDir = home.wstr();
  DataMgr data(sources);
  MakeCatalogue(data);
  SetTtsData(&data);
  PickerServices().download = [](int, const std::string&, const std::string&, const std::string&,
                                 const std::string&, const std::wstring&) {};
  PickerServices().reportPreview = [](PickerCatalogue, const std::string&) {};
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SetTtsData(nullptr);
  return 0;
}
