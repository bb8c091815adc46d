// A window with a 5,000-row list: build, lay out and paint one frame, and scroll one page, in
// our control tree and in a plain QListWidget with the same rows.
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "duilib/UIList.h"
#include "duilib/UIListElement.h"
#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"

namespace {

// Shared by our list and the QListWidget, so both sides always hold the same number of rows.
constexpr int kRows = 5000;

// QApplication keeps references to argc and argv, so both are static and live as long as it does.
// The platform variable is read during construction and has to be set first. Later calls return
// the same object.
QApplication& App() {
  static int argc = 1;
  static char name[] = "duilib_list_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

class ListWnd : public DuiLib::CWindowWnd {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return L"ListWnd"; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT m, DuiLib::WPARAM w, DuiLib::LPARAM l) override {
    if (m == DuiLib::WM_CREATE) {
      pm.Init(GetHWND());
      list = new DuiLib::CListUI;
      for (int i = 0; i < kRows; ++i) {
        auto* row = new DuiLib::CListLabelElementUI;
        row->SetText((L"第 " + std::to_wstring(i) + L" 行 row").c_str());
        list->Add(row);
      }
      pm.AttachDialog(list);
      return 0;
    }
    DuiLib::LRESULT r = 0;
    // Messages that arrive before WM_CREATE has given pm its window skip pm and go to the base
    // class.
    if (pm.GetPaintWindow() && pm.MessageHandler(m, w, l, r)) return r;
    return CWindowWnd::HandleMessage(m, w, l);
  }
  DuiLib::CPaintManagerUI pm;
  DuiLib::CListUI* list = nullptr;
};

void Paint(QWidget* w) {
  QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
  w->render(&image);
  benchmark::DoNotOptimize(image.bits());
}

void BM_DuiList_BuildLayoutPaint(benchmark::State& state) {
  App();
  // The window is local to the loop body, so creating the rows and tearing everything down again
  // are timed too. Create leads to WM_CREATE, which fills the list, so UpdateLayout has to come
  // after it.
  for (auto _ : state) {
    ListWnd wnd;
    wnd.Create(nullptr, L"bench", DuiLib::WS_POPUP, 0, 0, 0, 480, 640);
    wnd.pm.UpdateLayout();
    Paint(wnd.GetHWND());
  }
}
BENCHMARK(BM_DuiList_BuildLayoutPaint)->Unit(benchmark::kMillisecond);

void BM_DuiList_ScrollPage(benchmark::State& state) {
  App();
  ListWnd wnd;
  wnd.Create(nullptr, L"bench", DuiLib::WS_POPUP, 0, 0, 0, 480, 640);
  wnd.pm.UpdateLayout();
  for (auto _ : state) {
    wnd.list->PageDown();
    // Jumping home before the paint keeps each iteration scrolling; without it the list would stay
    // at the bottom and later frames would all be the same.
    if (wnd.list->GetScrollPos().cy >= wnd.list->GetScrollRange().cy) wnd.list->HomeUp();
    Paint(wnd.GetHWND());
  }
}
BENCHMARK(BM_DuiList_ScrollPage)->Unit(benchmark::kMillisecond);

void BM_QListWidget_BuildLayoutPaint(benchmark::State& state) {
  App();
  for (auto _ : state) {
    QListWidget list;
    list.resize(480, 640);
    for (int i = 0; i < kRows; ++i) {
      list.addItem(QString::fromStdWString(L"第 " + std::to_wstring(i) + L" 行 row"));
    }
    Paint(&list);
  }
}
BENCHMARK(BM_QListWidget_BuildLayoutPaint)->Unit(benchmark::kMillisecond);

void BM_QListWidget_ScrollPage(benchmark::State& state) {
  App();
  QListWidget list;
  list.resize(480, 640);
  for (int i = 0; i < kRows; ++i) {
    list.addItem(QString::fromStdWString(L"第 " + std::to_wstring(i) + L" 行 row"));
  }
  // Painting once before the loop keeps the one-off cost of the first frame out of the scroll
  // timing.
  Paint(&list);
  for (auto _ : state) {
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
    // setValue clamps to the maximum, so a last step that is shorter than a page still meets this
    // test and wraps to the top.
    if (bar->value() >= bar->maximum()) bar->setValue(0);
    Paint(&list);
  }
}
BENCHMARK(BM_QListWidget_ScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace
