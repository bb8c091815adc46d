// The paused preview shows the frame at the play head, the one the export shows there, on videos
// whose frames carry their own numbers.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DubbingPageFixture.h"
#include "duilib/UIOption.h"
#include "ui/VlcMediaPlayer.h"

using namespace dubbing_page;

namespace {

// The number on the picture the player paints, read from the window as a person sees it.
int ShownFrame(VlcMediaPlayer* player, QWidget* window) {
  const DuiLib::RECT r = player->VideoRect();
  const QImage shot = window->grab()
                          .toImage()
                          .copy(r.left, r.top, r.Width(), r.Height())
                          .convertToFormat(QImage::Format_RGB32);
  return testmedia::FrameNumberIn(shot.constBits(), shot.width(), shot.height(),
                                  static_cast<int>(shot.bytesPerLine()));
}

// The numbers on the pictures a player painted, in order, since they were last taken.
class PaintedFrames : public VlcMediaPlayer::PaintObserver {
 public:
  explicit PaintedFrames(VlcMediaPlayer* player) : _player(player) {
    player->SetPaintObserver(this);
  }
  ~PaintedFrames() override { _player->SetPaintObserver(nullptr); }
  PaintedFrames(const PaintedFrames&) = delete;
  PaintedFrames& operator=(const PaintedFrames&) = delete;
  void OnPicturePainted(const QImage& painted) override {
    const QImage picture = painted.convertToFormat(QImage::Format_RGB32);
    _numbers.push_back(testmedia::FrameNumberIn(picture.constBits(), picture.width(),
                                                picture.height(),
                                                static_cast<int>(picture.bytesPerLine())));
  }
  std::vector<int> Take() { return std::exchange(_numbers, {}); }

 private:
  VlcMediaPlayer* _player;
  std::vector<int> _numbers;
};

struct NumberedVideo {
  const char* name;
  int rate;
  std::vector<std::string> codec;
};

void PrintTo(const NumberedVideo& video, std::ostream* out) { *out << video.name; }

// Reordered frames (B-frames) are where libvlc's seek stood furthest off; the first video has
// none, where it still showed the frame before one that starts at the very time sought.
const NumberedVideo kVideos[] = {
    {.name = "plain.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0", "-g", "50"}},
    {.name = "reordered.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-g", "50"}},
    {.name = "reordered30.mp4", .rate = 30, .codec = {"-c:v", "libx264", "-g", "60"}},
    {.name = "reordered.mkv", .rate = 25, .codec = {"-c:v", "libx264", "-g", "50"}},
};

class DubbingPausedFrameTest : public DubbingPageTest,
                               public ::testing::WithParamInterface<NumberedVideo> {
 protected:
  std::string MakeNumberedVideo(const NumberedVideo& video) {
    const std::string path = dir.Utf8(video.name);
    EXPECT_TRUE(testmedia::MakeNumberedVideo(path, video.rate, video.codec));
    return path;
  }
};

TEST_P(DubbingPausedFrameTest, ThePausedPictureIsTheFrameAtThePlayHead) {
  const NumberedVideo& video = GetParam();
  LoadVideo(MakeNumberedVideo(video));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused(); }, 30000));
  // Every picture painted after a seek is the one shown before it or the frame sought: never
  // one libvlc stood on near the time while the exact frame was being decoded.
  int before = ShownFrame(player, window.GetHWND());
  PaintedFrames painted(player);
  const auto expectOnly = [&](int expected) {
    for (const int frame : painted.Take()) {
      EXPECT_TRUE(frame == before || frame == expected)
          << "painted frame " << frame << " between " << before << " and " << expected;
    }
    before = expected;
  };
  // The play head put there by a click on the ruler, a key or a drag: all land in SetPlayPos.
  // A frame's start, within frames, a frame's last millisecond, backwards, the last frame.
  for (const int ms : {1000, 1020, 2210, 3333, 1039, 500, 5990, 0}) {
    SCOPED_TRACE(ms);
    painted.Take();
    Axis()->SetPlayPos(ms, true);
    const int expected = static_cast<int>(int64_t(ms) * video.rate / 1000);
    // Waited for as long as a slow machine may take to decode it.
    EXPECT_TRUE(duitest::RunUntil([&] { return player->ShowsExactFrame(); }, 30000));
    const int shown = ShownFrame(player, window.GetHWND());
    EXPECT_EQ(shown, expected) << "off by " << (shown - expected) * 1000 / video.rate << " ms";
    expectOnly(expected);
  }
  // A drag: positions follow each other faster than frames are decoded; the one it ends on is
  // the frame shown, never one it passed.
  painted.Take();
  int last = 0;
  for (int ms = 130; ms <= 3000; ms += 290) Axis()->SetPlayPos(last = ms, true);
  EXPECT_TRUE(duitest::RunUntil([&] { return player->ShowsExactFrame(); }, 30000));
  EXPECT_EQ(ShownFrame(player, window.GetHWND()), last * video.rate / 1000);
  expectOnly(last * video.rate / 1000);
}

INSTANTIATE_TEST_SUITE_P(Videos, DubbingPausedFrameTest, ::testing::ValuesIn(kVideos),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
