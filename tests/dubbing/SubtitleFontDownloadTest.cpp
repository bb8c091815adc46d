// A subtitle font of the local service, through the client's own download task, the page's
// registration and the export: it downloads, loads, draws the preview and is burned into the
// exported picture.
#include <gtest/gtest.h>

#include <QImage>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "DubbingPageFixture.h"
#include "Task/DownloadFileTask.h"
#include "dubbing/AssSubtitleFile.h"
#include "dubbing/DubbingTestData.h"
#include "dubbing/SubtitleFontHeight.h"
#include "duilib/UICombo.h"
#include "imaging/GdiText.h"
#include "net/HttpGlobal.h"
#include "service/LocalServiceHost.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;
using dubbing_page::DubbingPageTest;

namespace {

// A fontconfig setup without the system's fonts: a renderer run under it has only the fonts
// it is handed.
std::string NoSystemFontsConfig(const testing_support::TempFolder& dir) {
  const std::string config = dir.Utf8("no-system-fonts.conf");
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" << dir.Utf8("fc")
                        << "</cachedir>\n</fontconfig>\n";
  return config;
}

// The pixels of a frame in the white of the subtitle (the video is a mid grey).
int WhitePixels(const std::string& picture) {
  const QImage image =
      QImage(QString::fromStdString(picture)).convertToFormat(QImage::Format_RGB32);
  int white = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (std::min({qRed(image.pixel(x, y)), qGreen(image.pixel(x, y)), qBlue(image.pixel(x, y))}) >
          0xB0)
        ++white;
  return white;
}

class SubtitleFontDownloadTest : public DubbingPageTest {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }
  void SetUp() override {
    DubbingPageTest::SetUp();
    ASSERT_TRUE(service.Start({}));
    host.downloadHost = service.BaseUrl();
  }

  // Chooses the downloadable font by its name, as the user picks its item.
  void ChooseFont(const std::wstring& name) {
    auto* combo = window.Find<CComboUI>(L"combo_font_name");
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->GetCount(); ++i) {
      if (combo->GetItemAt(i)->GetUserData() == name.c_str()) {
        combo->SelectItem(i, false, true);
        return;
      }
    }
    FAIL() << "no item " << WideToUtf8(name);
  }

  // The page's pending download run by the client's download task; its item's message goes
  // back to the page as the logic hands it on.
  void RunDownload() {
    ASSERT_EQ(host.downloads.size(), 1u);
    const FakeDubbingPageHost::Download asked = host.downloads.front();
    host.downloads.clear();
    std::shared_ptr<DownloadFileMsg> item;
    DownloadFileTask task([&](const std::shared_ptr<DownloadFileMsg>& msg) {
      if (!msg->isTaskFinish) item = msg;
    });
    task.configFile = dir.Wide("no-config.ini");
    task.AddDownload(4, asked.url, "", asked.callerTag, asked.secondTag, asked.localPath);
    TaskContext context;
    task.running = true;
    task.Run(&context);
    task.running = false;
    ASSERT_TRUE(item);
    page->OnDownloadFile(item);
  }

  // How many pixels of the frame at 0.2 s of the export are the white of the subtitle, with
  // the fonts the export's renderer may find limited to those the page hands it: no font of
  // the system is there.
  int ExportedTextPixels() {
    host.pending.clear();
    Click(L"btn_start_convert");
    if (host.pending.size() != 1u) return -1;
    const std::string output = host.pending.front().params["output"].asString();
    const std::string config = NoSystemFontsConfig(dir);
    const char* before = getenv("FONTCONFIG_FILE");
    const std::string saved = before ? before : "";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    Deliver();
    if (before) {
      setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
      unsetenv("FONTCONFIG_FILE");
    }
    const std::string grab = dir.Utf8("grab.png");
    std::filesystem::remove(grab);
    if (!testmedia::RunFfmpeg({"-y", "-ss", "0.2", "-i", output, "-frames:v", "1", grab}))
      return -1;
    return WhitePixels(grab);
  }

  // How many pixels of the preview's overlay at 0.2 s are the subtitle's strokes.
  int PreviewTextPixels() {
    VlcMediaPlayer* player = page->GetVideoPlayer();
    if (player == nullptr) return -1;
    window.pm.UpdateLayout();
    if (!duitest::RunUntil([&] { return player->GetWidth() > 0; }, 10000)) return -1;
    page->UpdatePlayTime(200, 3000);
    const QImage& overlay = player->ClipOverlay().Picture();
    int strokes = 0;
    for (int y = 0; y < overlay.height(); ++y)
      for (int x = 0; x < overlay.width(); ++x) strokes += qAlpha(overlay.pixel(x, y)) > 127;
    return strokes;
  }

  standin::LocalServiceHost service;
};

