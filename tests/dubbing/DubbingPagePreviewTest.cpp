// The dubbing page's preview: the whole picture at its own shape, and the preview and its time axis
// in step (the play head at the video's end, the subtitle overlay after the subtitles under it
// change).
#include <gtest/gtest.h>

#include <vlc/vlc.h>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "DubbingPageFixture.h"
#include "TimeAxisTestSupport.h"
#include "dubbing/PreviewPlanner.h"
#include "duilib/UIEvents.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "platform/Unicode.h"
#include "support/ScriptedPreviewPlayer.h"
#include "ui/VlcMediaPlayer.h"

using namespace dubbing_page;

namespace {

// Played to its end, the video goes back to its start, paused, and the play head with it: a clip
// added next lands where the time label says, not in the video's last pixels. Left alone, it
// stays there: the end plays nothing by itself.
TEST_F(DubbingPageTest, ThePlayHeadGoesBackToTheStartWhenTheVideoEnds) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  auto* timeLabel = window.Find<CControlUI>(L"lbl_play_time");
  auto* progress = window.Find<CSliderUI>(L"slider_progress");
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(timeLabel && progress && play);
  // The preview opens playing and pauses itself on its first picture; its play button then
  // offers to play.
  ASSERT_TRUE(duitest::RunUntil(
      [&] { return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused(); }, 30000))
      << "the opened preview did not pause on its start: " << PreviewState();

  Axis()->AddSubtitleElement(L"开头", "", 0, 1500);
  // The user clicks the ruler near the end and plays.
  Axis()->SetPlayPos(2000, true);
  const auto clicked = std::chrono::steady_clock::now();
  play->Selected(true, true);
  // The play head follows the playing video on from the place, then the video ends and goes
  // back to its start. (A busy machine may keep the window's thread from the loop through most
  // of the last second: the play head is seen to move on, not to pass a given time.)
  int furthest = 0;
  const bool ended = duitest::RunUntil(
      [&] {
        furthest = std::max(furthest, Axis()->GetPlayPos());
        return furthest > 2000 && std::wstring(timeLabel->GetText()) == L"00:00" &&
               !play->IsSelected() && !player->LibvlcPlaying();
      },
      60000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - clicked)
                        .count();
  ASSERT_GT(furthest, 2000) << "the play head did not follow the playing video (" << took
                            << " ms after the click): " << PreviewState();
  ASSERT_TRUE(ended) << "the video did not end at its start (the play head got to " << furthest
                     << "): " << PreviewState();
  const auto atTheStart = [&] {
    EXPECT_FALSE(player->IsPlaying()) << PreviewState();
    EXPECT_FALSE(play->IsSelected()) << PreviewState();
    EXPECT_EQ(player->GetTime(), 0) << PreviewState();
    EXPECT_EQ(progress->GetValue(), 0) << PreviewState();
    EXPECT_EQ(Axis()->GetPlayPos(), 0) << "the play head stayed at the end: " << PreviewState();
    EXPECT_EQ(Axis()->GetPlayHeadHandle()->GetFixedXY().cx, 0) << PreviewState();
  };
  atTheStart();
  // The player made ready for the next play pauses (it plays a moment, unheard, first), and
  // whatever libvlc still reports of the ended play changes nothing: a second of the window's
  // loop later the preview stands where it stood, libvlc paused.
  ASSERT_TRUE(duitest::RunUntil([&] { return player->LibvlcPaused(); }, 30000))
      << "the player made ready after the end did not pause: " << PreviewState();
  duitest::RunUntil([] { return false; }, 1000);
  atTheStart();
  EXPECT_TRUE(player->LibvlcPaused()) << "the video plays again by itself: " << PreviewState();
  ASSERT_EQ(player->ClipOverlay().Elements().size(), 1u) << "the subtitle at the start";
  EXPECT_EQ(player->ClipOverlay().Elements().front()->text, L"开头");

  // A speech clip from the pop-up starts where the label says.
  const std::string speech = MakeTone("speech.wav", 1.0);
  host.popUp = [&](std::string& json) {
    json = R"({"formattext":"你好","duration":1000,"channels":1,"audiopath":")" + speech + "\"}";
  };
  Click(L"btn_add_text");
  AudioElementMap clips;
  Axis()->GetAudioElements(clips);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips.begin()->second->_begin, 0);
  EXPECT_EQ(clips.begin()->second->_end, 1000);
}

