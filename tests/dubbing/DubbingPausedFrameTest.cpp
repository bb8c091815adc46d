// The paused preview shows the frame at the play head, the one the export shows there, on videos
// whose frames carry their own numbers.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "DubbingPageFixture.h"
#include "duilib/UIOption.h"
#include "ui/VlcMediaPlayer.h"

using namespace dubbing_page;

namespace {

constexpr int kBits = 8;
constexpr int kBitWidth = 40;  // of the video's 320 pixels

// Frame n shows n in binary across eight columns of the picture's upper half, lower bit left.
const char kNumberedFrames[] =
    "geq=lum='if(lt(Y,120),if(mod(floor(N/pow(2,floor(X/40))),2),235,16),128)':cb=128:cr=128";

// The number on the picture the player paints, read from the window as a person sees it.
int ShownFrame(VlcMediaPlayer* player, QWidget* window) {
  const DuiLib::RECT r = player->VideoRect();
  const QImage shot = window->grab().toImage();
  int n = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const int x = r.left + (bit * kBitWidth + kBitWidth / 2) * r.Width() / 320;
    const int y = r.top + 60 * r.Height() / 240;
    if (qGray(shot.pixel(x, y)) > 128) n |= 1 << bit;
  }
  return n;
}

struct NumberedVideo {
  const char* name;
  int rate;
  std::vector<std::string> codec;
};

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
    std::vector<std::string> args = {
        "-y",
        "-f",
        "lavfi",
        "-i",
        "color=c=black:duration=6:size=320x240:rate=" + std::to_string(video.rate),
        "-vf",
        kNumberedFrames,
        "-pix_fmt",
        "yuv420p"};
    args.insert(args.end(), video.codec.begin(), video.codec.end());
    args.push_back(path);
    EXPECT_TRUE(testmedia::RunFfmpeg(args));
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
  // The play head put there by a click on the ruler, a key or a drag: all land in SetPlayPos.
  // A frame's start, within frames, a frame's last millisecond, backwards, the last frame.
  for (const int ms : {1000, 1020, 2210, 3333, 1039, 500, 5990, 0}) {
    SCOPED_TRACE(ms);
    Axis()->SetPlayPos(ms, true);
    const int expected = static_cast<int>(int64_t(ms) * video.rate / 1000);
    // Waited for as long as a slow machine may take to decode it.
    EXPECT_TRUE(duitest::RunUntil([&] { return player->ShowsExactFrame(); }, 30000));
    const int shown = ShownFrame(player, window.GetHWND());
    EXPECT_EQ(shown, expected) << "off by " << (shown - expected) * 1000 / video.rate << " ms";
  }
  // A drag: positions follow each other faster than frames are decoded; the one it ends on is
  // the frame shown, never one it passed.
  int last = 0;
  for (int ms = 130; ms <= 3000; ms += 290) Axis()->SetPlayPos(last = ms, true);
  EXPECT_TRUE(duitest::RunUntil([&] { return player->ShowsExactFrame(); }, 30000));
  EXPECT_EQ(ShownFrame(player, window.GetHWND()), last * video.rate / 1000);
}

INSTANTIATE_TEST_SUITE_P(Videos, DubbingPausedFrameTest, ::testing::ValuesIn(kVideos),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

}  // namespace
