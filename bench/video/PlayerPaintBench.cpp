/*
 * Makes a test clip with ffmpeg, starts libvlc through its shared holder and plays the clip in a
 * player control inside a test window. The benchmark path turns the control's frame counters and
 * the paint times gathered by an observer into counters; the screenshot path pauses the playback
 * and saves the window's part of the screen. Both wait with RunUntil under a time limit, so a
 * stalled playback ends the wait instead of hanging the program.
 */
#include <benchmark/benchmark.h>

#include "duilib/TestWindow.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/VlcMediaPlayer.h"

#include <QApplication>
#include <QScreen>

#include <vlc/vlc.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A 10-second 1080p 30 fps video played to its end in the preview control at its own size:
// how many pictures libvlc decoded, how many new ones were painted, and what one paint of a
// picture costs. With --screenshot FILE it instead shows a caption over a paused picture and
// saves the screen (run it under xvfb-run for a look at the real window).
namespace {

// The clip is made on the first call and its path kept for later ones. An empty path means ffmpeg
// failed, and that result is kept too.
std::string Video1080() {
  static const std::string path = [] {
    const std::string file = testmedia::Media().folder + "play1080.mp4";
    const bool made = testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi",
         "-i", "sine=frequency=440:duration=10", "-c:v", "libx264", "-preset", "ultrafast",
         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file});
    return made ? file : std::string();
  }();
  return path;
}

bool StartVlc() {
  VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
  // The arguments are set before the init thread starts, since that thread creates the instance
  // this function then waits for.
  holder._extraArgs = {"--aout=adummy", "--quiet"};
  holder.StartInitThread();
  return duitest::RunUntil([&] { return holder.Get() != nullptr; }, 30000);
}

// Playback errors count as an end too, so a broken playback stops the wait at once rather than at
// its time limit.
struct Ended {
  bool ended = false;
  static void OnEvent(int type, void* user) {
    if (type == libvlc_MediaPlayerEndReached || type == libvlc_MediaPlayerEncounteredError) {
      static_cast<Ended*>(user)->ended = true;
    }
  }
};

// Takes the value at the rank rounded down, without interpolation: for 300 values and p = 0.99,
// 0.99 * 299 = 296.01 gives index 296, and p = 1 gives the last, the largest. The vector is a
// copy, so sorting leaves the caller's paint order intact, which first_paint_ms needs.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

// How long painting each new picture took.
class PaintTimes : public VlcMediaPlayer::PaintObserver {
 public:
  void OnNewPicturePaintTime(double ms) override { times.push_back(ms); }
  std::vector<double> times;
};

const wchar_t* kSkin = L"<VerticalLayout><VlcMediaPlayerCtrl name=\"player\"/></VerticalLayout>";

void BM_Play1080pInTheControl(benchmark::State& state) {
  const std::string video = Video1080();
  if (video.empty()) return state.SkipWithError("ffmpeg could not make the video");
  if (!StartVlc()) return state.SkipWithError("libvlc did not start");
  for (auto _ : state) {
    duitest::TestWindow window(kSkin, CustomCtrlBuildCallback::Instance());
    if (!window.Open(1920, 1080)) return state.SkipWithError("no window");
    auto* player = window.Find<VlcMediaPlayer>(L"player");
    Ended ended;
    // Set before Open and Play so that an early error is not missed. The control holds a bare
    // pointer to ended, which must stay alive until Close below.
    player->_eventCallback = &Ended::OnEvent;
    player->_eventUser = &ended;
    if (!player->Open(platform::Utf8ToWideString(video), 0, 0, 0, 0)) {
      return state.SkipWithError("libvlc cannot open the video");
    }
    PaintTimes paintTimes;
    player->SetPaintObserver(&paintTimes);
    player->Play();
    duitest::RunUntil([&] { return ended.ended; }, 60000);
    // paintTimes is declared after window and so destroyed before it; the control must not keep a
    // pointer to it.
    player->SetPaintObserver(nullptr);
    const std::vector<double>& paints = paintTimes.times;
    const double decoded = static_cast<double>(player->GetFramesDecoded());
    const double painted = static_cast<double>(player->GetFramesPainted());
    state.counters["decoded"] = decoded;
    state.counters["painted"] = painted;
    // For example, 300 decoded, 295 painted and a first painted serial of 4 give 5 dropped in all.
    // After the first, 300 - 4 = 296 were decoded and 295 - 1 = 294 painted, so 2 were dropped.
    state.counters["dropped"] = decoded - painted;
    // Pictures skipped once the first one was on screen (the start competes with libvlc's
    // decoder threads starting up).
    state.counters["dropped_after_first"] =
        (decoded - static_cast<double>(player->GetFirstPaintedSerial())) - (painted - 1);
    state.counters["paint_p50_ms"] = Percentile(paints, 0.50);
    state.counters["paint_p99_ms"] = Percentile(paints, 0.99);
    state.counters["paint_max_ms"] = Percentile(paints, 1.0);
    if (!paints.empty()) {
      state.counters["first_paint_ms"] = paints.front();
    }
    player->Close();
  }
}

BENCHMARK(BM_Play1080pInTheControl)->Iterations(1)->Unit(benchmark::kMillisecond);

int Screenshot(const char* file) {
  const std::string video = testmedia::Media().folder + "shot.mp4";
  testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=3",
                        "-c:v", "mpeg4", video});
  if (!StartVlc()) return 1;
  duitest::TestWindow window(
      L"<VerticalLayout bkcolor=\"#FF202020\"><VlcMediaPlayerCtrl name=\"player\" "
      L"playmode=\"1\"/></VerticalLayout>",
      CustomCtrlBuildCallback::Instance());
  if (!window.Open(800, 450)) return 1;
  auto* player = window.Find<VlcMediaPlayer>(L"player");
  if (!player->Open(platform::Utf8ToWideString(video), 0, 0, 1280, 720)) return 1;
  player->SetTextFont(L"Noto Sans CJK SC", 48, 0xFFFF00, 230, false);
  const std::wstring text = L"中文字幕 Caption {粗体}";
  const QSize size = player->MeasureText(text);
  // Centres the caption in the width of 1280 given to Open: a text 400 wide gets left = 440 and
  // right = 840.
  const int left = (1280 - size.width()) / 2;
  player->AddClipText({left, 600, left + size.width(), 600 + size.height()}, text);
  player->Play();
  // The clip has 3 * 25 = 75 pictures, so pausing soon after the 21st painted one normally leaves
  // a picture on screen well before the end.
  duitest::RunUntil([&] { return player->GetFramesPainted() > 20; }, 20000);
  player->Pause();
  duitest::RunUntil([] { return false; }, 300);  // let the last picture reach the screen
  const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
  // The grab covers the whole screen, so it is cut down to the window's own rectangle.
  const bool saved = shot.copy(window.GetHWND()->geometry()).save(QString::fromUtf8(file));
  player->Close();
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // Qt reads the platform name while QApplication is constructed, so it is set before that. A
  // value already in the environment wins, which lets a screenshot run use a real X display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Closing a test window must not ask the application to quit, as more event loop waits may
  // follow.
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc == 3 && std::strcmp(argv[1], "--screenshot") == 0) return Screenshot(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
