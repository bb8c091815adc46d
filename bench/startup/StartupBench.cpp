// Time from the process start to the first painted main window, and the resident memory once
// the window stands idle, for the client and for a bare Qt window program in the same run.
// Both run offscreen with a fresh per-user data folder of the client; its services point at a
// closed local port, so no network wait is measured. The home folder with the desktop's caches
// (fonts, GStreamer's plug-in registry, libvlc's settings) is kept for the whole run and filled
// by one unmeasured start of each program first: a user's later starts find it filled. The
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

struct Run {
  double firstPaintMs = -1;
  double rssMb = -1;
  int libraries = -1;   // shared libraries mapped once idle
  bool ffmpeg = false;  // the FFmpeg libraries among them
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

Run StartOnce(const char* program, int idleMs, const fs::path& homeFolder = CacheFolder()) {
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
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

// First paints of each program in this run, for the ratio printed at the end.
// Never destroyed: the end of the run reads it from a static destructor.
std::map<std::string, std::vector<double>>& Paints() {
  static auto* paints = new std::map<std::string, std::vector<double>>();
  return *paints;
}

std::map<std::string, std::vector<double>>& IdleMemory() {
  static auto* memory = new std::map<std::string, std::vector<double>>();
  return *memory;
}

// The last idle start's shared libraries of each program.
std::map<std::string, Run>& Libraries() {
  static auto* libraries = new std::map<std::string, Run>();
  return *libraries;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Ratios of the client's first paint to the bare program's, each pair started back to back.
std::vector<double>& PairRatios() {
  static auto* ratios = new std::vector<double>();
  return *ratios;
}

// partner: started right before each start of program, so a load that changes during the run
// weighs on both sides of each pair alike.
void Measure(benchmark::State& state, const char* program, const char* partner = nullptr) {
  StartOnce(program, 0);
  double rss = 0;
  int count = 0;
  for (auto _ : state) {
    const double partnerMs = partner ? StartOnce(partner, 0).firstPaintMs : -1;
    const Run run = StartOnce(program, 1500);
    if (run.firstPaintMs < 0) {
      state.SkipWithError("the program did not paint its window");
      return;
    }
    if (partnerMs > 0) PairRatios().push_back(run.firstPaintMs / partnerMs);
    state.SetIterationTime(run.firstPaintMs / 1000.0);
    Paints()[program].push_back(run.firstPaintMs);
    IdleMemory()[program].push_back(run.rssMb);
    Libraries()[program] = run;
    rss += run.rssMb;
    ++count;
  }
  state.counters["idle_rss_MB"] = count ? rss / count : 0;
  state.counters["median_ms"] = Median(Paints()[program]);
}

void BM_FirstPaint_Vuzad(benchmark::State& state) { Measure(state, VUZAD_PATH, BARE_WINDOW_PATH); }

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
    const double bareMs = StartOnce(BARE_WINDOW_PATH, 0, bareHome).firstPaintMs;
    const Run run = StartOnce(VUZAD_PATH, 1500, ourHome);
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
void BM_FirstPaint_BareQtWindow(benchmark::State& state) { Measure(state, BARE_WINDOW_PATH); }

BENCHMARK(BM_FirstPaint_BareQtWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_FirstPaint_Vuzad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstStart_Vuzad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the ratio of the run and removes the shared cache folder.
struct EndOfRun {
  ~EndOfRun() {
    const double ours = Median(Paints()[VUZAD_PATH]);
    const double bare = Median(Paints()[BARE_WINDOW_PATH]);
    if (ours > 0 && bare > 0) {
      std::printf(
          "first paint, medians of this run: Vuzad %.0f ms, bare Qt window %.0f ms, "
          "ratio %.2f (goal: 3 or less); idle memory %.0f MB (goal: 110 or less)\n",
          ours, bare, ours / bare, Median(IdleMemory()[VUZAD_PATH]));
    }
    for (const auto& [program, run] : Libraries()) {
      std::printf("shared libraries mapped once idle: %d, the FFmpeg libraries %s (%s)\n",
                  run.libraries, run.ffmpeg ? "among them" : "not among them", program.c_str());
    }
    if (!PairRatios().empty()) {
      std::printf("first paint, median ratio of %zu back-to-back pairs: %.2f\n",
                  PairRatios().size(), Median(PairRatios()));
    }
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
  }
} g_endOfRun;

}  // namespace
