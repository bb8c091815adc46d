// Paints a line of text, which the painting thread keeps shaped, and ends with the application
// going after the thread's objects ("static"), before them ("main"), or twice in a row
// ("twice"). Run by TeardownTest; a use of a destroyed object at exit shows in its status.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace {

int g_argc = 1;
char g_name[] = "duilib_exit_order_probe";
char* g_argv[] = {g_name, nullptr};

void Paint() {
  DuiLib::CPaintManagerUI pm;
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  DuiLib::CRenderEngine::DrawText(&painter, &pm, {0, 0, 200, 40}, L"shaped once", 0xFF000000, -1,
                                  DuiLib::DT_SINGLELINE | DuiLib::DT_VCENTER);
}

}  // namespace

int main(int argc, char** argv) {
  const char* order = argc > 1 ? argv[1] : "";
  if (std::strcmp(order, "static") == 0) {
    static QApplication app(g_argc, g_argv);
    Paint();
  } else if (std::strcmp(order, "main") == 0) {
    QApplication app(g_argc, g_argv);
    Paint();
  } else if (std::strcmp(order, "twice") == 0) {
    for (int i = 0; i < 2; ++i) {
      QApplication app(g_argc, g_argv);
      Paint();
    }
  } else {
    return 2;
  }
  std::puts("painted");
  return 0;
}
