// Paints a line of text, which the painting thread keeps shaped, and ends with the application
// going after the thread's objects ("static"), before them ("main"), or twice in a row
// ("twice"); "leak" is "static" with a block of its own left allocated. Run by TeardownTest; a
// use of a destroyed object at exit, or a leak, shows in its status.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstring>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

// Qt's font data of the thread that painted (its font cache, the engines and glyphs in it, and
// the FreeType and HarfBuzz objects under them) is freed with the application only while the
// thread's own storage stands: an application in a static goes after it, and Qt then keeps
// that data to the end. Named here, for this program alone: its code of ours is only ever called
// from main, never from Qt, so no stack of a leak of ours holds a frame of these libraries. In
// the other programs Qt's event loop calls our code, and such entries would hide our leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6Gui.so.6\n"
         "leak:libQt6Core.so.6\n"
         "leak:libfreetype.so.6\n"
         "leak:libharfbuzz.so.0\n";
}

namespace {

int g_argc = 1;
// Where "leak" drops its block; volatile, so that the compiler keeps the allocation.
char* volatile g_lost = nullptr;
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
  if (std::strcmp(order, "static") == 0 || std::strcmp(order, "leak") == 0) {
    static QApplication app(g_argc, g_argv);
    Paint();
    if (std::strcmp(order, "leak") == 0) {
      g_lost = new char[64];
      g_lost = nullptr;
    }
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
