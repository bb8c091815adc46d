// The dubbing page at its edges: videos past its limits, the real page's export and recognition
// through the page base, the preview's picture and the number fields' sliders.
#include "dubbing/PageVideoDubbing.h"

#include <gtest/gtest.h>

#include <vlc/vlc.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "DubbingPageFixture.h"
#include "FakeDubbingPageHost.h"
#include "Task/FFMpegFuncTask.h"
#include "TimeAxisTestSupport.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIEdit.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "logic/BaseAsyncTask.h"
#include "media/MediaInfoWork.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "support/TempFolder.h"
#include "ui/PageTaskHandOver.h"
#include "ui/TaskListFly.h"
#include "ui/VlcMediaPlayer.h"

using namespace DuiLib;

using namespace dubbing_page;

namespace {

TEST_F(DubbingPageTest, VideoLimitsOfSizeAndLength) {
  dir.Write("big.mp4", "");
  dir.Write("bigger.mp4", "");
  std::filesystem::resize_file(dir.path() / "big.mp4", 2147483648ull);
  std::filesystem::resize_file(dir.path() / "bigger.mp4", 2147483649ull);
  host.files = {dir.Wide("bigger.mp4"), dir.Wide("big.mp4")};
  Click(L"btn_select_file");
  EXPECT_EQ(host.tips.back(), L"只支持大小不超过2G的视频");
  EXPECT_TRUE(host.pending.empty());
  Click(L"btn_select_file");
  ASSERT_EQ(host.pending.size(), 1u);
  host.pending.clear();

  // A length over 30 minutes is refused; exactly 30 minutes loads.
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  for (int64_t duration : {1800001, 1800000}) {
    auto info = std::make_shared<FFMpegFuncMsg>();
    info->funcType = FFMPEG_FUNC_GET_MEDIA_INFO;
    info->isResult = info->isSuccess = true;
    info->paramText = R"({"flag":2})";
    info->result["file"] = video;
    info->result["duration"] = Json::Int64(duration);
    info->result["width"] = 320;
    info->result["height"] = 240;
    page->OnTaskResult(info);
  }
  EXPECT_EQ(host.tips.back().find(L"只支持时长不超过"), 0u);
  ASSERT_NE(page->GetVideoRecord(), nullptr);
  EXPECT_EQ(page->GetVideoRecord()->duration, 1800000);
  EXPECT_EQ(Axis()->GetDuration(), 1800000);
  // Dropped files: only a video counts, its extension in any case.
  host.pending.clear();
  dir.Write("clip.AVI", "x");
  page->AddFiles({dir.Wide("notes.txt"), dir.Wide("clip.AVI")});
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().params["input"].asString(), dir.Utf8("clip.AVI"));
}

}  // namespace

namespace {

// The page as the program makes it: its own skin and page base, the output folder from the
// settings. Its jobs are taken where the page base hands them to the logic manager.
class RealDubbingPageTest : public DubbingPageTest {
 protected:
  void SetUp() override {
    SetOutputPath(dir.Wide("common out"));
    SetPageDirectTaskStarter([this](int funcType, const std::string& paramText,
                                    const std::string& tag1, const std::string& tag2) -> int64_t {
      EXPECT_EQ(tag1, "4");
      Json::Value params, extra;
      ParseJson(paramText, params);
      ParseJson(tag2, extra);
      const std::string id = host.StartPageTask(funcType, params, false, extra);
      return id.empty() ? -1 : std::stoll(id);
    });
    DubbingPageTest::SetUp();
  }
  void TearDown() override {
    DubbingPageTest::TearDown();
    SetPageDirectTaskStarter({});
    SetTaskListFlyObserver({});
  }
  CPageVideoDubbing* MakePage() override { return new CPageVideoDubbing(&host); }
};

TEST_F(RealDubbingPageTest, ExportsIntoTheCommonOutputFolderAfterThePlugInCheck) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  page->AddFiles({Utf8ToWide(video)});
  ASSERT_EQ(Deliver(), 1);
  ASSERT_NE(page->GetVideoRecord(), nullptr);

