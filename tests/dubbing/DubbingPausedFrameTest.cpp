// The paused preview shows the frame at the play head, the one the export shows there, on videos
// whose frames carry their own numbers.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <ostream>
#include <string>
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

// The numbers on the pictures the player painted since it was last asked.
std::vector<int> PaintedFrames(VlcMediaPlayer* player) {
  std::vector<int> numbers;
  for (const QImage& painted : player->TakePaintedPictures()) {
    const QImage picture = painted.convertToFormat(QImage::Format_RGB32);
    numbers.push_back(testmedia::FrameNumberIn(picture.constBits(), picture.width(),
                                               picture.height(),
                                               static_cast<int>(picture.bytesPerLine())));
  }
  return numbers;
}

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
  player->SetFrameProgram(dir.Wide("ffmpeg"));
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(duitest::RunUntil(
      [&] {
        return player->_player && !play->IsSelected() &&
               libvlc_media_player_get_state(player->_player) == libvlc_Paused;
      },
      30000));
  // Every picture painted after a seek is the one shown before it or the frame sought: never
  // one libvlc stood on near the time while the exact frame was being decoded.
  int before = ShownFrame(player, window.GetHWND());
  player->RecordPaintedPictures(true);
  const auto expectOnly = [&](int expected) {
    for (const int painted : PaintedFrames(player)) {
      EXPECT_TRUE(painted == before || painted == expected)
          << "painted frame " << painted << " between " << before << " and " << expected;
    }
    before = expected;
  };
  // The play head put there by a click on the ruler, a key or a drag: all land in SetPlayPos.
  // A frame's start, within frames, a frame's last millisecond, backwards, the last frame.
  for (const int ms : {1000, 1020, 2210, 3333, 1039, 500, 5990, 0}) {
    SCOPED_TRACE(ms);
    player->TakePaintedPictures();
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
  player->TakePaintedPictures();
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
