#include "ui/VlcMediaPlayer.h"

#include "duilib/TestWindow.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"
#include "support/VlcMediaPlayerTestAccess.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/VlcPausedPicture.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <vlc/vlc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using duitest::RunUntil;
using duitest::TestWindow;

// A 2 s red picture with a tone, made once.
const std::string& RedVideo() {
  static const std::string path = [] {
    const std::string out = testmedia::Media().folder + "red320.mp4";
    testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=2",
                          "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4",
                          "-c:a", "aac", "-shortest", out});
    return out;
  }();
  return path;
}

std::wstring Wide(const std::string& s) { return platform::Utf8ToWideString(s); }

// libvlc decodes on threads of its own, which a busy machine and the thread checker slow down
// many times over: a wait for its events and frames is as long as a person would give a video
// to start, not the short bound of a wait for our own code.
constexpr int kPlaybackBoundMs = 20000;

libvlc_instance_t* Vlc() {
  static const bool started = [] {
    VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
    holder._extraArgs = {"--aout=adummy", "--quiet"};
    return holder.StartInitThread();
  }();
  (void)started;
  // Loading the plug-ins takes long in the sanitizer builds.
  RunUntil([] { return VlcInstanceHolder::Instance().Get() != nullptr; }, 150000);
  // Releasing the last reference at exit unloads libvlc's plug-ins, whose own lasting
  // allocations the leak checker then finds with no reference left; one reference kept here
  // keeps them reachable.
  static libvlc_instance_t* const kept = [] {
    libvlc_instance_t* instance = VlcInstanceHolder::Instance().Get();
    if (instance != nullptr) libvlc_retain(instance);
    return instance;
  }();
  (void)kept;
  return VlcInstanceHolder::Instance().Get();
}

// What the owner hears, and on which thread.
struct Owner {
  std::vector<int> events;
  bool offThread = false;
  static void OnEvent(int type, void* user) {
    auto* self = static_cast<Owner*>(user);
    if (QThread::currentThread() != qApp->thread()) self->offThread = true;
    self->events.push_back(type);
  }
  bool Heard(int type) const {
    return std::find(events.begin(), events.end(), type) != events.end();
  }
};

class PlayerWindow {
 public:
  explicit PlayerWindow(const wchar_t* playMode = L"0")
      : window(std::make_unique<TestWindow>(
            std::wstring(L"<VerticalLayout><VlcMediaPlayerCtrl name=\"player\" playmode=\"") +
                playMode + L"\"/></VerticalLayout>",
            CustomCtrlBuildCallback::Instance())) {}
  bool Open(int cx = 320, int cy = 240) {
    if (!window->Open(cx, cy)) return false;
    player = window->Find<VlcMediaPlayer>(L"player");
    if (player == nullptr) return false;
    player->_eventCallback = &Owner::OnEvent;
    player->_eventUser = &owner;
    return true;
  }
  QImage Grab() { return window->GetHWND()->grab().toImage(); }

  std::unique_ptr<TestWindow> window;
  VlcMediaPlayer* player = nullptr;
  Owner owner;
};

bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

}  // namespace

TEST(VlcMediaPlayer, SkinClassMakesTheControlWithItsPages) {
  PlayerWindow w;
  ASSERT_TRUE(w.Open());
  ASSERT_NE(w.player, nullptr);
  EXPECT_EQ(w.player->GetInterface(L"VlcMediaPlayerCtrl"), w.player);
  EXPECT_EQ(w.player->GetCount(), 3);
  EXPECT_EQ(w.player->GetCurSel(), 0);
  EXPECT_EQ(w.player->GetLength(), -1);
  EXPECT_FALSE(w.player->SetTime(10));
  EXPECT_FALSE(w.player->SetVolume(100));
  EXPECT_TRUE(w.player->SetMute(true));
  // No video area before the first Open: captions have nowhere to go.
  EXPECT_EQ(w.player->AddClipText({0, 0, 100, 20}, L"x"), "");
}