  // A started export's picture flies from the button to the go-to-task-list button.
  std::vector<std::wstring> flights;
  SetTaskListFlyObserver([&](const std::wstring& image, CControlUI* from, TaskListFlyTarget to) {
    EXPECT_EQ(from, window.Find<CControlUI>(L"btn_start_convert"));
    EXPECT_EQ(to, TaskListFlyTarget::kGoToTaskListButton);
    flights.push_back(image);
  });

  // The export is where this page offers the media plug-in; missing, it stops quietly.
  host.plugInMissing = true;
  Click(L"btn_start_convert");
  EXPECT_EQ(host.plugInChecks, 1);
  EXPECT_TRUE(host.pending.empty());
  EXPECT_TRUE(host.boxes.empty()) << WideToUtf8(host.boxes.back());

  host.plugInMissing = false;
  Click(L"btn_start_convert");
  EXPECT_EQ(host.plugInChecks, 2);
  EXPECT_TRUE(host.boxes.empty()) << WideToUtf8(host.boxes.back());
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().funcType, FFMPEG_FUNC_VIDEO_DUBBING);
  const std::string output = host.pending.front().params["output"].asString();
  EXPECT_EQ(output.rfind(dir.Utf8("common out/视频配音/v(mp4)_"), 0), 0u) << output;
  EXPECT_EQ(host.toasts.back(), L"任务已成功添加到任务列表处理!");
  EXPECT_EQ(flights, std::vector<std::wstring>{L"Public/icon_video.png"});
  ASSERT_EQ(Deliver(), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(output)) << output;
  EXPECT_GT(std::filesystem::file_size(output), 1000u);
  // The folder is shown on the page, as on the other tool pages.
  auto* edit = window.Find<CEditUI>(L"edit_output_path");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(std::wstring(edit->GetText()), GetOutputPath());
}

}  // namespace