// A place chosen on the time axis while the preview still opens is where the video stands: the
// player, the play head and the time label agree on it, whatever the player reports meanwhile.
TEST_F(DubbingPageTest, APlaceChosenWhileThePreviewOpensIsWhereTheVideoStands) {
  using Player = testing_support::ScriptedPreviewPlayer;
  auto owned = std::make_unique<Player>();
  Player* player = owned.get();
  page->SetPreviewPlayer(std::move(owned));
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const std::vector<std::string> calls = player->Take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "cue") << "the preview opens standing on its start";
  EXPECT_FALSE(player->playing);
  Axis()->SetPlayPos(2000, true);
  for (const int event : {Player::kTime, Player::kPaused, Player::kTime})
    CPageBody::PlayerEventProc(event, page);
  EXPECT_FALSE(player->playing);
  EXPECT_EQ(player->time, 2000);
  EXPECT_EQ(Axis()->GetPlayPos(), 2000);
  EXPECT_EQ(std::wstring(window.Find<CControlUI>(L"lbl_play_time")->GetText()), L"00:02");
}

// What the overlay shows is what the subtitles say at the play head, at once after the user
// changes them, not at the next seek or play.
TEST_F(DubbingPageTest, TheOverlayFollowsEditsDeletionsAndClearingAtOnce) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  // The overlay's captions, which the player paints over the picture.
  const auto shown = [&] {
    std::wstring texts;
    for (const auto& element : player->ClipOverlay().Elements()) texts += element->text + L"|";
    return texts;
  };
  Axis()->AddSubtitleElement(L"第一句", "", 0, 1500);
  Axis()->AddSubtitleElement(L"第二句", "", 1000, 2500);
  Axis()->AddSubtitleElement(L"第三句", "", 2600, 2900);
  Axis()->SetPlayPos(1200, true);
  EXPECT_EQ(shown(), L"第一句\n第二句|");

  auto* list = window.Find<CContainerUI>(L"list_subtitle");
  ASSERT_EQ(list->GetCount(), 3);
  const auto row = [&](int i, const wchar_t* name) {
    return window.pm.FindSubControlByName(list->GetItemAt(i), name);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    const wchar_t* after;
  } steps[] = {
      {"typed in the list",
       [&] {
         row(1, L"edit_subtitle")->SetText(L"第二句改");
         window.pm.SendNotify(row(1, L"edit_subtitle"), L"textchanged");
       },
       L"第一句\n第二句改|"},
      {"a line elsewhere typed",
       [&] {
         row(2, L"edit_subtitle")->SetText(L"第三句改");
         window.pm.SendNotify(row(2, L"edit_subtitle"), L"textchanged");
       },
       L"第一句\n第二句改|"},
      {"deleted from its row", [&] { window.pm.SendNotify(row(0, L"btn_delete"), L"click"); },
       L"第二句改|"},
      {"cleared",
       [&] {
         host.answers = {0};
         Click(L"btn_clear_subtitle");
       },
       L""},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(shown(), step.after) << step.what;
  }
  EXPECT_EQ(list->GetCount(), 0);
}