TEST(VlcMediaPlayer, PlaysPausesSeeksAndEndsWithEventsOnTheUiThread) {
  ASSERT_NE(Vlc(), nullptr);
  ASSERT_FALSE(RedVideo().empty());
  PlayerWindow w;
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.player->Open(Wide(RedVideo()), 0, 0, 0, 0));
  EXPECT_EQ(w.player->GetPreviewKind(), PreviewKind::kVideo);
  EXPECT_EQ(w.player->GetCurSel(), 1);
  ASSERT_TRUE(w.player->HasMedia());

  w.player->Play();
  ASSERT_TRUE(RunUntil([&] { return w.owner.Heard(libvlc_MediaPlayerPlaying); }, kPlaybackBoundMs));
  ASSERT_TRUE(RunUntil([&] { return w.player->GetFramesPainted() > 0; }, kPlaybackBoundMs));
  const QImage shot = w.Grab();
  EXPECT_TRUE(IsRed(shot.pixel(160, 120))) << std::hex << shot.pixel(160, 120);
  EXPECT_GT(w.player->GetLength(), 1500);

  w.player->Pause();
  ASSERT_TRUE(RunUntil([&] { return w.owner.Heard(libvlc_MediaPlayerPaused); }, kPlaybackBoundMs));
  EXPECT_FALSE(w.player->LibvlcPlaying());

  w.owner.events.clear();
  ASSERT_TRUE(w.player->SetTime(1500));
  w.player->Play();
  ASSERT_TRUE(
      RunUntil([&] { return w.owner.Heard(libvlc_MediaPlayerEndReached); }, kPlaybackBoundMs));
  EXPECT_TRUE(w.owner.Heard(libvlc_MediaPlayerPlaying));
  // Time changes come merged while one waits, never after the end. (libvlc may still report
  // a stop after the end; under load it now and then does.)
  const auto end =
      std::find(w.owner.events.begin(), w.owner.events.end(), libvlc_MediaPlayerEndReached);
  EXPECT_EQ(std::find(end, w.owner.events.end(), libvlc_MediaPlayerTimeChanged),
            w.owner.events.end());
  EXPECT_FALSE(w.owner.offThread);
  EXPECT_GE(w.player->GetFramesDecoded(), w.player->GetFramesPainted());
}

// libvlc hands a paused picture over again every 80 ms; painting it each time kept the UI
// thread busy over a video nobody plays. New pictures are painted, the same one is not.
TEST(VlcMediaPlayer, APausedPictureIsNotPaintedAgain) {
  ASSERT_NE(Vlc(), nullptr);
  const std::string moving = testmedia::Media().folder + "moving320.mp4";
  ASSERT_TRUE(
      testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4",
                            "-c:v", "mpeg4", moving}));
  PlayerWindow w;
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.player->Open(Wide(moving), 320, 240, 320, 240));
  w.player->Play();
  ASSERT_TRUE(RunUntil([&] { return w.player->GetFramesPainted() >= 3; }, kPlaybackBoundMs));
  w.player->Pause();
  ASSERT_TRUE(RunUntil([&] { return w.owner.Heard(libvlc_MediaPlayerPaused); }, kPlaybackBoundMs));
  // Whatever was on its way when the pause came lands first.
  uint64_t decoded = w.player->GetFramesDecoded();
  ASSERT_TRUE(
      RunUntil([&] { return w.player->GetFramesDecoded() >= decoded + 3; }, kPlaybackBoundMs));
  const uint64_t painted = w.player->GetFramesPainted();
  decoded = w.player->GetFramesDecoded();
  ASSERT_TRUE(
      RunUntil([&] { return w.player->GetFramesDecoded() >= decoded + 10; }, kPlaybackBoundMs))
      << "libvlc no longer shows a paused picture again";
  EXPECT_EQ(w.player->GetFramesPainted(), painted);
}

// A play from a pause shows libvlc's pictures from its first one on; the exact frame that pause
// asked for, still being read then (a play pressed right after a video opened or a place was
// chosen), is not shown over them afterwards.
TEST(VlcPausedPicture, AFrameStillOnItsWayWhenThePlayShowsIsNotShown) {
  const std::wstring video = Wide(RedVideo());
  VlcPausedPicture paused([] {});
  // The first read loads the decoding module and opens the file; the next one is quick.
  paused.ShowFrameAt(video, 0, 160, 120, QImage());
  ASSERT_TRUE(RunUntil([&] { return paused.Exact(); }, kPlaybackBoundMs));
  for (const bool played : {false, true}) {
    SCOPED_TRACE(played ? "played" : "still paused");
    paused.ShowFrameAt(video, 1000, 160, 120, QImage());
    paused.HoldUntilNextPicture();
    if (played) {
      EXPECT_FALSE(paused.OnLibvlcPicture());
    }
    // Read well within this when it is wanted (the case still paused).
    RunUntil([&] { return paused.Exact(); }, 3000);
    EXPECT_EQ(paused.Shown(), !played);
  }
}

