// The processor time the dubbing page costs with a long video loaded and nothing playing: the
// page as the client builds it, libvlc started as the client starts it (its own choice of sound
// output, so the machine's sound device or the lack of one counts), the video paused where
// loading leaves it. Prints the ticks of the whole process and of its busiest threads over a
// fixed span of wall time. paused-preview-cpu.sh runs it with and without a sound device.
//
//   dubbing_paused_cpu [--seconds N] [--minutes M] [--video FILE] [--stopped] [--aout NAME]
//
// --aout hands libvlc a sound output of that name (adummy: one that always works) instead of
// its own choice.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DubbingPageDemo.h"
#include "FakeDubbingPageHost.h"
#include "base/Encoding.h"
#include "dubbing/PageVideoDubbing.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UIOption.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "ui/VlcMediaPlayer.h"

namespace {

struct ThreadTicks {
  std::string name;
  long long ticks = 0;  // user + system
};

// utime + stime of one /proc stat line; the name in brackets may hold spaces.
long long StatTicks(const std::string& line) {
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; rest >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return utime + stime;
}

std::string ReadLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::map<std::string, ThreadTicks> Threads() {
  std::map<std::string, ThreadTicks> threads;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ThreadTicks t;
    t.name = ReadLine(entry.path() / "comm");
    t.ticks = StatTicks(ReadLine(entry.path() / "stat"));
    threads[entry.path().filename().string()] = t;
  }
  return threads;
}

// The client's own loop for that long: idle unless something keeps it busy.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  int seconds = 30;
  int minutes = 8;
  bool stopped = false;
  std::string video;
  std::string aout;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
    if (a == "--minutes" && i + 1 < argc) minutes = std::atoi(argv[++i]);
    if (a == "--video" && i + 1 < argc) video = argv[++i];
    if (a == "--stopped") stopped = true;
    if (a == "--aout" && i + 1 < argc) aout = argv[++i];
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  if (!aout.empty()) VlcInstanceHolder::Instance()._extraArgs = {"--aout=" + aout};
  VlcInstanceHolder::Instance().StartInitThread();
  duitest::RunUntil([] { return VlcInstanceHolder::Instance().Get() != nullptr; }, 60000);

  if (video.empty()) {
    video = testmedia::Media().folder + "paused-" + std::to_string(minutes) + "min.mp4";
    const std::string d = std::to_string(minutes * 60);
    if (!testmedia::RunFfmpeg({"-y",
                               "-f",
                               "lavfi",
                               "-i",
                               "testsrc2=size=1280x720:rate=25:duration=" + d,
                               "-f",
                               "lavfi",
                               "-i",
                               "sine=frequency=330:duration=" + d,
                               "-ac",
                               "2",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-g",
                               "250",
                               "-pix_fmt",
                               "yuv420p",
                               "-c:a",
                               "aac",
                               "-shortest",
                               video})) {
      std::fprintf(stderr, "the video could not be made\n");
      return 1;
    }
  }

  FakeDubbingPageHost host;
  duitest::TestWindow wnd(dubbing_demo::kWindow);
  if (!wnd.Open(1280, 800)) {
    std::fprintf(stderr, "the window could not be built\n");
    return 1;
  }
  CPageVideoDubbing* page =
      dubbing_demo::LoadPage(wnd, host, video, static_cast<int64_t>(minutes) * 60000);

  // Loading plays the first picture and pauses; wait for that, then let it settle.
  auto* play = wnd.Find<DuiLib::COptionUI>(L"opt_play_video");
  VlcMediaPlayer* player = page->GetVideoPlayer();
  duitest::RunUntil([&] { return player != nullptr && !play->IsSelected(); }, 60000);
  Spin(3000);
  if (stopped) {
    page->ClosePreview();
    Spin(2000);
  }
  const std::string state = stopped ? "stopped" : (play->IsSelected() ? "PLAYING" : "paused");

  const long hz = sysconf(_SC_CLK_TCK);
  const auto before = Threads();
  const long long processBefore = StatTicks(ReadLine("/proc/self/stat"));
  Spin(seconds * 1000);
  const long long processAfter = StatTicks(ReadLine("/proc/self/stat"));
  const auto after = Threads();

  const long long used = processAfter - processBefore;
  const char* pulse = std::getenv("PULSE_SERVER");
  std::printf(
      "%s, %d-minute video, aout=%s, PULSE_SERVER=%s: %lld ticks in %d s = %.2f %% of a "
      "processor\n",
      state.c_str(), minutes, aout.empty() ? "(libvlc's choice)" : aout.c_str(), pulse ? pulse : "",
      used, seconds, 100.0 * used / (static_cast<double>(hz) * seconds));
  std::vector<std::pair<long long, std::string>> busiest;
  for (const auto& [tid, t] : after) {
    const auto was = before.find(tid);
    const long long d = t.ticks - (was == before.end() ? 0 : was->second.ticks);
    if (d > 0) busiest.emplace_back(d, t.name + " (" + tid + ")");
  }
  std::sort(busiest.rbegin(), busiest.rend());
  for (std::size_t i = 0; i < busiest.size() && i < 6; ++i)
    std::printf("  %-32s %6lld ticks  %.2f %%\n", busiest[i].second.c_str(), busiest[i].first,
                100.0 * busiest[i].first / (static_cast<double>(hz) * seconds));
  page->ClosePreview();
  return 0;
}