// Every way the user changes a clip's subtitles reaches the overlay at once: the removed line
// leaves the picture, a new one shows, without waiting for the next seek.
TEST_F(DubbingPageTest, EveryChangeToTheSubtitlesReachesTheOverlay) {
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  const VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  axistest::ScriptedPrompts prompts;
  page->SetTimeAxisPrompts(&prompts);
  const std::string speech = MakeTone("speech.wav", 1.5);
  const auto shown = [&] {
    std::wstring texts;
    for (const auto& element : player->ClipOverlay().Elements()) texts += element->text + L"|";
    return texts;
  };
  const std::string clipJson =
      R"({"formattext":"旧话","duration":1500,"channels":1,"audiopath":")" + speech + "\"}";
  // The spoken clip at 0 s with its recognised line, or without any; the play head at 0.5 s.
  const auto clipWithLine = [&](bool line) {
    const std::string id =
        Axis()->AddAudioElement(Utf8ToWide(speech), clipJson, L"旧话", 0, 1500, 1, 1, "");
    if (line) Axis()->AddSubtitleElement(L"旧句", id, 0, 1500);
    window.pm.UpdateLayout();
    Axis()->SetPlayPos(500, true);
    return id;
  };
  const auto menu = [&](int kind, const std::string& id, int item) {
    COptionUI* ctrl = Axis()->FindElementControl(kind, id);
    ASSERT_NE(ctrl, nullptr);
    window.pm.SendNotify(ctrl, L"clickmenuitem", item);
  };
  const auto firstSubtitle = [&] {
    SubtitleElementMap subtitles;
    Axis()->GetSubtitleElements(subtitles);
    return subtitles.empty() ? std::string() : subtitles.begin()->first;
  };
  const struct {
    const char* what;
    bool line;  // the clip has its line before the change
    std::function<void(const std::string& clip)> change;
    const wchar_t* after;
  } paths[] = {
      {"the clip edited to other words (编辑, 开始使用)", true,
       [&](const std::string& clip) {
         host.popUp = [&](std::string& json) {
           json = R"({"formattext":"新话","duration":1500,"channels":1,"audiopath":")" + speech +
                  "\"}";
         };
         menu(kAudioElement, clip, 0);
       },
       L""},
      {"the clip deleted (删除音频)", true,
       [&](const std::string& clip) { menu(kAudioElement, clip, 1); }, L""},
      {"the clips cleared (清空音频)", true,
       [&](const std::string& clip) { menu(kAudioElement, clip, 2); }, L""},
      {"the line deleted (删除字幕)", true,
       [&](const std::string&) { menu(kSubtitleElement, firstSubtitle(), 0); }, L""},
      {"the clip's speech recognised", false,
       [&](const std::string&) {
         recognised[speech] = R"([{"text":"认出的句子","begin_time":0,"end_time":1200}])";
         Click(L"btn_reg_audio_subtitle");
         ASSERT_EQ(Deliver(), 1);
       },
       L"认出的句子|"},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.what);
    const std::string clip = clipWithLine(path.line);
    ASSERT_EQ(shown(), path.line ? L"旧句|" : L"");
    path.change(clip);
    EXPECT_EQ(shown(), path.after);
    // The next case starts on an empty axis.
    Axis()->ClearSubtitleElements();
    Axis()->ClearAudioElements();
    recognised.clear();
  }
}

}  // namespace

