// How long the window's thread goes without turning its loop while a video opens in the dubbing
// page and while 播放 plays it, and how long the open takes, with each kind of sound server: a
// normal one (the reference), one that takes connections and never answers, and one that
// answered the first question and then hung. Each kind runs in a process of its own, since the
// sound server's first answer is kept for the process; one run prints them side by side.
//
//   dubbing_open_stall_bench [--rounds N] [--stacks [MS]]
//
// Each stall is split by the kernel's own accounts of the window's thread: on a processor,
// waiting for one (the machine is busy), and blocked (sleeping on a lock, a reply, the loop's own
// wait). Only the last is the program's doing; the longest of each is printed. --stacks prints
// where the window's thread stood in each stall over MS (100) ms (sampled by a watchdog thread
// while the stall went on). The window and its text are painted before the measuring starts, as the
// client's are before a user loads a video.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <time.h>

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
#include "ui/VlcMediaPlayer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStackDepth = 48;
// Stalls at least this long have their stacks printed (--stacks MS); sampled from 60 % of it on.
std::chrono::milliseconds g_reported{100};

// Filled by the window's thread in its signal handler, read by the watchdog once it is told.
void* g_frames[kStackDepth];
std::atomic<int> g_frameCount{0};
std::atomic<bool> g_sampled{false};

void OnSample(int /*signal*/) {
  g_frameCount.store(backtrace(g_frames, kStackDepth));
  g_sampled.store(true);
}

std::string Demangled(const char* symbol) {
  // "library(mangled+0x12) [0x...]"
  const char* open = std::strchr(symbol, '(');
  const char* plus = open != nullptr ? std::strchr(open, '+') : nullptr;
  if (open == nullptr || plus == nullptr || plus == open + 1) return symbol;
  const std::string mangled(open + 1, plus);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  std::string out = status == 0 && name != nullptr ? name : mangled;
  std::free(name);
  return out.substr(0, 160);
}

