#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UIGifAnim.h"

using namespace DuiLib;

namespace {

// A 1x1 looping GIF whose frames use the palette entries given (0 red, 1 blue), each shown for
// delayCs hundredths of a second.
QByteArray MakeGif(const std::vector<int>& frames, int delayCs) {
  QByteArray g("GIF89a");
  g.append("\x01\x00\x01\x00\x80\x00\x00", 7);
  g.append("\xFF\x00\x00\x00\x00\xFF", 6);
  g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (int index : frames) {
    g.append("\x21\xF9\x04\x00", 4);
    g.append(static_cast<char>(delayCs & 0xFF));
    g.append(static_cast<char>(delayCs >> 8));
    g.append("\x00\x00", 2);
    g.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    // LZW with 2-bit minimum code size: clear, the pixel, end.
    g.append("\x02\x02", 2);
    g.append(static_cast<char>(index ? 0x4C : 0x44));
    g.append("\x01\x00", 2);
  }
  g.append('\x3B');
  return g;
}

class GifAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("busy.gif"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(MakeGif({0, 1, 0}, 2));
  }
  std::wstring Xml(const wchar_t* extra) {
    return L"<Window size=\"100,100\"><VerticalLayout><GifAnim name=\"gif_dealing\" bkimage=\"" +
           path.toStdWString() + L"\" " + extra + L"/></VerticalLayout></Window>";
  }
  // The colour the window shows at the middle of the control.
  static QRgb Shown(duitest::TestWindow& w) {
    return w.GetHWND()->grab().toImage().pixel(50, 50) & 0xFFFFFF;
  }

  QTemporaryDir dir;
  QString path;
};

TEST_F(GifAnimTest, PlaysEveryFrameInTurnAndLoops) {
  duitest::TestWindow w(Xml(L""));
  ASSERT_TRUE(w.Open(100, 100));
  auto* gif = w.Find<CGifAnimUI>(L"gif_dealing");
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->GetFrameCount(), 3);
  EXPECT_TRUE(gif->IsPlaying());
  EXPECT_EQ(Shown(w), 0xFF0000u);
  std::vector<int> seen;
  EXPECT_TRUE(duitest::RunUntil([&] {
    if (seen.empty() || seen.back() != gif->GetCurrentFrame())
      seen.push_back(gif->GetCurrentFrame());
    return seen.size() >= 5;
  }));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0, 1}));
  w.DestroyWindow();
}

// The busy animation of the task list, the toasts and the tool pages: a job at work must look
// different from a stuck one, so the picture on screen changes from frame to frame.
TEST_F(GifAnimTest, TheSkinsBusyAnimationMovesOnScreen) {
  const std::wstring file =
      QStringLiteral(QV_SKIN_DIR "/QvAudio/Public/loading.gif").toStdWString();
  duitest::TestWindow w(
      L"<Window size=\"100,40\"><VerticalLayout><GifAnim name=\"gif_converting\" "
      L"width=\"48\" height=\"16\" bkimage=\"" +
      file + L"\"/></VerticalLayout></Window>");
  ASSERT_TRUE(w.Open(100, 40));
  auto* gif = w.Find<CGifAnimUI>(L"gif_converting");
  ASSERT_TRUE(gif);
  ASSERT_GE(gif->GetFrameCount(), 4);
  ASSERT_TRUE(gif->IsPlaying());
  const auto shown = [&] { return w.GetHWND()->grab(QRect(0, 0, 48, 16)).toImage(); };
  std::vector<QImage> pictures{shown()};
  int lastFrame = gif->GetCurrentFrame();
  EXPECT_TRUE(duitest::RunUntil([&] {
    if (pictures.size() >= 4) return true;
    if (gif->GetCurrentFrame() == lastFrame) return false;
    lastFrame = gif->GetCurrentFrame();
    pictures.push_back(shown());
    return pictures.size() >= 4;
  }));
  ASSERT_EQ(pictures.size(), 4u);
  for (size_t i = 1; i < pictures.size(); ++i) {
    EXPECT_NE(pictures[i], pictures[i - 1]) << "frame " << i << " looks like the one before";
  }
  w.DestroyWindow();
}

TEST_F(GifAnimTest, StopGoesBackToTheFirstFrameAndPlayResumes) {
  // Slow frames: with 20 ms ones a loaded machine moved on to frame 2 before the checks ran.
  QFile slow(path);
  ASSERT_TRUE(slow.open(QIODevice::WriteOnly | QIODevice::Truncate));
  slow.write(MakeGif({0, 1, 0}, 50));
  slow.close();
  duitest::TestWindow w(Xml(L"autoplay=\"false\""));
  ASSERT_TRUE(w.Open(100, 100));
  auto* gif = w.Find<CGifAnimUI>(L"gif_dealing");
  EXPECT_FALSE(gif->IsPlaying());
  gif->PlayGif();
  ASSERT_TRUE(duitest::RunUntil([&] { return gif->GetCurrentFrame() == 1; }));
  EXPECT_EQ(Shown(w), 0x0000FFu);
  gif->StopGif();
  EXPECT_FALSE(gif->IsPlaying());
  EXPECT_EQ(gif->GetCurrentFrame(), 0);
  EXPECT_EQ(Shown(w), 0xFF0000u);
  w.DestroyWindow();
}

// A page that is not shown must not keep the program waking for its animation: hidden with
// its container (a tab page, a panel), the animation holds still and goes on once shown.
TEST_F(GifAnimTest, AnAnimationInAHiddenContainerHoldsStillAndGoesOnWhenShown) {
  duitest::TestWindow w(Xml(L""));
  ASSERT_TRUE(w.Open(100, 100));
  auto* gif = w.Find<CGifAnimUI>(L"gif_dealing");
  ASSERT_TRUE(gif->IsPlaying());
  CControlUI* container = gif->GetParent();
  ASSERT_TRUE(container);
  container->SetVisible(false);
  const int frame = gif->GetCurrentFrame();
  // Fifteen frames' time: a running timer would have moved it on.
  EXPECT_FALSE(duitest::RunUntil([&] { return gif->GetCurrentFrame() != frame; }, 300));
  EXPECT_TRUE(gif->IsPlaying());
  container->SetVisible(true);
  EXPECT_TRUE(duitest::RunUntil([&] { return gif->GetCurrentFrame() != frame; }));
  w.DestroyWindow();
}

TEST_F(GifAnimTest, StillPictureAndUnreadableFilesDrawWithoutPlaying) {
  duitest::TestWindow w(Xml(L""));
  ASSERT_TRUE(w.Open(100, 100));
  auto* gif = w.Find<CGifAnimUI>(L"gif_dealing");
  gif->SetBkImageType(false);
  EXPECT_FALSE(gif->IsPlaying());
  EXPECT_EQ(gif->GetFrameCount(), 0);
  gif->SetBkImageType(true);
  EXPECT_EQ(gif->GetFrameCount(), 3);
  // A file that is not a GIF, or none at all, leaves no frames and no timer.
  QFile bad(dir.filePath(QStringLiteral("bad.gif")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  for (const QString& p : {bad.fileName(), dir.filePath(QStringLiteral("missing.gif"))}) {
    gif->SetBkImage(p.toStdWString().c_str());
    EXPECT_EQ(gif->GetFrameCount(), 0);
    EXPECT_FALSE(gif->IsPlaying());
  }
  w.DestroyWindow();
}

}  // namespace
