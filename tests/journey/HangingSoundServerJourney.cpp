// A desktop whose sound server hangs (it takes connections and answers none): a video loaded into
// 视频配音 opens as it does without a server, and 播放 plays its picture on, silently. The client
// once waited half a minute in the sound server's connection at each step, the window frozen, and
// the time stayed at 00:00.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "support/SilentSoundServer.h"

namespace journey {
namespace {

class HangingSoundServer : public Journey {
 protected:
  void SetUp() override {
    Journey::SetUp();
    // The client inherits the server's address.
    ASSERT_TRUE(_server.Listening());
    _video = Media() / "无声 服务器.mp4";
    ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=0x336699:s=640x360:d=8", "-f", "lavfi",
                           "-i", "sine=frequency=600:duration=8", "-c:v", "libx264", "-pix_fmt",
                           "yuv420p", "-c:a", "aac", "-shortest", _video.string()}));
  }
  // The longest the client took to answer its UI probe, asked over and over from another thread
  // while `during` runs: the probe is answered on the window's thread, between its other work.
  template <typename Steps>
  long long LongestAnswerMs(Steps during) {
    std::atomic<bool> done{false};
    long long longest = 0;
    std::thread watch([&] {
      while (!done) {
        const auto asked = std::chrono::steady_clock::now();
        Windows();
        longest =
            std::max<long long>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - asked)
                                             .count());
        std::this_thread::sleep_for(10ms);
      }
    });
    during();
    done = true;
    watch.join();
    return longest;
  }
  testing_support::SilentSoundServer _server;
  fs::path _video;
};

// The figures are printed; the bounds are a person's patience on a busy machine, not a goal.
TEST_F(HangingSoundServer, AVideoOpensAndItsPicturePlays) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(ClickText(kMain, "视频配音"));
  const auto help = WaitForWindow("the help box", [](const UiWindow& w) {
    return w.title != kMain && !w.WithText("不需要").empty();
  });
  ASSERT_TRUE(help);
  ASSERT_TRUE(ClickText(help->title, "不需要") && WaitForNoTitle(help->title));
  ASSERT_TRUE(ClickControl(kMain, "btn_select_file"));
  ASSERT_TRUE(WaitForWindow("the file dialog", [](const UiWindow& w) { return w.title != kMain; }));
  // The probe's own time: the same asking with nothing else going on.
  const long long idleMs = LongestAnswerMs([] { std::this_thread::sleep_for(1s); });
  std::chrono::steady_clock::time_point chosen, opened, clicked, played;
  const long long openMs = LongestAnswerMs([&] {
    chosen = std::chrono::steady_clock::now();
    ASSERT_TRUE(AnswerFileDialog(_video));
    ASSERT_TRUE(WaitForControl(
        "the video's length shown", kMain, "lbl_duration_time",
        [](const UiControl& c) { return c.text == "00:08"; }, 60s));
    // A loaded video plays until its first picture shows and then offers 播放.
    ASSERT_TRUE(WaitForControl(
        "the preview offering to play", kMain, "opt_play_video",
        [](const UiControl& c) { return c.Visible() && !c.Selected(); }, 60s));
    opened = std::chrono::steady_clock::now();
  });
  if (HasFatalFailure()) return;
  const long long playMs = LongestAnswerMs([&] {
    ASSERT_TRUE(ClickControl(kMain, "opt_play_video"));
    clicked = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitForControl(
        "the time running past two seconds", kMain, "lbl_play_time",
        [](const UiControl& c) { return c.text >= "00:02"; }, 30s))
        << Shot("the time label after 播放");
    played = std::chrono::steady_clock::now();
  });
  if (HasFatalFailure()) return;
  const auto ms = [](auto from, auto to) {
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
  };
  // From the dialog's answer: the media information, the page's load and the preview's open.
  std::printf(
      "opened %lld ms after the file was chosen; two seconds played %lld ms after 播放; the "
      "probe's longest answer %lld ms while it opened, %lld ms while it played, %lld ms idle\n",
      ms(chosen, opened), ms(clicked, played), openMs, playMs, idleMs);
  // The sound server's library gives up on a server that says nothing after half a minute: a
  // window that waited for it answered nothing that long, and was seen again only after.
  EXPECT_LT(ms(chosen, opened), 25000) << "the window waited for the sound server";
}

}  // namespace
}  // namespace journey
