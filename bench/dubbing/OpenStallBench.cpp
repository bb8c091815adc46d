// How long the window's thread goes without turning its loop while a video opens in the dubbing
// page and while 播放 plays it, and how long the open takes, with each kind of sound server: a
// normal one (the reference), one that takes connections and never answers, and one that
// answered the first question and then hung. Each kind runs in a process of its own, since the
// sound server's first answer is kept for the process; one run prints them side by side.
//
//   dubbing_open_stall_bench [--rounds N] [--stacks [MS]] [--cold]
//
// Each stall is split by the kernel's own accounts of the window's thread: on a processor,
// waiting for one (the machine is busy), and blocked (sleeping on a lock, a reply, the loop's own
// wait). Only the last is the program's doing; the longest of each is printed. --stacks prints
// where the window's thread stood in each stall over MS (100) ms, sampled while it went on. The
// page is painted once before the measuring starts, as the client's is before a user loads a
// video; --cold leaves that out, and the first open pays for the program's first paint (its font
// database, fonts and pictures).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DubbingPageDemo.h"
#include "FakeDubbingPageHost.h"
#include "SoundServer.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UIOption.h"
#include "media/VlcInstanceHolder.h"
#include "media/VlcSoundOutput.h"
#include "media/VlcSoundServerQuestion.h"
#include "mediafile/TestMedia.h"
#include "support/SilentSoundServer.h"
#include "support/WindowStallWatch.h"
#include "ui/VlcMediaPlayer.h"

