// Shows the time axis of a 3-minute video with clips, a muted range and subtitles, as the
// dubbing page holds it; with --screenshot FILE it saves the screen once the window is drawn.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <string>

#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  QString shotPath;
  int level = 11;
  // The bound i + 1 < argc guarantees that a value follows the option, so an option given as the
  // last argument is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--screenshot") shotPath = QString::fromLocal8Bit(argv[i + 1]);
    if (std::string(argv[i]) == "--zoom") level = std::atoi(argv[i + 1]);
  }
  // The axis ignores a level outside its range and would show a 10-px stub: say so instead.
  if (!timeaxis::IsValidLevel(level)) {
    std::fprintf(stderr, "--zoom takes a level from %d to %d\n", timeaxis::kMinLevel,
                 timeaxis::kMaxLevel);
    // Status 2 means a bad argument; 1 means that the window or the screenshot failed.
    return 2;
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  duitest::TestWindow wnd(
      LR"(<Window size="1000,160">
  <VerticalLayout bkcolor="#FFFFFFFF" inset="12,14,12,14">
    <HorizontalLayout name="hor_timeaxis" height="132" hscrollbar="true"/>
  </VerticalLayout>
</Window>)");
  if (!wnd.Open(1000, 160)) {
    std::fprintf(stderr, "the window could not be built\n");
    return 1;
  }
  auto* axis = new CTimeAxisUI;
  axis->SetFixedWidth(10);
  wnd.Find<DuiLib::CHorizontalLayoutUI>(L"hor_timeaxis")->Add(axis);
  wnd.pm.UpdateLayout();
  axis->SetDuration(180000);
  axis->SetPlayPos(0, false);
  axis->SetZoom(level, false);
  // The returned id ties the first two subtitles to this clip and later selects it. The second
  // subtitle ends at 3700, exactly the clip's length (4200 - 500).
  const std::string a = axis->AddAudioElement(
      L"/tmp/a.mp3", "", L"欢迎来到配音工作室，今天我们一起", 500, 4200, 1, 1, "");
  axis->AddAudioElement(L"/tmp/b.mp3", "", L"背景旁白.mp3", 5200, 9800, 0, 2, "");
  // Starts 200 ms before the previous clip ends, so the demo also shows two clips overlapping.
  axis->AddAudioElement(L"/tmp/c.mp3", "", L"短句", 9600, 9900, 1, 1, "");
  axis->AddMufflingElement(L"消声片段", 3000, 8000);
  axis->AddSubtitleElement(L"欢迎来到配音工作室", a, 0, 1900);
  axis->AddSubtitleElement(L"今天我们一起", a, 2000, 3700);
  axis->AddSubtitleElement(L"原声字幕：大家好", "", 6000, 8600);
  axis->FindElementControl(kAudioElement, a)->Selected(true, false);
  axis->SetPlayPos(2600, false);
  // Leaves room on the screen for the 20-px margin that the screenshot takes around the window.
  wnd.GetHWND()->move(20, 20);
  wnd.pm.UpdateLayout();
  axis->UpdatePlayHead();
  if (!shotPath.isEmpty()) {
    // The timer fires only once app.exec runs, and the delay gives the window time to paint.
    // Capturing by reference works because main's locals outlive the event loop.
    QTimer::singleShot(300, [&]() {
      QScreen* screen = QGuiApplication::primaryScreen();
      const QRect g = wnd.GetHWND()->geometry().adjusted(-20, -20, 20, 20);
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      // Ends the event loop, and app.exec hands this status on as main's result: 1 when there is
      // no screen or the picture cannot be saved.
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
