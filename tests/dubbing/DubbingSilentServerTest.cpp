// A sound server that takes connections and never answers (a desktop's whose process hangs):
// a video loaded into the dubbing page opens and plays its picture, silently, and the window
// answers all the while. A program of its own, so that the sound server's question is this
// test's from the first ask.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>

#include "DubbingPageFixture.h"
#include "duilib/UIOption.h"
#include "media/VlcSoundServerQuestion.h"
#include "support/SilentSoundServer.h"
#include "ui/VlcMediaPlayer.h"

namespace {

using namespace dubbing_page;

// The longest the window's thread went without turning its loop, from Reset on: a timer of the
// window's thread that notes the gaps between its turns.
class StallMeter {
 public:
  StallMeter() {
    QObject::connect(&_timer, &QTimer::timeout, [this] { Note(); });
    _timer.start(10);
    Reset();
  }
  void Reset() {
    _since.start();
    _longestMs = 0;
  }
  // Counts the time up to now too, for a stall that is still going on.
  qint64 LongestMs() {
    Note();
    return _longestMs;
  }

 private:
  void Note() { _longestMs = std::max(_longestMs, _since.restart()); }
  QTimer _timer;
  QElapsedTimer _since;
  qint64 _longestMs = 0;
};

class DubbingSilentServerTest : public DubbingPageTest {
 protected:
  void SetUp() override {
    // Before libvlc is made: its making asks the server.
    ASSERT_TRUE(server.Listening());
    // libvlc as the client makes it, with no sound output named: the page's fixture would name
    // a silent one.
    VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
    holder._extraArgs = {"--quiet"};
    holder.StartInitThread();
    ASSERT_TRUE(duitest::RunUntil([&] { return holder.Get() != nullptr; }, 150000));
    DubbingPageTest::SetUp();
  }

  testing_support::SilentSoundServer server;
};

// Loading an 8-s video with sound opens it and shows its first picture, and 播放 plays the
// picture on, while the window's thread never waits on the server: it once waited in libvlc's
// sound output for libpulse's half-minute time-out, again at the play, and the time stayed at
// 00:00. The bounds are generous (the machine may be busy); the figures are printed.
TEST_F(DubbingSilentServerTest, AVideoOpensAndPlaysItsPictureWhileTheWindowAnswers) {
  const std::string video = MakeVideo("silent.mp4", "640x360", true, 8);
  StallMeter meter;
  host.files.push_back(Utf8ToWide(video));
  Click(L"btn_select_file");
  QElapsedTimer opening;
  ASSERT_EQ(host.DeliverPending([this](const FakeDubbingPageHost::Task& t) { return Run(t); },
                                [&](const FFMpegFuncMsg& m) {
                                  // The media information is the test's own work on this
                                  // thread; the page's part starts here.
                                  meter.Reset();
                                  opening.start();
                                  page->OnTaskResult(std::make_shared<FFMpegFuncMsg>(m));
                                }),
            1);
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_NE(play, nullptr);
  // Opened: libvlc played it up to its pause at the start.
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused(); }, 60000))
      << PreviewState();
  const qint64 openedMs = opening.elapsed();
  const qint64 openStallMs = meter.LongestMs();

  meter.Reset();
  const uint64_t decodedBefore = player->GetFramesDecoded();
  const int from = Axis()->GetPlayPos();
  play->Selected(true, true);
  QElapsedTimer playing;
  playing.start();
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 2000; }, 60000))
      << "the picture did not play: " << PreviewState();
  const qint64 playedMs = playing.elapsed();
  const qint64 playStallMs = meter.LongestMs();
  // At 25 a second, 2 s of pictures: libvlc's own, whatever the offscreen window paints of them.
  EXPECT_GE(player->GetFramesDecoded(), decodedBefore + 25) << PreviewState();
  play->Selected(false, true);
  EXPECT_TRUE(duitest::RunUntil([&] { return !player->LibvlcPlaying(); }, 30000));

  EXPECT_EQ(VlcSoundServerQuestion::Instance().Known(), VlcSoundServerQuestion::Answer::kSilent);
  std::printf(
      "opened in %lld ms (longest stall of the window %lld ms); 2 s played in %lld ms (longest "
      "stall %lld ms)\n",
      static_cast<long long>(openedMs), static_cast<long long>(openStallMs),
      static_cast<long long>(playedMs), static_cast<long long>(playStallMs));
  EXPECT_LT(openStallMs, 3000) << "the window waited while the video opened";
  EXPECT_LT(playStallMs, 3000) << "the window waited while the video played";
  EXPECT_LT(openedMs, 20000);
}

}  // namespace
