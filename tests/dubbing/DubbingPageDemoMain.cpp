// Shows the dubbing page with a 20-second video, clips, a muted range and subtitles, as a user
// leaves it mid-work; with --screenshot FILE it saves the screen once the window is drawn.
// --zoom LEVEL narrows the time axis with its button down to that level; --played plays the
// last second and shows the page once the video has ended; --fonts opens the subtitle's font
// list from the keys and walks it to a font with a tip.
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DubbingPageDemo.h"
#include "FakeDubbingPageHost.h"
#include "base/Encoding.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIOption.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  QString shotPath;
  bool selectSubtitle = false;
  bool played = false;
  bool fonts = false;
  int zoom = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--screenshot" && i + 1 < argc)
      shotPath = QString::fromLocal8Bit(argv[i + 1]);
    if (std::string(argv[i]) == "--subtitle") selectSubtitle = true;
    if (std::string(argv[i]) == "--played") played = true;
    if (std::string(argv[i]) == "--fonts") fonts = selectSubtitle = true;
    if (std::string(argv[i]) == "--zoom" && i + 1 < argc) zoom = std::atoi(argv[i + 1]);
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  VlcInstanceHolder::Instance()._extraArgs = {"--aout=adummy", "--quiet"};
  VlcInstanceHolder::Instance().StartInitThread();
  duitest::RunUntil([] { return VlcInstanceHolder::Instance().Get() != nullptr; }, 60000);

  const std::string folder = testmedia::Media().folder;
  const std::string video = folder + "dubbing-demo.mp4";
  testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=duration=20:size=1280x720:rate=25",
                        "-f", "lavfi", "-i", "sine=frequency=330:duration=20", "-c:v", "libx264",
                        "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                        video});

  FakeDubbingPageHost host;
  duitest::TestWindow wnd(dubbing_demo::kWindow);
  if (!wnd.Open(1280, 800)) {
    std::fprintf(stderr, "the window could not be built\n");
    return 1;
  }
  CPageVideoDubbing* page = dubbing_demo::LoadPage(wnd, host, video, 20000);

  CTimeAxisUI* axis = page->GetTimeAxis();
  const std::string a =
      axis->AddAudioElement(Utf8ToWide(video), "", L"欢迎来到配音工作室", 500, 4200, 1, 1, "");
  axis->AddAudioElement(Utf8ToWide(video), "", L"旁白.mp3", 6200, 9800, 0, 2, "");
  axis->AddMufflingElement(L"消声片段", 3000, 8000);
  const std::string first = axis->AddSubtitleElement(L"欢迎来到配音工作室", a, 0, 1900);
  axis->AddSubtitleElement(L"今天我们一起给视频配音", a, 2000, 3700);
  axis->AddSubtitleElement(L"原声字幕：大家好", "", 6000, 8600);
  // A subtitle picked on the axis shows its editor and the subtitle style.
  if (selectSubtitle) axis->FindElementControl(kSubtitleElement, first)->Selected(true, true);
  for (int level = axis->GetZoom(); zoom > 0 && level > zoom; --level)
    wnd.pm.SendNotify(wnd.Find<DuiLib::CControlUI>(L"btn_narrow_timeaxis"), L"click");
  if (played) {
    auto* play = wnd.Find<DuiLib::COptionUI>(L"opt_play_video");
    duitest::RunUntil([&] { return !play->IsSelected(); }, 30000);
    axis->SetPlayPos(19000, true);
    play->Selected(true, true);
    duitest::RunUntil([&] { return axis->GetPlayPos() > 19500; }, 30000);
    duitest::RunUntil([&] { return !play->IsSelected(); }, 30000);
  } else {
    axis->SetPlayPos(1200, false);
    axis->UpdatePlayHead();
    page->UpdatePlayTime(1200, 20000);
  }
  wnd.pm.UpdateLayout();
  if (auto* combo = fonts ? wnd.Find<DuiLib::CComboUI>(L"combo_font_name") : nullptr) {
    wnd.GetHWND()->activateWindow();
    wnd.pm.Navigator().HandKeysTo(combo, true);
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_Space);
    const auto tipped = [combo] {
      const int at = combo->GetCurSel();
      return at >= 0 && !combo->GetItemAt(at)->GetToolTip().IsEmpty();
    };
    for (int i = 0; combo->GetDropWindow() && i < combo->GetCount() && !tipped(); ++i)
      duitest::KeyClick(combo->GetDropWindow(), Qt::Key_Down);
  }

  QTimer::singleShot(shotPath.isEmpty() ? 0 : 2500, [&]() {
    if (shotPath.isEmpty()) return;
    if (!played) page->UpdatePlayTime(1200, 20000);
    wnd.pm.UpdateLayout();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = wnd.GetHWND()->geometry();
    const bool ok =
        screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
    page->ClosePreview();
    QApplication::exit(ok ? 0 : 1);
  });
  return app.exec();
}
