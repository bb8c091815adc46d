// Time from the process start to the first painted main window, and the resident memory once
// the window stands idle, for the client and for a bare Qt window program in the same run, on
// two displays: offscreen, and an X server without a GPU (Xvfb, GL from Mesa's software
// renderer), where whatever makes a GL context at the start loads the GL driver, which offscreen
// never does. Both programs run with a fresh per-user data folder of the client; its services
// point at a closed local port, so no network wait is measured. The home folder with the desktop's
// caches (fonts, GStreamer's plug-in registry, libvlc's settings) is kept for the whole run and
// filled by one unmeasured start of each program first: a user's later starts find it filled. The
// first start of a new user pays for it: each of its starts gets a home folder of its own,
// empty, and its figures are printed beside the warm medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class Display { kOffscreen, kXvfb };

const char* DisplayName(Display display) {
  return display == Display::kXvfb ? "Xvfb" : "offscreen";
}

struct Run {
  double firstPaintMs = -1;
  double rssMb = -1;
  int libraries = -1;     // shared libraries mapped once idle
  bool ffmpeg = false;    // the FFmpeg libraries among them
  bool glDriver = false;  // a GL driver among them (Mesa's, or the GPU maker's)
};

double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

void CountLibraries(pid_t pid, Run& run) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    libraries.insert(line.substr(slash));
  }
  run.libraries = static_cast<int>(libraries.size());
  run.ffmpeg = std::any_of(libraries.begin(), libraries.end(), [](const std::string& path) {
    return path.find("/libavcodec.so") != std::string::npos;
  });
  // libGLX/libEGL themselves come with every Qt GUI program; the driver only with a context.
  run.glDriver = std::any_of(libraries.begin(), libraries.end(), [](const std::string& path) {
    return path.find("/dri/") != std::string::npos || path.find("_mesa.so") != std::string::npos ||
           path.find("/libnvidia-") != std::string::npos ||
           path.find("/libLLVM") != std::string::npos;
  });
}

// One X server for the whole run, as a desktop has one; its number once it is up, -1 when it
// cannot be started here (no Xvfb installed).
class XServer {
 public:
  int Number() {
    if (_tried) return _number;
    _tried = true;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return _number;
    _pid = ::fork();
    if (_pid == 0) {
      ::dup2(ready[1], 3);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      // -noreset: a desktop's X server does not start afresh (keymaps compiled again) each
      // time its last program ends, which here would add the same wait to both programs.
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string text;
    char chunk[32];
    pollfd p{ready[0], POLLIN, 0};
    while (text.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0) {
      const ssize_t n = ::read(ready[0], chunk, sizeof(chunk));
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    if (text.find('\n') != std::string::npos) _number = std::stoi(text);
    return _number;
  }
  ~XServer() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, nullptr, 0);
  }

 private:
  bool _tried = false;
  pid_t _pid = -1;
  int _number = -1;
};

// Never destroyed by itself: the end of the run stops it, after its last use.
XServer*& TheXServer() {
  static XServer* server = new XServer();
  return server;
}

// Starts the program, waits for "painted" (at most 60 s), lets it idle for `idleMs`, reads its
// memory and ends it.
const fs::path& CacheFolder() {
  static const fs::path folder = [] {
    char pattern[] = "/tmp/qv-startup-cache-XXXXXX";
    return fs::path(::mkdtemp(pattern));
  }();
  return folder;
}