// The preview converts the decoder's planes itself and asks libvlc for the picture's own rows
// rather than the decoder's taller buffer (386 rows for 360 from H.264): what it shows keeps
// the colours libvlc's converter gave and every edge in its own row.
TEST(VlcMediaPlayer, ThePictureKeepsItsOwnRowsAndColours) {
  ASSERT_NE(Vlc(), nullptr);
  const std::string edge = testmedia::Media().folder + "edge640.mp4";
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i", "color=c=black:size=640x360:rate=25:duration=2", "-vf",
       "drawbox=x=0:y=180:w=640:h=180:color=white:t=fill,drawbox=x=0:y=0:w=64:h=64:color=0x3060C0:"
       "t=fill",
       "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv420p", edge}));
  PlayerWindow w;
  ASSERT_TRUE(w.Open(640, 360));
  ASSERT_TRUE(w.player->Open(Wide(edge), 640, 360, 640, 360));
  // One decoding thread: FFmpeg's frame threads hand pictures over with atomics that the thread
  // checker cannot see in its uninstrumented library, and the padded rows are the same.
  VlcMediaPlayerTestAccess::AddMediaOption(*w.player, ":avcodec-threads=1");
  w.player->Play();
  ASSERT_TRUE(RunUntil([&] { return w.player->GetFramesPainted() > 0; }, kPlaybackBoundMs));
  w.player->Pause();
  const QImage shot = w.Grab();
  ASSERT_GE(shot.height(), 360);
  for (int x : {100, 320, 600}) {
    SCOPED_TRACE(x);
    EXPECT_LT(qGray(shot.pixel(x, 178)), 8);
    EXPECT_LT(qGray(shot.pixel(x, 179)), 8);
    EXPECT_GT(qGray(shot.pixel(x, 180)), 247);
    EXPECT_GT(qGray(shot.pixel(x, 181)), 247);
  }
  // The colour libvlc's own converter gave this block.
  const QRgb block = shot.pixel(30, 30);
  EXPECT_NEAR(qRed(block), 0x30, 2);
  EXPECT_NEAR(qGreen(block), 0x5f, 2);
  EXPECT_NEAR(qBlue(block), 0xc0, 2);
}

TEST(VlcMediaPlayer, DestroyedWhilePlayingHearsNothingMore) {
  ASSERT_NE(Vlc(), nullptr);
  for (int round = 0; round < 3; ++round) {
    PlayerWindow w;
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.player->Open(Wide(RedVideo()), 320, 240, 320, 240));
    w.player->Play();
    ASSERT_TRUE(
        RunUntil([&] { return w.player->GetFramesDecoded() > static_cast<uint64_t>(2 * round); },
                 kPlaybackBoundMs));
    Owner* owner = &w.owner;
    const std::size_t heard = owner->events.size();
    // The window and its control go while libvlc is decoding; what libvlc had posted must not
    // reach either.
    w.window->Close();
    w.window.reset();
    // libvlc's threads were joined with the player: whatever they posted is queued by now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(owner->events.size(), heard);
  }
}

TEST(VlcMediaPlayer, RefusesWhatItCannotOpen) {
  ASSERT_NE(Vlc(), nullptr);
  PlayerWindow w;
  ASSERT_TRUE(w.Open());
  EXPECT_FALSE(w.player->Open(L"", 0, 0, 0, 0));
  EXPECT_FALSE(w.player->Open(L"/nonexistent/a.mp4", 0, 0, 0, 0));
  const std::string junk = testmedia::WriteFile("junk.mp4", std::string(4096, 'z'));
  EXPECT_FALSE(w.player->Open(Wide(junk), 0, 0, 0, 0));
  EXPECT_FALSE(w.player->HasMedia());
  EXPECT_EQ(w.player->GetPreviewKind(), PreviewKind::kNone);
  // With sizes given nothing is parsed: the failure comes as an event once it plays.
  ASSERT_TRUE(w.player->Open(Wide(junk), 320, 240, 320, 240));
  w.player->Play();
  ASSERT_TRUE(RunUntil(
      [&] {
        return w.owner.Heard(libvlc_MediaPlayerEncounteredError) ||
               w.owner.Heard(libvlc_MediaPlayerEndReached);
      },
      kPlaybackBoundMs));
  EXPECT_EQ(w.player->GetFramesPainted(), 0u);
}