namespace {

// The preview of videos of two shapes: a red picture with a yellow bottom band and a blue left
// band, so that a stretched, squeezed or cut picture shows in the pixels.
TEST_F(DubbingPageTest, PreviewShowsTheWholePictureAtItsOwnShapeAboveThePlayBar) {
  struct Case {
    const char* size;
    double aspect;
    int height;
  };
  for (const Case& c : {Case{"640x360", 16.0 / 9.0, 360}, Case{"480x360", 4.0 / 3.0, 360},
                        Case{"1920x1080", 16.0 / 9.0, 1080}}) {
    SCOPED_TRACE(c.size);
    const std::string path = dir.Utf8(std::string("shape ") + c.size + ".mp4");
    ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                      std::string("color=c=red:duration=2:rate=25:size=") + c.size +
                                          ",drawbox=x=0:y=ih*9/10:w=iw:h=ih/10:color=yellow:t=fill"
                                          ",drawbox=x=0:y=0:w=iw/10:h=ih*9/10:color=blue:t=fill",
                                      "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
                                      "ultrafast", path}));
    host.answers.push_back(0);
    LoadVideo(path);
    VlcMediaPlayer* player = page->GetVideoPlayer();
    ASSERT_NE(player, nullptr);
    const uint64_t painted = player->GetFramesPainted();
    // Paused on its first picture before libvlc showed one, the preview stays dark until it
    // plays; then it is played.
    if (!duitest::RunUntil([&] { return player->GetFramesPainted() > painted; }, 5000)) {
      ASSERT_NE(player->_player, nullptr);
      libvlc_media_player_play(player->_player);
    }
    ASSERT_TRUE(duitest::RunUntil([&] { return player->GetFramesPainted() > painted; }, 30000));
    // The picture: every pixel of the player's area that is not its dark background.
    const RECT area = player->GetPos();
    const auto isPicture = [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 150; };
    const auto isYellow = [](QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90; };
    const auto isBlue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90; };
    QImage shot;
    int left = 0, right = 0, top = 0, bottom = 0;
    // Shown once a picture of this video stands in the area (the first ones may be black).
    duitest::RunUntil(
        [&] {
          shot = window.GetHWND()->grab().toImage();
          left = area.right, right = area.left - 1, top = area.bottom, bottom = area.top - 1;
          for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
              if (isPicture(shot.pixel(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
              }
          return left < right && top < bottom && isBlue(shot.pixel(left + 2, (top + bottom) / 2));
        },
        10000);
    if (const QByteArray out = qgetenv("QV_DUBBING_PREVIEW_SHOT"); !out.isEmpty())
      shot.save(QString::fromUtf8(out) + c.size + ".png");
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_NEAR(width / height, c.aspect, c.aspect * 0.02) << width << "x" << height;
    // Fitted into the area and centred there, never larger than the video itself.
    const double scale = std::min({1.0, (area.right - area.left) / (c.height * c.aspect),
                                   (area.bottom - area.top) / double(c.height)});
    EXPECT_NEAR(height, c.height * scale, 2);
    EXPECT_LE(std::abs((left - area.left) - (area.right - 1 - right)), 1);
    EXPECT_LE(std::abs((top - area.top) - (area.bottom - 1 - bottom)), 1);
    // The bottom band and the left band are whole, and the play bar lies below the picture.
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    EXPECT_TRUE(isYellow(shot.pixel(midX, bottom - 1))) << std::hex << shot.pixel(midX, bottom - 1);
    EXPECT_TRUE(isYellow(shot.pixel(midX, bottom - static_cast<int>(height / 20))));
    EXPECT_FALSE(isYellow(shot.pixel(midX, bottom - static_cast<int>(height * 0.12))));
    EXPECT_TRUE(isBlue(shot.pixel(left + static_cast<int>(width / 20), midY)));
    EXPECT_FALSE(isBlue(shot.pixel(left + static_cast<int>(width * 0.12), midY)));
    auto* play = window.Find<CControlUI>(L"opt_play_video");
    ASSERT_NE(play, nullptr);
    EXPECT_LT(bottom, play->GetPos().top);
  }
}

}  // namespace

namespace {

// Recognition needs the media plug-in for the sound: missing, both buttons offer it (the check
// shows its own install and messages) and start nothing; installed, they start their tasks.
TEST_F(DubbingPageTest, RecognitionChecksTheMediaPlugInFirst) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const std::string speech = MakeTone("speech.wav", 1.0);
  Axis()->AddAudioElement(Utf8ToWide(speech), "", L"speech.wav", 0, 1000, 0, 1, "");
  const int checksBefore = host.plugInChecks;
  host.plugInMissing = true;
  for (const wchar_t* button : {L"btn_reg_audio_subtitle", L"btn_reg_video_subtitle"}) {
    SCOPED_TRACE(WideToUtf8(button));
    host.toasts.clear();
    host.busyTexts.clear();
    Click(button);
    EXPECT_TRUE(host.pending.empty());
    EXPECT_FALSE(host.busy);
    EXPECT_TRUE(host.busyTexts.empty());
    EXPECT_TRUE(host.toasts.empty()) << WideToUtf8(host.toasts.back());
  }
  EXPECT_EQ(host.plugInChecks, checksBefore + 2);

  host.plugInMissing = false;
  Click(L"btn_reg_audio_subtitle");
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().funcType, FFMPEG_FUNC_AUDIO_TO_TEXT);
  EXPECT_EQ(host.busyTexts.back(), L"正在识别配音字幕(1/1)");
}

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

namespace {

// A refused recognition says why: the outcome, then the recogniser's reason.
TEST_F(DubbingPageTest, RefusedRecognitionShowsTheRecognisersReason) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  LoadVideo(video);
  const std::string kReason = "UNSUPPORTED_LANGUAGE: 只能识别英语";
  refusals[video] = kReason;
  Click(L"btn_reg_video_subtitle");
  ASSERT_EQ(Deliver(), 1);
  EXPECT_EQ(host.toasts.back(), L"原声字幕识别失败：" + Utf8ToWide(kReason));