namespace {

// The video's own sound plays at 原声音量 as the export will give it, whenever the player opens or
// plays: after loading, when it plays, back at the start after its end, after an end inside a
// muted range, and when it plays on; the player's own volume slider shows the same setting.
TEST_F(DubbingPageTest, TheVideosSoundPlaysAtTheChosenVolumeWheneverThePlayerOpens) {
  auto* chosen = window.Find<CSliderUI>(L"slider_video_vol");
  auto* shown = window.Find<CSliderUI>(L"slider_vol");
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  ASSERT_TRUE(chosen && shown && play);
  chosen->SetValue(50);
  window.pm.SendNotify(chosen, DUI_MSGTYPE_VALUECHANGED);
  LoadVideo(MakeVideo("v.mp4", "320x240", true));
  VlcMediaPlayer* player = page->GetVideoPlayer();
  ASSERT_NE(player, nullptr);
  const auto expectChosenLevel = [&](const char* when) {
    SCOPED_TRACE(when);
    // The level the planner gives 50, which PreviewLevelTest measures against the export.
    EXPECT_EQ(player->AppliedVolume(), preview::VideoPlayerVolume(50));
    EXPECT_EQ(shown->GetValue(), 50);
    EXPECT_EQ(chosen->GetValue(), 50);
  };
  const auto paused = [&] {
    return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused();
  };
  // Played to its end, it stands paused at its start; libvlc has ended.
  const auto backAtTheStart = [&] {
    return Axis()->GetPlayPos() == 0 && !play->IsSelected() && !player->IsPlaying() &&
           !player->LibvlcPlaying();
  };
  // The preview opens playing and pauses itself on its first picture.
  ASSERT_TRUE(duitest::RunUntil(paused, 30000));
  expectChosenLevel("after loading");

  // Played to its end, it goes back to its start.
  Axis()->SetPlayPos(2200, true);
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 2300; }, 30000))
      << PreviewState();
  expectChosenLevel("playing");
  ASSERT_TRUE(duitest::RunUntil(backAtTheStart, 30000)) << PreviewState();
  expectChosenLevel("back at the start after the end");

  // A muted range up to the end: silent inside it, the chosen level back at the start, and when
  // it plays on.
  Axis()->AddMufflingElement(L"消声片段", 2000, 3000);
  Axis()->SetPlayPos(2200, true);
  EXPECT_EQ(player->AppliedVolume(), 0) << "inside the muted range";
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 2300; }, 30000))
      << "the play after the end: " << PreviewState();
  EXPECT_EQ(player->AppliedVolume(), 0) << "playing inside the muted range";
  ASSERT_TRUE(duitest::RunUntil(backAtTheStart, 30000)) << PreviewState();
  expectChosenLevel("back at the start after a muted end");
  play->Selected(true, true);
  ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 300; }, 30000))
      << PreviewState();
  expectChosenLevel("playing on");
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
    auto* play = window.Find<COptionUI>(L"opt_play_video");
    ASSERT_TRUE(player && play);
    const RECT area = player->GetPos();
    const auto isPicture = [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 150; };
    const auto isYellow = [](QRgb p) { return qRed(p) > 180 && qGreen(p) > 180 && qBlue(p) < 90; };
    const auto isBlue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90; };
    // The picture: every pixel of the player's area that is not its dark background.
    const auto expectWholePicture = [&](const std::string& when) {
      SCOPED_TRACE(when);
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
        shot.save(QString::fromUtf8(out) + c.size + " " + QString::fromStdString(when) + ".png");
      ASSERT_LT(left, right) << PreviewState();
      ASSERT_LT(top, bottom) << PreviewState();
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
      EXPECT_TRUE(isYellow(shot.pixel(midX, bottom - 1)))
          << std::hex << shot.pixel(midX, bottom - 1);
      EXPECT_TRUE(isYellow(shot.pixel(midX, bottom - static_cast<int>(height / 20))));
      EXPECT_FALSE(isYellow(shot.pixel(midX, bottom - static_cast<int>(height * 0.12))));
      EXPECT_TRUE(isBlue(shot.pixel(left + static_cast<int>(width / 20), midY)));
      EXPECT_FALSE(isBlue(shot.pixel(left + static_cast<int>(width * 0.12), midY)));
      EXPECT_LT(bottom, play->GetPos().top);
    };
    // Opened, the preview stands on the frame at its start, decoded apart from libvlc.
    expectWholePicture("opened");
    // Played, libvlc's own pictures show, at the same shape.
    const uint64_t painted = player->GetFramesPainted();
    play->Selected(true, true);
    ASSERT_TRUE(duitest::RunUntil([&] { return player->GetFramesPainted() > painted; }, 30000))
        << "no picture of libvlc's painted after 播放: " << PreviewState();
    expectWholePicture("playing");
    play->Selected(false, true);
  }
}

}  // namespace

namespace {

// A place chosen while paused, by the bar, the ruler or the keys, with clips and music on the
// axis and with the pause still on its way to libvlc or landed: the time label and the play head
// show it at once, and the next play starts there, not where the pause left the video.
TEST_F(DubbingPageTest, APlaceChosenWhilePausedIsWhereTheNextPlayStarts) {
  LoadVideo(MakeVideo("long.mp4", "320x240", true, 8));
  host.bgmId = MakeTone("music.wav", 8);
  host.bgmPath = Utf8ToWide(host.bgmId);
  Click(L"btn_sel_bgm");
  const std::string speech = MakeTone("speech.wav", 1.5);
  Axis()->AddAudioElement(
      Utf8ToWide(speech),
      R"({"formattext":"话","duration":1500,"channels":1,"audiopath":")" + speech + "\"}", L"话", 0,
      1500, 1, 1, "");
  window.pm.UpdateLayout();
  VlcMediaPlayer* player = page->GetVideoPlayer();
  auto* play = window.Find<COptionUI>(L"opt_play_video");
  auto* progress = window.Find<CSliderUI>(L"slider_progress");
  auto* label = window.Find<CControlUI>(L"lbl_play_time");
  ASSERT_TRUE(player && play && progress && label);
  const auto paused = [&] {
    return player->HasMedia() && !play->IsSelected() && player->LibvlcPaused();
  };
  ASSERT_TRUE(duitest::RunUntil(paused, 60000));
  const int duration = Axis()->GetDuration();
  ASSERT_GT(duration, 7000);