// The longest gap between the window loop's turns from Reset on, and with --stacks the window
// thread's stack in each gap over 100 ms: a watchdog signals the thread while the gap goes on.
class StallWatch {
 public:
  explicit StallWatch(bool stacks) : _stacks(stacks), _window(pthread_self()) {
    QObject::connect(&_timer, &QTimer::timeout, [this] { Turn(); });
    _timer.start(5);
    Reset();
    if (!_stacks) return;
    struct sigaction action {};
    action.sa_handler = OnSample;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &action, nullptr);
    void* warm[1];
    backtrace(warm, 1);  // loads the unwinder outside a signal handler
    _watchdog = std::thread([this] { Watch(); });
  }
  ~StallWatch() {
    if (!_watchdog.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(_lock);
      _stopping = true;
    }
    _wake.notify_all();
    _watchdog.join();
  }
  // One gap between the loop's turns, in ms.
  struct Gap {
    double wall = 0, onCpu = 0, runnable = 0;
    double Blocked() const { return std::max(0.0, wall - onCpu - runnable); }
  };
  void Reset() {
    Turn();
    _longest = {};
    _longestBlocked = {};
    std::lock_guard<std::mutex> guard(_lock);
    _stalls.clear();
  }
  Gap Longest() {
    Turn();
    return _longest;
  }
  Gap LongestBlocked() {
    Turn();
    return _longestBlocked;
  }
  void PrintStacks(const char* phase) {
    std::lock_guard<std::mutex> guard(_lock);
    for (const Stall& stall : _stalls) {
      const double ms = std::chrono::duration<double, std::milli>(stall.length).count();
      if (stall.length < g_reported) continue;
      std::printf("    %s: stall of %.0f ms, the window thread's stack %zu times in it:\n", phase,
                  ms, stall.samples.size());
      for (const Sample& sample : stall.samples) {
        std::printf("    at %.0f ms:\n",
                    std::chrono::duration<double, std::milli>(sample.after).count());
        char** symbols =
            backtrace_symbols(sample.frames.data(), static_cast<int>(sample.frames.size()));
        for (std::size_t i = 2; symbols != nullptr && i < sample.frames.size() && i < 24; ++i)
          std::printf("      %s\n", Demangled(symbols[i]).c_str());
        std::free(symbols);
      }
    }
  }

 private:
  struct Sample {
    Clock::duration after{};
    std::vector<void*> frames;
  };
  struct Stall {
    Clock::time_point began;
    Clock::duration length{};
    std::vector<Sample> samples;
  };

  // The thread's processor time, and its time waiting for a processor, in ms.
  static std::pair<double, double> ThreadTimes() {
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    double runnable = 0;
    if (FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
      unsigned long long running = 0, waiting = 0;
      if (std::fscanf(f, "%llu %llu", &running, &waiting) == 2) runnable = waiting / 1e6;
      std::fclose(f);
    }
    return {cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6, runnable};
  }

  void Turn() {
    const Clock::time_point now = Clock::now();
    const Clock::time_point last =
        Clock::time_point(Clock::duration(_lastTurn.exchange(now.time_since_epoch().count())));
    const auto [cpu, runnable] = ThreadTimes();
    Gap gap{std::chrono::duration<double, std::milli>(now - last).count(), cpu - _lastCpu,
            runnable - _lastRunnable};
    _lastCpu = cpu;
    _lastRunnable = runnable;
    if (gap.wall > _longest.wall) _longest = gap;
    if (gap.Blocked() > _longestBlocked.Blocked()) _longestBlocked = gap;
    if (!_stacks || now - last < g_reported) return;
    std::lock_guard<std::mutex> guard(_lock);
    for (Stall& stall : _stalls)
      if (stall.began == last) stall.length = now - last;
  }

  // Samples a gap once it has lasted 60 % of the reported length, and as often again while it
  // goes on.
  void Watch() {
    const Clock::duration every = g_reported * 6 / 10;
    std::unique_lock<std::mutex> guard(_lock);
    while (!_wake.wait_for(guard, std::chrono::milliseconds(5), [this] { return _stopping; })) {
      const Clock::time_point last = Clock::time_point(Clock::duration(_lastTurn.load()));
      const Clock::time_point now = Clock::now();
      if (now - last < every) continue;
      const bool known = !_stalls.empty() && _stalls.back().began == last;
      if (known && now - last - _stalls.back().samples.back().after < every) continue;
      g_sampled = false;
      guard.unlock();
      pthread_kill(_window, SIGPROF);
      for (int i = 0; i < 200 && !g_sampled; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      guard.lock();
      if (!g_sampled) continue;
      if (_stalls.empty() || _stalls.back().began != last) _stalls.push_back({last, {}, {}});
      Stall& stall = _stalls.back();
      stall.length = std::max(stall.length, now - last);
      stall.samples.push_back(
          {now - last, std::vector<void*>(g_frames, g_frames + g_frameCount.load())});
    }
  }

  const bool _stacks;
  const pthread_t _window;
  QTimer _timer;
  std::atomic<Clock::rep> _lastTurn{0};
  double _lastCpu = 0, _lastRunnable = 0;
  Gap _longest, _longestBlocked;
  std::mutex _lock;
  std::condition_variable _wake;
  bool _stopping = false;
  std::vector<Stall> _stalls;
  std::thread _watchdog;
};

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double MsSince(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

struct Figures {
  bool ok = false;
  double openMs = 0, playMs = 0;
  StallWatch::Gap openStall, openBlocked, playStall, playBlocked;
};

// One open of the video into a new page, then 2 s of 播放.
Figures OpenAndPlay(duitest::TestWindow& wnd, const std::string& video, StallWatch& watch,
                    bool stacks) {
  FakeDubbingPageHost host;
  Figures f;
  watch.Reset();
  QElapsedTimer opening;
  opening.start();
  CPageVideoDubbing* page = dubbing_demo::LoadPage(wnd, host, video, 8000);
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
  page->ClosePreview();
  wnd.Find<DuiLib::CContainerUI>(L"host")->RemoveAll();
  Spin(200);
  return f;
}

// One kind of server, in this process: prints one line per round.
int RunKind(const std::string& kind, int rounds, bool stacks) {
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
  StallWatch watch(stacks);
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
  {
    FakeDubbingPageHost host;
    auto* page = new CPageVideoDubbing(&host);
    wnd.Find<DuiLib::CContainerUI>(L"host")->Add(page);
    wnd.pm.UpdateLayout();
    Spin(500);
    wnd.Find<DuiLib::CContainerUI>(L"host")->RemoveAll();
    Spin(200);
  }
  for (int round = 1; round <= rounds; ++round) {
    const Figures f = OpenAndPlay(wnd, video, watch, stacks);
    const auto stall = [](const StallWatch::Gap& g) {
      char text[96];
      std::snprintf(text, sizeof text, "%4.0f ms (cpu %3.0f, runnable %3.0f, blocked %3.0f)",
                    g.wall, g.onCpu, g.runnable, g.Blocked());
      return std::string(text);
    };
    std::printf(
        "%-18s round %d: opened in %5.0f ms; 2 s played in %5.0f ms%s\n"
        "    longest stall  while opening %s, while playing %s\n"
        "    longest blocked while opening %s, while playing %s\n",
        kind.c_str(), round, f.openMs, f.playMs, f.ok ? "" : " (did not play)",
        stall(f.openStall).c_str(), stall(f.playStall).c_str(), stall(f.openBlocked).c_str(),
        stall(f.playBlocked).c_str());
    std::fflush(stdout);
  }
  if (normal) normal->Freeze(false);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  int rounds = 3;
  bool stacks = false;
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
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  if (!kind.empty()) return RunKind(kind, rounds, stacks);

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
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) ++failed;
  }
  return failed;
}