Run StartOnce(const char* program, int idleMs, Display display = Display::kOffscreen,
              const fs::path& homeFolder = CacheFolder()) {
  const int xDisplay = display == Display::kXvfb ? TheXServer()->Number() : -1;
  if (display == Display::kXvfb && xDisplay < 0) return Run();
  std::string xDisplayName = ":";
  xDisplayName += std::to_string(xDisplay);
  char pattern[] = "/tmp/qv-startup-XXXXXX";
  const fs::path home = ::mkdtemp(pattern);
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  std::ofstream(home / "QvAudioUrl.ini") << "[Param]\napi_domain=http://127.0.0.1:9/\n";
  int out[2];
  Run run;
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::setenv("HOME", homeFolder.c_str(), 1);
    // The desktop's caches follow HOME unless the environment names them elsewhere.
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    ::setenv("QV_URL_INI", (home / "QvAudioUrl.ini").c_str(), 1);
    if (display == Display::kXvfb) {
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("DISPLAY", xDisplayName.c_str(), 1);
    } else {
      // Qt's offscreen platform draws GL through the X server when one is named.
      ::unsetenv("DISPLAY");
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ::setenv("QV_STARTUP_PROBE", "1", 1);
    ::execl(program, program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string buffer;
  while (buffer.find("painted\n") == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) break;
    char chunk[256];
    const ssize_t n = ::read(out[0], chunk, sizeof(chunk));
    if (n <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
  if (buffer.find("painted\n") != std::string::npos) {
    run.firstPaintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The idle wait is part of what is measured: memory after the start has settled.
    ::usleep(static_cast<useconds_t>(idleMs) * 1000);
    run.rssMb = ResidentMb(pid);
    CountLibraries(pid, run);
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(50000);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  std::error_code error;
  fs::remove_all(home, error);
  return run;
}

// What one program showed on one display in this run, for the lines printed at the end.
struct Figures {
  std::vector<double> paints;
  std::vector<double> idleMb;
  Run last;  // the last start's shared libraries
};

using Key = std::pair<Display, std::string>;

// Never destroyed: the end of the run reads it from a static destructor.
std::map<Key, Figures>& AllFigures() {
  static auto* figures = new std::map<Key, Figures>();
  return *figures;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ratios of the client's first paint to the bare program's, each pair started back to back.
std::map<Display, std::vector<double>>& PairRatios() {
  static auto* ratios = new std::map<Display, std::vector<double>>();
  return *ratios;
}

// partner: started right before each start of program, so a load that changes during the run
// weighs on both sides of each pair alike; its figures count for it as its own.
void Measure(benchmark::State& state, Display display, const char* program,
             const char* partner = nullptr) {
  if (display == Display::kXvfb && TheXServer()->Number() < 0) {
    state.SkipWithError("no X server: Xvfb could not be started");
    return;
  }
  StartOnce(program, 0, display);
  if (partner != nullptr) StartOnce(partner, 0, display);
  Figures& figures = AllFigures()[{display, program}];
  for (auto _ : state) {
    Run partnerRun;
    if (partner != nullptr) partnerRun = StartOnce(partner, 1500, display);
    const Run run = StartOnce(program, 1500, display);
    if (run.firstPaintMs < 0 || (partner != nullptr && partnerRun.firstPaintMs < 0)) {
      state.SkipWithError("a program did not paint its window");
      return;
    }
    if (partner != nullptr) {
      PairRatios()[display].push_back(run.firstPaintMs / partnerRun.firstPaintMs);
      Figures& theirs = AllFigures()[{display, partner}];
      theirs.paints.push_back(partnerRun.firstPaintMs);
      theirs.idleMb.push_back(partnerRun.rssMb);
      theirs.last = partnerRun;
    }
    state.SetIterationTime(run.firstPaintMs / 1000.0);
    figures.paints.push_back(run.firstPaintMs);
    figures.idleMb.push_back(run.rssMb);
    figures.last = run;
  }
  state.counters["idle_rss_MB"] = Median(figures.idleMb);
  state.counters["median_ms"] = Median(figures.paints);
}

void BM_FirstPaint_Vuzad(benchmark::State& state) {
  Measure(state, Display::kOffscreen, VUZAD_PATH, BARE_WINDOW_PATH);
}
void BM_FirstPaint_Vuzad_Xvfb(benchmark::State& state) {
  Measure(state, Display::kXvfb, VUZAD_PATH, BARE_WINDOW_PATH);
}

struct FirstStarts {
  std::vector<double> ours;
  std::vector<double> bare;
  std::vector<double> ratios;
  std::vector<double> rssMb;
};
FirstStarts& FirstStartFigures() {
  static auto* figures = new FirstStarts();
  return *figures;
}

// A new user's first start: every start, the bare program's too, gets an empty home folder,
// so nothing a previous start cached (fonts, GStreamer's registry, settings) is there.
void BM_FirstStart_Vuzad(benchmark::State& state) {
  auto freshHome = [] {
    char pattern[] = "/tmp/qv-startup-home-XXXXXX";
    return fs::path(::mkdtemp(pattern));
  };
  FirstStarts& figures = FirstStartFigures();
  for (auto _ : state) {
    const fs::path bareHome = freshHome();
    const fs::path ourHome = freshHome();
    const double bareMs =
        StartOnce(BARE_WINDOW_PATH, 0, Display::kOffscreen, bareHome).firstPaintMs;
    const Run run = StartOnce(VUZAD_PATH, 1500, Display::kOffscreen, ourHome);
    std::error_code error;
    fs::remove_all(bareHome, error);
    fs::remove_all(ourHome, error);
    if (run.firstPaintMs < 0 || bareMs < 0) {
      state.SkipWithError("a program did not paint its window");
      return;
    }
    state.SetIterationTime(run.firstPaintMs / 1000.0);
    figures.ours.push_back(run.firstPaintMs);
    figures.bare.push_back(bareMs);
    figures.ratios.push_back(run.firstPaintMs / bareMs);
    figures.rssMb.push_back(run.rssMb);
  }
  state.counters["idle_rss_MB"] = Median(figures.rssMb);
  state.counters["median_ms"] = Median(figures.ours);
}
BENCHMARK(BM_FirstPaint_Vuzad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstPaint_Vuzad_Xvfb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstStart_Vuzad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the ratio of the run and removes the shared cache folder.
struct EndOfRun {
  // Goals per display: the X display's are the tighter, since a desktop's start is what users
  // see and the client has no reason to pay more there than offscreen.
  static void PrintDisplay(Display display, double ratioGoal, double memoryGoal) {
    std::map<Key, Figures>& all = AllFigures();
    const auto ours = all.find({display, VUZAD_PATH});
    const auto bare = all.find({display, BARE_WINDOW_PATH});
    if (ours == all.end() || bare == all.end()) return;
    const double oursMs = Median(ours->second.paints);
    const double bareMs = Median(bare->second.paints);
    std::printf(
        "%s, first paint, medians of this run: Vuzad %.0f ms, bare Qt window %.0f ms, ratio "
        "%.2f; median ratio of %zu back-to-back pairs %.2f (goal: %.1f or less); idle memory "
        "Vuzad %.0f MB (goal: %.0f or less), bare Qt window %.0f MB\n",
        DisplayName(display), oursMs, bareMs, oursMs / bareMs, PairRatios()[display].size(),
        Median(PairRatios()[display]), ratioGoal, Median(ours->second.idleMb), memoryGoal,
        Median(bare->second.idleMb));
    for (const auto* figures : {&ours->second, &bare->second}) {
      const Run& run = figures->last;
      std::printf(
          "%s, shared libraries mapped once idle: %d, the FFmpeg libraries %s, a GL driver %s "
          "(%s)\n",
          DisplayName(display), run.libraries, run.ffmpeg ? "among them" : "not among them",
          run.glDriver ? "among them" : "not among them",
          figures == &ours->second ? VUZAD_PATH : BARE_WINDOW_PATH);
    }
  }

  ~EndOfRun() {
    PrintDisplay(Display::kOffscreen, 3, 110);
    PrintDisplay(Display::kXvfb, 2.2, 70);
    const FirstStarts& first = FirstStartFigures();
    if (!first.ratios.empty()) {
      std::printf(
          "first start of a new user (empty home folder), medians of %zu: Vuzad %.0f ms, bare Qt "
          "window %.0f ms, ratio %.2f (goal: 3 or less), idle memory %.0f MB (goal: 110 or "
          "less); the slowest ratio %.2f, the largest memory %.0f MB\n",
          first.ratios.size(), Median(first.ours), Median(first.bare), Median(first.ratios),
          Median(first.rssMb), *std::max_element(first.ratios.begin(), first.ratios.end()),
          *std::max_element(first.rssMb.begin(), first.rssMb.end()));
    }
    std::error_code error;
    fs::remove_all(CacheFolder(), error);
    delete TheXServer();
    TheXServer() = nullptr;
  }
} g_endOfRun;

}  // namespace
