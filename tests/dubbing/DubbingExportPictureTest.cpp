// The exported picture against what the page showed: the picture's shape at a chosen
// resolution, the burned subtitles' size against the preview's overlay, and long subtitles kept
// inside the picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "DubbingPageFixture.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UICombo.h"
#include "duilib/UIEvents.h"
#include "duilib/UISlider.h"
#include "mediafile/TestMedia.h"
#include "support/ProgramOutput.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;
using dubbing_page::DubbingPageTest;
using dubbing_page::ReadAll;

namespace {

// The bounds of the pixels that pass, empty when none does.
QRect Bounds(const QImage& image, const QRect& within, const std::function<bool(QRgb)>& pass) {
  int left = within.right() + 1, right = within.left() - 1;
  int top = within.bottom() + 1, bottom = within.top() - 1;
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x)
      if (pass(image.pixel(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

// The test picture's grey, its red square and the white subtitles, told apart from the black
// that fills a frame around a picture; a pixel of text is one at least half covered.
bool IsPicture(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 150; }
bool IsRed(QRgb p) { return qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90; }
bool IsText(QRgb p) { return std::min({qRed(p), qGreen(p), qBlue(p)}) > (0x60 + 255) / 2; }

// One export's picture: the frame, the picture inside it, the square and the subtitle's box.
struct ExportedFrame {
  QImage image;
  QRect picture, square, text;
  std::string sampleAspect;
};

// The subtitle's box as shares of the picture's width and height.
struct Share {
  double width = 0, height = 0;
};
Share ShareOf(const QRect& text, const QRect& picture) {
  return {double(text.width()) / picture.width(), double(text.height()) / picture.height()};
}

// One export of a picture table: a video of that size exported at an item of
// "combo_video_size" (0 the video's own size, 1 480P, 2 720P, 3 1080P).
struct PictureCase {
  const char* name;
  const char* source;
  int sizeIndex;
  int width = 0, height = 0;  // the frame the item gives
  int fontSize = 60;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

std::string PictureCaseName(const testing::TestParamInfo<PictureCase>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Each export is a test of its own, so that a slow machine meets the time limit per export.
class DubbingExportPictureTest : public DubbingPageTest,
                                 public ::testing::WithParamInterface<PictureCase> {
 protected:
  // A grey picture of that size with a red square in its upper half; ten frames are enough to
  // grab one, and each export of a large frame costs its frames' encoding.
  std::string MakeSquareVideo(const std::string& size) {
    const std::string path = dir.Utf8("方块 " + size + ".mp4");
    EXPECT_TRUE(testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i",
         "color=c=0x606060:duration=0.4:rate=25:size=" + size +
             ",drawbox=x=iw/2-ih/8:y=ih/8:w=ih/4:h=ih/4:color=red:t=fill",
         "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", path}));
    return path;
  }

  // The video loaded with one subtitle over its whole length, at this size.
  void LoadWithSubtitle(const std::string& video, int fontSize) {
    LoadVideo(video);
    ASSERT_NE(page->GetVideoRecord(), nullptr);
    Axis()->AddSubtitleElement(L"字幕 Size", "", 0, 400);
    auto* slider = window.Find<CSliderUI>(L"slider_font_size");
    ASSERT_NE(slider, nullptr);
    slider->SetValue(fontSize);
    window.pm.SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  }

  // The preview's overlay at 0.2 s: the subtitle's box in the picture the overlay paints over
  // the video.
  Share PreviewShare() {
    VlcMediaPlayer* player = page->GetVideoPlayer();
    if (player == nullptr) return {};
    // The editor laid out, as it is before anyone can play the video.
    window.pm.UpdateLayout();
    EXPECT_TRUE(duitest::RunUntil([&] { return player->GetWidth() > 0; }, 10000));
    page->UpdatePlayTime(200, 400);
    const QImage& overlay = player->ClipOverlay().Picture();
    const QRect text = Bounds(overlay, overlay.rect(), [](QRgb p) { return qAlpha(p) > 127; });
    EXPECT_FALSE(text.isEmpty()) << "no subtitle in the preview";
    return ShareOf(text, overlay.rect());
  }

  // Exported at the resolution of that item of "combo_video_size", a frame grab at 0.2 s; the
  // subtitle file the export burns is kept as `subtitles`.
  ExportedFrame Export(int sizeIndex) {
    ExportedFrame out;
    auto* combo = window.Find<CComboUI>(L"combo_video_size");
    if (combo == nullptr) return out;
    combo->SelectItem(sizeIndex, false, false);
    host.pending.clear();
    Click(L"btn_start_convert");
    if (host.pending.size() != 1u) return out;
    const Json::Value& params = host.pending.front().params;
    const std::string output = params["output"].asString();
    std::error_code error;
    std::filesystem::copy_file(dir.Utf8("Temp/") + params["subtitlefile"].asString(), subtitles,
                               std::filesystem::copy_options::overwrite_existing, error);
    Deliver();
    const std::string grab = dir.Utf8("grab.png");
    if (!testmedia::RunFfmpeg({"-y", "-ss", "0.2", "-i", output, "-frames:v", "1", grab}))
      return out;
    out.image = QImage(QString::fromStdString(grab)).convertToFormat(QImage::Format_RGB32);
    out.sampleAspect = testing_support::CaptureOutput(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                             "stream=sample_aspect_ratio", "-of", "csv=p=0", output});
    out.sampleAspect.erase(out.sampleAspect.find_last_not_of("\r\n") + 1);
    out.picture = Bounds(out.image, out.image.rect(), IsPicture);
    out.square = Bounds(out.image, out.picture, IsRed);
    out.text = Bounds(out.image, out.picture, IsText);
    return out;
  }

  // The subtitle's box as the export's renderer draws that subtitle file on a picture of the
  // video's own size: the shape its glyphs have unscaled.
  QRect TextAtOwnSize(const std::string& size) {
    const std::string grab = dir.Utf8("own.png");
    if (!testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                               "color=c=0x606060:duration=0.4:rate=25:size=" + size, "-vf",
                               "ass=" + subtitles, "-frames:v", "1", grab}))
      return {};
    const QImage image = QImage(QString::fromStdString(grab)).convertToFormat(QImage::Format_RGB32);
    return Bounds(image, image.rect(), IsText);
  }

  const std::string subtitles = dir.Utf8("exported.ass");
};

const PictureCase kResolutionCases[] = {
    {"640x480 at its own size", "640x480", 0, 640, 480},
    {"640x480 at 720P", "640x480", 2, 1280, 720},
    {"640x480 at 480P", "640x480", 1, 720, 480},
    {"1280x720 at its own size", "1280x720", 0, 1280, 720},
    {"1280x720 at 480P", "1280x720", 1, 720, 480},
    {"1280x720 at 1080P", "1280x720", 3, 1920, 1080},
};

class ChosenResolution : public DubbingExportPictureTest {};

// A chosen resolution gives a frame of that size with square pixels; the picture keeps its
// shape inside it, fitted and centred, and the subtitle's glyphs keep theirs: its box has the
// shape it has at the video's own size.
TEST_P(ChosenResolution, FitsThePictureWithoutStretchingIt) {
  const PictureCase& c = GetParam();
  LoadWithSubtitle(MakeSquareVideo(c.source), c.fontSize);
  const ExportedFrame f = Export(c.sizeIndex);
  ASSERT_FALSE(f.image.isNull());
  EXPECT_EQ(f.image.width(), c.width);
  EXPECT_EQ(f.image.height(), c.height);
  EXPECT_TRUE(f.sampleAspect == "1:1" || f.sampleAspect == "N/A") << f.sampleAspect;
  ASSERT_FALSE(f.picture.isEmpty());
  const int sourceWidth = std::stoi(c.source);
  const int sourceHeight =
      std::stoi(std::string(c.source).substr(std::string(c.source).find('x') + 1));
  const double aspect = double(sourceWidth) / sourceHeight;
  EXPECT_NEAR(double(f.picture.width()) / f.picture.height(), aspect, aspect * 0.015)
      << f.picture.width() << "x" << f.picture.height();
  // Fitted: it fills the frame one way, and stands in its middle the other.
  EXPECT_TRUE(f.picture.width() >= c.width - 1 || f.picture.height() >= c.height - 1);
  EXPECT_LE(std::abs(f.picture.left() - (c.width - 1 - f.picture.right())), 2);
  EXPECT_LE(std::abs(f.picture.top() - (c.height - 1 - f.picture.bottom())), 2);
  ASSERT_FALSE(f.square.isEmpty());
  EXPECT_NEAR(double(f.square.width()) / f.square.height(), 1.0, 0.05)
      << "the square is " << f.square.width() << "x" << f.square.height();
  ASSERT_FALSE(f.text.isEmpty());
  const QRect own = TextAtOwnSize(c.source);
  ASSERT_FALSE(own.isEmpty());
  const double ownShape = double(own.width()) / own.height();
  EXPECT_NEAR(double(f.text.width()) / f.text.height(), ownShape, ownShape * 0.05)
      << "the subtitle is " << f.text.width() << "x" << f.text.height() << ", at its own size "
      << own.width() << "x" << own.height();
}

INSTANTIATE_TEST_SUITE_P(DubbingExportPicture, ChosenResolution,
                         ::testing::ValuesIn(kResolutionCases), PictureCaseName);

// Videos near the preview's own size, so that a pixel of the preview is a small share.
const PictureCase kShareCases[] = {
    {.name = "640x480 at 40", .source = "640x480", .sizeIndex = 0, .fontSize = 40},
    {.name = "640x480 at 100", .source = "640x480", .sizeIndex = 0, .fontSize = 100},
    {.name = "960x540 at 40", .source = "960x540", .sizeIndex = 0, .fontSize = 40},
    {.name = "960x540 at 120", .source = "960x540", .sizeIndex = 0, .fontSize = 120},
    {.name = "640x480 at 60 at 720P", .source = "640x480", .sizeIndex = 2, .fontSize = 60},
};

class BurnedSubtitles : public DubbingExportPictureTest {};

// The subtitle takes the same share of the picture's width and height in the export as in
// the preview it was chosen by: at the default size and a large one, on both shapes of video,
// and at a chosen resolution.
TEST_P(BurnedSubtitles, TakeThePreviewsShareOfThePicture) {
  const PictureCase& c = GetParam();
  LoadWithSubtitle(MakeSquareVideo(c.source), c.fontSize);
  const Share preview = PreviewShare();
  const ExportedFrame f = Export(c.sizeIndex);
  ASSERT_FALSE(f.text.isEmpty()) << "no subtitle in the export";
  const Share burned = ShareOf(f.text, f.picture);
  EXPECT_NEAR(burned.width / preview.width, 1.0, 0.05)
      << "width: preview " << preview.width << ", export " << burned.width;
  EXPECT_NEAR(burned.height / preview.height, 1.0, 0.05)
      << "height: preview " << preview.height << ", export " << burned.height;
}

INSTANTIATE_TEST_SUITE_P(DubbingExportPicture, BurnedSubtitles, ::testing::ValuesIn(kShareCases),
                         PictureCaseName);

}  // namespace