TEST_F(SubtitleFontDownloadTest, AServedFontDownloadsLoadsAndIsBurnedIntoTheExport) {
  LoadVideo(MakeVideo("v.mp4", "640x360", false));
  Axis()->AddSubtitleElement(L"字幕你好", "", 0, 3000);
  // The control: the export's renderer has no font of its own to draw the subtitle with.
  EXPECT_EQ(ExportedTextPixels(), 0) << "the export found a font without the download";

  ChooseFont(L"思源黑体");
  EXPECT_TRUE(host.busy);
  ASSERT_NO_FATAL_FAILURE(RunDownload());
  EXPECT_FALSE(host.busy);
  EXPECT_EQ(std::count(host.toasts.begin(), host.toasts.end(), L"下载字体失败!"), 0);
  const std::wstring path = dir.Wide("Font/font1.ttf");
  EXPECT_EQ(page->GetFontName(), L"思源黑体");
  EXPECT_EQ(page->InstalledFonts().count(path), 1u);
  // The name the file registers is what the preview draws with and the export asks for.
  EXPECT_EQ(page->SubtitleFaceName(), L"Noto Sans CJK SC");
  ASSERT_NE(page->GetVideoPlayer(), nullptr);
  // The preview draws the downloaded file itself, at its own weight.
  EXPECT_EQ(page->GetVideoPlayer()->ClipOverlay()._fontName, path);
  EXPECT_GT(ExportedTextPixels(), 200) << "the downloaded font drew no subtitle";

  // A font the service has nothing for fails as a failed download does, and the font that
  // loaded stays chosen.
  ChooseFont(L"Varlo竹石体");
  ASSERT_NO_FATAL_FAILURE(RunDownload());
  ASSERT_FALSE(host.toasts.empty());
  EXPECT_EQ(host.toasts.back(), L"下载字体失败!");
  EXPECT_EQ(page->GetFontName(), L"思源黑体");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Font/font9.TTF"));
}

// One family of the bold table: its regular and its bold face.
struct BoldCase {
  const char* name;
  const wchar_t* regular;
  const wchar_t* bold;
};

void PrintTo(const BoldCase& c, std::ostream* out) { *out << c.name; }

const BoldCase kBoldCases[] = {
    {"sans", L"思源黑体", L"思源黑体-粗"},
    {"serif", L"思源宋体", L"思源宋体-粗"},
};

// Each family is a test of its own, so that a slow machine meets the time limit per family.
class BoldFonts : public SubtitleFontDownloadTest,
                  public ::testing::WithParamInterface<BoldCase> {};