  const std::string heard = MakeTone("heard.wav", 1.0), refused = MakeTone("refused.wav", 1.0);
  recognised[heard] = R"([{"text":"一","begin_time":0,"end_time":500}])";
  refusals[refused] = kReason;
  Axis()->AddAudioElement(Utf8ToWide(heard), "", L"heard.wav", 0, 1000, 0, 1, "");
  Axis()->AddAudioElement(Utf8ToWide(refused), "", L"refused.wav", 1000, 2000, 0, 1, "");
  Click(L"btn_reg_audio_subtitle");
  ASSERT_EQ(Deliver(), 2);
  EXPECT_EQ(host.toasts.back(), L"配音字幕识别成功1个,失败1个：" + Utf8ToWide(kReason));
}

}  // namespace

namespace {

// Every number field of the page drives what it stands for: a number typed moves its slider
// (and the selected clip's volume), and a field emptied and left keeps that number and the value
// the preview and export use, never the least one.
TEST_F(DubbingPageTest, NumberFieldsMoveTheirSlidersAndKeepTheirNumberWhenLeftEmpty) {
  LoadVideo(MakeVideo("v.mp4", "320x240", false));
  // A clip selected, for its volume field.
  const std::string clip =
      Axis()->AddAudioElement(L"/tmp/a.mp3", "", L"配音片段", 500, 1500, 0, 1, "");
  window.pm.UpdateLayout();
  std::string unused1, unused2;
  page->OnElementSelectChanged(kAudioElement, clip, true, unused1, unused2, 0);
  struct Field {
    const wchar_t* edit;
    const wchar_t* slider;  // null: no slider
  } fields[] = {
      {L"edit_video_vol", L"slider_video_vol"},
      {L"edit_sel_audio_vol", L"slider_sel_audio_vol"},
      {L"edit_bgm_vol", L"slider_bgm_vol"},
      {L"edit_bgm_delay", nullptr},
      {L"edit_font_size", L"slider_font_size"},
      {L"edit_font_transpent", L"slider_font_transparent"},
  };
  auto* tabs = window.Find<CTabLayoutUI>(L"tab_material");
  ASSERT_NE(tabs, nullptr);
  for (const Field& f : fields) {
    SCOPED_TRACE(WideToUtf8(f.edit));
    auto* edit = window.Find<CEditUI>(f.edit);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->IsNumberOnly());
    for (int i = 0; i < tabs->GetCount() && !edit->IsVisible(); ++i) tabs->SelectItem(i);
    window.pm.UpdateLayout();
    ASSERT_TRUE(edit->IsVisible());
    duitest::ClickControl(window.GetHWND(), edit);
    ASSERT_EQ(window.pm.GetFocus(), edit);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    duitest::KeyClick(window.GetHWND(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window.GetHWND()->windowHandle(), '3');
    QTest::keyClick(window.GetHWND()->windowHandle(), '7');
    if (f.slider) {
      EXPECT_EQ(window.Find<CSliderUI>(f.slider)->GetValue(), 37);
    }
    duitest::KeyClick(window.GetHWND(), Qt::Key_A, Qt::ControlModifier);
    duitest::KeyClick(window.GetHWND(), Qt::Key_Delete);
    duitest::KeyClick(window.GetHWND(), Qt::Key_Tab);
    EXPECT_EQ(std::wstring(edit->GetText()), L"37");
    if (f.slider) {
      EXPECT_EQ(window.Find<CSliderUI>(f.slider)->GetValue(), 37);
    }
  }
  ASSERT_NE(Axis()->GetAudioElement(clip), nullptr);
  EXPECT_EQ(Axis()->GetAudioElement(clip)->_volume, 37) << "the clip's volume";
}

}  // namespace