namespace {

// Subtitles longer than the picture is wide, in Chinese, in English and one long enough to
// fill the picture several times: burnt into the export, every character stays inside it.
TEST_F(DubbingPageTest, LongSubtitlesStayInsideTheExportedPicture) {
  const std::string video = MakeVideo("long.mp4", "640x360", true);
  LoadVideo(video);
  std::wstring chinese;
  for (int i = 0; i < 4; ++i) chinese += L"这是一条很长的字幕，观众需要从头到尾完整地看到它。";
  const std::wstring english =
      L"This subtitle is much longer than the picture is wide, and every word of it should be "
      L"seen";
  std::wstring flood;
  for (int i = 0; i < 12; ++i) flood += chinese;
  struct Case {
    std::wstring text;
    int begin;
  };
  const Case cases[] = {{chinese, 0}, {english, 1000}, {flood, 2000}};
  for (const Case& c : cases) Axis()->AddSubtitleElement(c.text, "", c.begin, c.begin + 900);
  Click(L"btn_start_convert");
  ASSERT_EQ(host.pending.size(), 1u);
  const std::string output = host.pending.front().params["output"].asString();
  ASSERT_EQ(Deliver(), 1);
  ASSERT_TRUE(std::filesystem::exists(output)) << output;
  if (const char* keep = std::getenv("QV_DUBBING_LONG_SUBTITLES_VIDEO"))
    std::filesystem::copy_file(output, keep, std::filesystem::copy_options::overwrite_existing);

  constexpr int kWidth = 640, kHeight = 360;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.begin);
    const std::string at = std::to_string((c.begin + 450) / 1000.0);
    const std::string frameOut = dir.Utf8("long-out.gray"), frameIn = dir.Utf8("long-in.gray");
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-ss", at, "-i", output, "-frames:v", "1", "-f",
                                      "rawvideo", "-pix_fmt", "gray", frameOut}));
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-ss", at, "-i", video, "-frames:v", "1", "-f",
                                      "rawvideo", "-pix_fmt", "gray", frameIn}));
    const std::string a = ReadAll(frameOut), b = ReadAll(frameIn);
    ASSERT_EQ(a.size(), std::size_t{kWidth} * kHeight);
    ASSERT_EQ(b.size(), a.size());
    int text = 0, edges = 0, top = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const int d = std::abs(static_cast<unsigned char>(a[y * kWidth + x]) -
                               static_cast<unsigned char>(b[y * kWidth + x]));
        if (d <= 60) continue;
        ++text;
        if (x < 3 || x >= kWidth - 3) ++edges;
        if (y < 3) ++top;
      }
    EXPECT_GT(text, 1000);
    EXPECT_EQ(edges, 0) << "text cut by the picture's sides";
    EXPECT_EQ(top, 0) << "text cut by the picture's top";
  }
}

}  // namespace