// The bold faces come out bold: one line in the regular and in the bold font of a family, told
// apart by the pixels of their strokes, in the preview and in a frame of the export (whose
// renderer has only the downloaded files to choose from). Each renderer's bold is judged
// against its own regular: they draw at sizes and with edges of their own.
TEST_P(BoldFonts, AreDrawnBoldInThePreviewAndTheExport) {
  const BoldCase& c = GetParam();
  LoadVideo(MakeVideo("v.mp4", "640x360", false));
  Axis()->AddSubtitleElement(L"字幕你好", "", 0, 3000);
  int preview[2] = {};
  int exported[2] = {};
  for (const bool bold : {false, true}) {
    const std::wstring name = bold ? c.bold : c.regular;
    ChooseFont(name);
    ASSERT_NO_FATAL_FAILURE(RunDownload());
    ASSERT_EQ(page->GetFontName(), name);
    preview[bold] = PreviewTextPixels();
    exported[bold] = ExportedTextPixels();
  }
  RecordProperty("preview_regular_bold",
                 std::to_string(preview[0]) + "/" + std::to_string(preview[1]));
  RecordProperty("export_regular_bold",
                 std::to_string(exported[0]) + "/" + std::to_string(exported[1]));
  EXPECT_GT(preview[0], 200) << "no subtitle in the preview";
  EXPECT_GT(exported[0], 200) << "no subtitle in the export";
  EXPECT_GT(preview[1], preview[0] * 6 / 5)
      << "the preview drew the bold font as regular: " << preview[0] << " / " << preview[1];
  EXPECT_GT(exported[1], exported[0] * 6 / 5)
      << "the export drew the bold font as regular: " << exported[0] << " / " << exported[1];
}

INSTANTIATE_TEST_SUITE_P(SubtitleFontDownload, BoldFonts, ::testing::ValuesIn(kBoldCases),
                         [](const testing::TestParamInfo<BoldCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// The burner draws the face whose file was chosen, light, regular and bold of one family, with
// only those three files to choose from, asked for by the family and bold flag the file gives.
TEST(SubtitleFontWeights, TheExportDrawsTheLightRegularAndBoldFaceOfAFamily) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const char* files[] = {"DejaVuSans-ExtraLight.ttf", "DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  testing_support::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "fonts");
  for (const char* file : files) {
    if (!std::filesystem::exists(dejavu + file)) GTEST_SKIP() << "no " << file;
    std::filesystem::copy_file(dejavu + file, dir.path() / "fonts" / file);
  }
  const std::string config = NoSystemFontsConfig(dir);
  SubtitleElementMap subtitles;
  subtitles["{A}"] = dubbing_test::Line(L"Weights", 0, 1000);
  std::vector<int> ink;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const FontFileFace face = ReadFontFileFace(Utf8ToWide((dir.path() / "fonts" / file).string()));
    AssSubtitleStyle style{face.legacyFamily, 60, 0xFFFFFFFF, 0, 1.0, face.bold};
    std::wstring ass;
    ASSERT_TRUE(WriteAssFile(BuildAssContent(480, 160, style, subtitles), dir.Wide(""), ass));
    const std::string grab = dir.Utf8(std::string(file) + ".png");
    testing_support::ScopedEnv fonts("FONTCONFIG_FILE", config);
    ASSERT_TRUE(testmedia::RunFfmpeg(
        {"-y", "-f", "lavfi", "-i", "color=c=0x606060:size=480x160:duration=1:rate=25", "-vf",
         "subtitles=filename='" + WideToUtf8(ass) + "':fontsdir='" + dir.Utf8("fonts") + "'",
         "-frames:v", "1", grab}));
    ink.push_back(WhitePixels(grab));
  }
  RecordProperty("light_regular_bold", std::to_string(ink[0]) + "/" + std::to_string(ink[1]) + "/" +
                                           std::to_string(ink[2]));
  EXPECT_GT(ink[0], 100) << "no subtitle drawn";
  EXPECT_GT(ink[1], ink[0] * 6 / 5) << "light drawn as regular";
  EXPECT_GT(ink[2], ink[1] * 6 / 5) << "bold drawn as regular";
}

// The export sizes a downloaded face by its own file, the face the preview draws, whether or
// not its family name means anything to the rest of the program (a light face's does not).
TEST(SubtitleFontWeights, AFontFileIsMeasuredByItsOwnHeight) {
  const std::string noto = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (!std::filesystem::exists(noto)) GTEST_SKIP() << "no " << noto;
  testing_support::TempFolder dir;
  std::filesystem::copy_file(noto, dir.path() / "face.otf");
  EXPECT_NEAR(SubtitleFontHeightPerEm(dir.Wide("face.otf")), 1.448, 0.002);
  EXPECT_NEAR(SubtitleFontHeightPerEm(L"Noto Sans CJK SC"), 1.448, 0.002);
}

}  // namespace