TEST(VlcMediaPlayer, VolumeAndMuteKeepTheVolumeToComeBackTo) {
  ASSERT_NE(Vlc(), nullptr);
  PlayerWindow w;
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.player->Open(Wide(RedVideo()), 320, 240, 320, 240));
  EXPECT_FALSE(w.player->SetVolume(501));
  EXPECT_FALSE(w.player->SetVolume(-1));
  EXPECT_EQ(w.player->AppliedVolume(), 100) << "a new media starts at 100";
  ASSERT_TRUE(w.player->SetVolume(79));
  EXPECT_TRUE(w.player->SetMute(true));
  EXPECT_TRUE(w.player->SetMute(true));
  EXPECT_EQ(w.player->AppliedVolume(), 0);
  EXPECT_TRUE(w.player->SetVolume(300));
  EXPECT_EQ(w.player->AppliedVolume(), 0) << "set while muted, given when the mute ends";
  EXPECT_TRUE(w.player->SetMute(false));
  EXPECT_EQ(w.player->AppliedVolume(), 300);
  // Muted before libvlc's audio output exists (libvlc then answers 0 or -1), the sound comes
  // back at the volume set last.
  ASSERT_TRUE(w.player->SetVolume(79));
  EXPECT_TRUE(w.player->SetMute(true));
  EXPECT_TRUE(w.player->SetMute(false));
  EXPECT_EQ(w.player->AppliedVolume(), 79);
  // Opened again, as at the end of a preview: 100 and unmuted, whatever the last media had.
  EXPECT_TRUE(w.player->SetMute(true));
  ASSERT_TRUE(w.player->Open(Wide(RedVideo()), 320, 240, 320, 240));
  EXPECT_EQ(w.player->AppliedVolume(), 100);
  // A still picture has neither time nor volume.
  const std::string still = testmedia::Media().still;
  const std::string jpg = testmedia::Media().folder + "still.jpg";
  testmedia::RunFfmpeg({"-y", "-i", still, jpg});
  ASSERT_TRUE(w.player->Open(Wide(jpg), 0, 0, 0, 0));
  EXPECT_EQ(w.player->GetPreviewKind(), PreviewKind::kStillPicture);
  EXPECT_FALSE(w.player->SetTime(0));
  EXPECT_FALSE(w.player->SetVolume(50));
  // Audio shows the music picture.
  ASSERT_TRUE(w.player->Open(Wide(testmedia::Media().wav), 0, 0, 0, 0));
  EXPECT_EQ(w.player->GetPreviewKind(), PreviewKind::kAudio);
  EXPECT_EQ(w.player->GetCurSel(), 2);
}

TEST(VlcMediaPlayer, HiddenControlHidesTheVideoAndAZeroSizeKeepsItsPlace) {
  ASSERT_NE(Vlc(), nullptr);
  PlayerWindow w(L"1");
  ASSERT_TRUE(w.Open(640, 480));
  ASSERT_TRUE(w.player->Open(Wide(RedVideo()), 0, 0, 0, 0));
  // Play mode 1 fits the picture, never enlarging it.
  const DuiLib::RECT fitted = w.player->VideoRect();
  EXPECT_EQ(fitted.Width(), 320);
  EXPECT_EQ(fitted.left, 160);
  w.player->SetPos({0, 0, 0, 0});
  EXPECT_EQ(w.player->VideoRect(), fitted);
  w.player->SetVisible(false);
  EXPECT_EQ(w.player->GetCurSel(), 0);
  w.player->SetVisible(true);
  EXPECT_EQ(w.player->GetCurSel(), 1);
}

TEST(VlcMediaPlayer, CaptionIsPaintedOverTheVideo) {
  ASSERT_NE(Vlc(), nullptr);
  PlayerWindow w;
  ASSERT_TRUE(w.Open(320, 240));
  // The page positions captions in a display twice the picture's size.
  ASSERT_TRUE(w.player->Open(Wide(RedVideo()), 320, 240, 640, 480));
  w.player->SetTextFont(L"Noto Sans CJK SC", 40, 0xFFFFFF, 255, false);
  const QSize measured = w.player->MeasureText(L"中文字幕");
  EXPECT_GT(measured.width(), 100);
  const std::string id = w.player->AddClipText({40, 380, 600, 460}, L"中文字幕");
  ASSERT_FALSE(id.empty());
  w.player->Play();
  ASSERT_TRUE(RunUntil([&] { return w.player->GetFramesPainted() > 0; }, kPlaybackBoundMs));
  w.player->Pause();

  auto whiteIn = [](const QImage& shot, const QRect& box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
      for (int x = box.left(); x <= box.right(); ++x) {
        const QRgb c = shot.pixel(x, y);
        if (qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) > 220) ++n;
      }
    }
    return n;
  };
  QImage shot = w.Grab();
  if (const QByteArray path = qgetenv("QV_PLAYER_SHOT"); !path.isEmpty()) shot.save(path);
  const QRect captionBox(20, 190, 280, 40);
  EXPECT_GT(whiteIn(shot, captionBox), 30);
  EXPECT_EQ(whiteIn(shot, QRect(0, 0, 320, 180)), 0);
  EXPECT_TRUE(IsRed(shot.pixel(10, 10)));

  // The same settings again draw nothing new; removing the last caption clears it.
  const int draws = w.player->ClipOverlay().DrawCount();
  w.player->SetTextFont(L"Noto Sans CJK SC", 40, 0xFFFFFF, 255, true);
  EXPECT_EQ(w.player->ClipOverlay().DrawCount(), draws);
  EXPECT_TRUE(w.player->RemoveClipElement(id));
  EXPECT_EQ(w.player->GetClipElementText(id), L"");
  shot = w.Grab();
  EXPECT_EQ(whiteIn(shot, captionBox), 0);
}