  const struct {
    const char* how;
    std::function<void()> choose;  // puts the place at 5.2 s, the video's length being 8 s
  } ways[] = {
      {"the bar",
       [&] {
         progress->SetValue(5200 * 100 / duration);
         window.pm.SendNotify(progress, DUI_MSGTYPE_VALUECHANGED);
       }},
      {"the ruler", [&] { Axis()->SetPlayPos(5200, true); }},
      {"the keys",
       [&] {
         progress->SetFocus();
         progress->SetValue(5200 * 100 / duration - 10);
         duitest::KeyClick(window.GetHWND(), Qt::Key_PageUp);
       }},
  };
  for (const auto& way : ways) {
    for (const bool pauseOnItsWay : {false, true}) {
      SCOPED_TRACE(std::string(way.how) + (pauseOnItsWay ? ", the pause on its way" : ""));
      Axis()->SetPlayPos(0, true);
      play->Selected(true, true);
      ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= 1000; }, 60000));
      play->Selected(false, true);
      if (!pauseOnItsWay) {
        ASSERT_TRUE(duitest::RunUntil(paused, 30000));
      }
      way.choose();
      const int place = Axis()->GetPlayPos();
      EXPECT_NEAR(place, 5200, 100);
      EXPECT_EQ(std::wstring(label->GetText()), L"00:05");
      EXPECT_EQ(player->GetTime(), place);
      ASSERT_TRUE(duitest::RunUntil(paused, 30000));
      EXPECT_EQ(player->GetTime(), place) << "the landing pause moved the place";
      EXPECT_EQ(std::wstring(label->GetText()), L"00:05");
      play->Selected(true, true);
      // Played from the place: from where the pause left it (about 1 s) it would not get there.
      ASSERT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= place + 500; }, 60000))
          << "the play did not start at the place";
      const int64_t played = player->LibvlcTime();
      EXPECT_GE(played, place - 100) << "libvlc plays from elsewhere";
      EXPECT_EQ(std::wstring(label->GetText()).substr(0, 4), L"00:0");
      play->Selected(false, true);
      ASSERT_TRUE(duitest::RunUntil(paused, 30000));
    }
  }
}

// A 10.02 s H.264 transport stream without B-frames: the media information reads its picture
// as 9.98 s long, and the ruler ends on 10 s with the video's end right before it. The length
// shown is the same whole second, not the 9 it truncates to; the play time is not rounded up.
TEST_F(DubbingPageTest, TheLengthShownIsTheSecondTheRulerShowsTheVideoEndingAt) {
  const std::string video = dir.Utf8("short.ts");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "testsrc=size=320x240:rate=25",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=440",
                                    "-t",
                                    "10",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    "-bf",
                                    "0",
                                    "-c:a",
                                    "aac",
                                    video}));
  LoadVideo(video);
  const int duration = Axis()->GetDuration();
  ASSERT_GT(duration, 9500);
  ASSERT_LT(duration, 10000) << "the fixture no longer reads short of 10 s";
  auto* length = window.Find<CControlUI>(L"lbl_duration_time");
  auto* played = window.Find<CControlUI>(L"lbl_play_time");
  ASSERT_TRUE(length && played);
  EXPECT_EQ(std::wstring(length->GetText()), L"00:10");
  Axis()->SetPlayPos(9600, true);
  EXPECT_EQ(std::wstring(played->GetText()), L"00:09");
  EXPECT_EQ(std::wstring(length->GetText()), L"00:10");
}

}  // namespace
