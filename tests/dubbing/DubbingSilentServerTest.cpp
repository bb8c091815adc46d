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
#include "support/WindowStallWatch.h"
#include "ui/VlcMediaPlayer.h"

namespace {

using namespace dubbing_page;
using testing_support::WindowStallWatch;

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
  const std::string warming = MakeVideo("warming.mp4", "640x360", true, 2);
  // Where the window's thread stood in a stall of 100 ms or more is printed.
  WindowStallWatch meter(std::chrono::milliseconds(100));
  QElapsedTimer opening;
  const auto load = [&](const std::string& path) {
    host.files.push_back(Utf8ToWide(path));
    Click(L"btn_select_file");
    return host.DeliverPending([this](const FakeDubbingPageHost::Task& t) { return Run(t); },
                               [&](const FFMpegFuncMsg& m) {
                                 // The media information is the test's own work on this
                                 // thread; the page's part starts here.
                                 meter.Reset();
                                 opening.start();
                                 page->OnTaskResult(std::make_shared<FFMpegFuncMsg>(m));
                               });
  };
  // A test program's first open pays for what its first paint of a loaded page loads: the font
  // database, fonts and the skin's pictures (the stalls' stacks: FcFontList, FT_New_Face,
  // QImageReader loading its plug-ins; 60-190 ms, mostly on a processor). The client has them
  // from its windows before; the open measured is the second.
  ASSERT_EQ(load(warming), 1);
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        return page->GetVideoPlayer() != nullptr && page->GetVideoPlayer()->HasMedia() &&
               page->GetVideoPlayer()->LibvlcPaused();
      },
      60000))
      << PreviewState();
  const WindowStallWatch::Gap warmingStall = meter.Longest();
  ASSERT_EQ(load(video), 1);
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_NE(play, nullptr);
  // Opened: libvlc played it up to its pause at the start.
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused(); }, 60000))
      << PreviewState();
  const qint64 openedMs = opening.elapsed();
  const WindowStallWatch::Gap openStall = meter.Longest();
  meter.PrintStacks("open");

  meter.Reset();
  const uint64_t decodedBefore = player->GetFramesDecoded();
  const int from = Axis()->GetPlayPos();
  play->Selected(true, true);
  QElapsedTimer playing;
  playing.start();
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= from + 2000; }, 60000))
      << "the picture did not play: " << PreviewState();
  const qint64 playedMs = playing.elapsed();
  const WindowStallWatch::Gap playStall = meter.Longest();
  meter.PrintStacks("play");
  // At 25 a second, 2 s of pictures: libvlc's own, whatever the offscreen window paints of them.
  EXPECT_GE(player->GetFramesDecoded(), decodedBefore + 25) << PreviewState();
  play->Selected(false, true);
  EXPECT_TRUE(duitest::RunUntil([&] { return !player->LibvlcPlaying(); }, 30000));

  EXPECT_EQ(VlcSoundServerQuestion::Instance().Known(), VlcSoundServerQuestion::Answer::kSilent);
  const auto split = [](const WindowStallWatch::Gap& g) {
    return std::to_string(static_cast<int>(g.wall)) + " ms (on a processor " +
           std::to_string(static_cast<int>(g.onCpu)) + ", waiting for one " +
           std::to_string(static_cast<int>(g.runnable)) + ", blocked " +
           std::to_string(static_cast<int>(g.Blocked())) + ")";
  };
  std::printf("the first open's longest stall %s\n", split(warmingStall).c_str());
  std::printf(
      "opened in %lld ms (longest stall of the window %s); 2 s played in %lld ms (longest "
      "stall %s)\n",
      static_cast<long long>(openedMs), split(openStall).c_str(), static_cast<long long>(playedMs),
      split(playStall).c_str());
  EXPECT_LT(openStall.wall, 3000) << "the window waited while the video opened";
  EXPECT_LT(playStall.wall, 3000) << "the window waited while the video played";
  EXPECT_LT(openedMs, 20000);
}

}  // namespace