namespace {

using testing_support::WindowStallWatch;
// Stalls at least this long have their stacks printed (--stacks MS).
std::chrono::milliseconds g_reported{100};

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double MsSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

struct Figures {
  bool ok = false;
  double openMs = 0, playMs = 0;
  WindowStallWatch::Gap openStall, openBlocked, playStall, playBlocked;
};

// One open of the video, into a new page when there is none, else over the video the page has
// open (whose player is stopped first), then 2 s of 播放, paused after.
Figures OpenAndPlay(duitest::TestWindow& wnd, FakeDubbingPageHost& host, CPageVideoDubbing*& page,
                    const std::string& video, WindowStallWatch& watch, bool stacks) {
  Figures f;
  watch.Reset();
  QElapsedTimer opening;
  opening.start();
  if (page == nullptr) {
    page = dubbing_demo::LoadPage(wnd, host, video, 8000);
  } else {
    dubbing_demo::LoadVideo(page, video, 8000);
  }
  auto* play = wnd.Find<DuiLib::COptionUI>(L"opt_play_video");
  VlcMediaPlayer* player = page->GetVideoPlayer();
  const bool opened = duitest::RunUntil(
      [&] { return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused(); }, 60000);
  f.openMs = MsSince(opening);
  f.openStall = watch.Longest();
  f.openBlocked = watch.LongestBlocked();
  if (stacks) watch.PrintStacks("open");
  if (opened) {
    CTimeAxisUI* axis = page->GetTimeAxis();
    const int from = axis != nullptr ? axis->GetPlayPos() : 0;
    watch.Reset();
    QElapsedTimer playing;
    playing.start();
    play->Selected(true, true);
    f.ok = axis != nullptr &&
           duitest::RunUntil([&] { return axis->GetPlayPos() >= from + 2000; }, 60000);
    f.playMs = MsSince(playing);
    f.playStall = watch.Longest();
    f.playBlocked = watch.LongestBlocked();
    if (stacks) watch.PrintStacks("play");
    play->Selected(false, true);
  }
  Spin(200);
  return f;
}

// One kind of server, in this process: prints one line per round.
int RunKind(const std::string& kind, int rounds, bool stacks, bool cold) {
  std::unique_ptr<testing_support::SilentSoundServer> hanging;
  std::unique_ptr<sound_server::SoundServer> normal;
  if (kind == "hanging") {
    hanging = std::make_unique<testing_support::SilentSoundServer>();
  } else {
    normal = std::make_unique<sound_server::SoundServer>();
    if (!normal->Started()) {
      std::printf("%-18s no sound server could be started\n", kind.c_str());
      return 1;
    }
  }
  const std::string video = testmedia::Media().folder + "open-stall.mp4";
  if (!testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:d=8", "-f",
                             "lavfi", "-i", "sine=frequency=440:duration=8", "-c:v", "libx264",
                             "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                             "-shortest", video})) {
    std::fprintf(stderr, "the video could not be made\n");
    return 1;
  }
  duitest::TestWindow wnd(dubbing_demo::kWindow);
  if (!wnd.Open(1280, 800)) return 1;
  WindowStallWatch watch(stacks ? g_reported : std::chrono::milliseconds(0));
  // The client's start: libvlc and the server's question once the window stands.
  VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
  holder.AllowStart(&VlcSoundOutput::AskServer);
  holder.Want();
  duitest::RunUntil([&] { return holder.Get() != nullptr; }, 120000);
  if (kind == "answered-then-hung") {
    duitest::RunUntil(
        [] {
          return VlcSoundServerQuestion::Instance().Known() !=
                 VlcSoundServerQuestion::Answer::kUnknown;
        },
        60000);
    normal->Freeze(true);
  }
  // The page's text and pictures painted once, as in the client before a video is chosen.
  if (!cold) {
    FakeDubbingPageHost host;
    auto* page = new CPageVideoDubbing(&host);
    wnd.Find<DuiLib::CContainerUI>(L"host")->Add(page);
    wnd.pm.UpdateLayout();
    Spin(500);
    wnd.Find<DuiLib::CContainerUI>(L"host")->RemoveAll();
    Spin(200);
  }
  FakeDubbingPageHost host;
  CPageVideoDubbing* page = nullptr;
  for (int round = 1; round <= rounds; ++round) {
    const Figures f = OpenAndPlay(wnd, host, page, video, watch, stacks);
    const auto stall = [](const WindowStallWatch::Gap& g) {
      char text[96];
      std::snprintf(text, sizeof text, "%4.0f ms (cpu %3.0f, runnable %3.0f, blocked %3.0f)",
                    g.wall, g.onCpu, g.runnable, g.Blocked());
      return std::string(text);
    };
    std::printf(
        "%-18s round %d (%s): opened in %5.0f ms; 2 s played in %5.0f ms%s\n"
        "    longest stall  while opening %s, while playing %s\n"
        "    longest blocked while opening %s, while playing %s\n",
        kind.c_str(), round, round == 1 ? "a new page" : "over the last", f.openMs, f.playMs,
        f.ok ? "" : " (did not play)", stall(f.openStall).c_str(), stall(f.playStall).c_str(),
        stall(f.openBlocked).c_str(), stall(f.playBlocked).c_str());
    std::fflush(stdout);
  }
  if (page != nullptr) page->ClosePreview();
  if (normal) normal->Freeze(false);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  int rounds = 3;
  bool stacks = false;
  bool cold = false;
  std::string kind;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    if (a == "--stacks") {
      stacks = true;
      if (i + 1 < argc && std::atoi(argv[i + 1]) > 0)
        g_reported = std::chrono::milliseconds(std::atoi(argv[++i]));
    }
    if (a == "--kind" && i + 1 < argc) kind = argv[++i];
    if (a == "--cold") cold = true;
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  if (!kind.empty()) return RunKind(kind, rounds, stacks, cold);

  std::printf("platform %s, load %s", QApplication::platformName().toUtf8().constData(), [] {
    static char line[128] = "?\n";
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
      if (std::fgets(line, sizeof line, f) == nullptr) std::strcpy(line, "?\n");
      std::fclose(f);
    }
    return line;
  }());
  std::fflush(stdout);
  int failed = 0;
  for (const char* each : {"normal", "hanging", "answered-then-hung"}) {
    QStringList args{"--kind", each, "--rounds", QString::number(rounds)};
    if (stacks) args << "--stacks" << QString::number(g_reported.count());
    if (cold) args << "--cold";
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) ++failed;
  }
  return failed;
}
