// Starts the client the way the program does and saves the main window with each tool
// selected in turn ("NN-<tool>.png" in the folder given), then exits through the normal exit.
// Run it under a display (scripts/screenshot-client.sh starts Xvfb); it is not a test.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <string>

#include "BuildConfig.h"
#include "app/AppLogic.h"
#include "app/QvAudioApp.h"
#include "base/AppPaths.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "pages/MainWnd.h"
#include "platform/IniFile.h"

namespace {

void SaveWindow(const QString& path) {
  auto wnd = AppMainWnd();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!wnd || !screen) return;
  const QRect g = wnd->GetHWND()->geometry().adjusted(-16, -16, 16, 16);
  if (!screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(path)) {
    std::fprintf(stderr, "not saved: %s\n", path.toUtf8().constData());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  GetChannel(QV_BRAND_KEY);
  // The dubbing help question would stop the run at the dubbing tool.
  platform::WritePrivateProfileString(L"Param", L"popvideodubbinghelp", L"1",
                                      GetConfigDir() + L"config.ini");
  QvAudioApp app(argc, argv);
  if (!app.Init()) return 1;
  int tool = -1;
  QTimer timer;
  timer.setInterval(700);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto wnd = AppMainWnd();
    if (tool >= 0) {
      const MainWndRules::ToolInfo* info = MainWndRules::FindTool(tool);
      SaveWindow(
          QStringLiteral("%1/%2-%3.png")
              .arg(folder)
              .arg(tool, 2, 10, QLatin1Char('0'))
              .arg(QString::fromWCharArray(info->iconFile).section(QLatin1Char('.'), 0, 0).mid(5)));
    }
    if (++tool >= MainWndRules::kToolCount || !wnd) {
      timer.stop();
      ExitForSession();
      return;
    }
    wnd->SelectTool(static_cast<unsigned>(tool));
  });
  timer.start();
  app.Run();
  return 0;
}
