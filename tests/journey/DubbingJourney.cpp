// The dubbing tool from a person's first visit to the exported video, one flow a journey: the
// help box and the preview's shape, 播放 moving the picture of a video with sound and of one
// without, a video played to its end, the time axis zoomed out all the way, the play head from the
// keys, a speech clip, an imported audio clip, a muted range and a subtitle typed in the list up
// to the export and closing the client with the video still loaded, the recognition of a sound
// that is no speech, a video whose picture cannot be shown refused, a clip's menu from the pointer
// and the keys, and the colour picker left with a click outside.
#include "journey/JourneyFixture.h"
#include "mediafile/TestMedia.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace journey {
namespace {

constexpr char kSpeech[] = "配音";
constexpr double kVideoSeconds = 10;

// Pixels of the lower part of a frame that stand out from the plain background: the burned-in
// subtitles, when there are any.
int SubtitlePixels(const fs::path& video, double at, const fs::path& scratch) {
  const fs::path frame = scratch / ("frame-" + std::to_string(static_cast<int>(at * 10)) + ".png");
  if (!MakeMedia(
          {"-ss", std::to_string(at), "-i", video.string(), "-frames:v", "1", frame.string()})) {
    return -1;
  }
  QImage image(QString::fromStdString(frame.string()));
  if (image.isNull()) return -1;
  const QColor background = image.pixelColor(4, 4);
  int count = 0;
  for (int y = image.height() * 6 / 10; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          120) {
        ++count;
      }
    }
  }
  return count;
}

// The loudness of consecutive half-second slices of the file's sound.
std::vector<double> Loudness(const fs::path& file, double seconds) {
  std::vector<double> slices;
  for (double at = 0; at + 0.5 <= seconds; at += 0.5) slices.push_back(MeanVolume(file, at, 0.5));
  return slices;
}

// The length in seconds of the file's first stream of that kind ("a", "v"); 0 when none.
double StreamSeconds(const fs::path& file, const std::string& kind) {
  const std::string out =
      Capture("/usr/bin/ffprobe", {"-v", "error", "-select_streams", kind + ":0", "-show_entries",
                                   "stream=duration", "-of", "csv=p=0", file.string()});
  return std::atof(out.c_str());
}

std::string Describe(const std::vector<double>& slices) {
  std::string out;
  for (double v : slices) out += std::to_string(static_cast<int>(v)) + " ";
  return out;
}

// The play head's handle: 15 x 17 px at the top of the axis, at its time's x; with its offset
// from the axis's left edge.
std::optional<std::pair<UiControl, int>> PlayHeadOf(const UiWindow& w) {
  if (w.title != kMain) return std::nullopt;
  const UiControl* axisNow = nullptr;
  for (const UiControl& c : w.controls) {
    if (c.cls == "TimeAxisUI" && c.Visible()) axisNow = &c;
    if (axisNow && c.cls == "ButtonUI" && c.Visible() && c.box.w == 15 && c.box.h == 17 &&
        c.box.y == axisNow->box.y)
      return std::make_pair(c, c.box.x - axisNow->box.x);
  }
  return std::nullopt;
}

class Dubbing : public Journey {
 protected:
  // A plain picture and a steady tone: subtitles and muted stretches are easy to see and hear.
  void SetUp() override {
    Journey::SetUp();
    _video = Media() / "旅行 视频.mp4";
    ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=0x336699:s=640x360:d=10", "-f", "lavfi",
                           "-i", "sine=frequency=600:duration=10", "-c:v", "libx264", "-pix_fmt",
                           "yuv420p", "-c:a", "aac", "-shortest", _video.string()}));
  }

  // A first visit to the dubbing tool: the help box offers the video course and the person
  // declines.
  bool VisitTheTool() {
    if (!StartClient() || !ClickText(kMain, "视频配音")) return false;
    const auto help = WaitForWindow("the help box", [](const UiWindow& w) {
      return w.title != kMain && !w.WithText("不需要").empty();
    });
    return help && ClickText(help->title, "不需要") && WaitForNoTitle(help->title);
  }

  // The video picked in the file dialog: true once its length is shown.
  bool PickTheVideo() {
    return ClickControl(kMain, "btn_select_file") && AnswerFileDialog(_video) &&
           WaitForControl(
               "the video's length shown", kMain, "lbl_duration_time",
               [](const UiControl& c) { return c.text == "00:10"; }, 60s);
  }

  bool OpenTheVideo() { return VisitTheTool() && PickTheVideo(); }

  // The clips and ranges on the time axis.
  std::vector<UiControl> Elements() const {
    std::vector<UiControl> found;
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      for (const UiControl& c : w.controls) {
        if (c.cls == "TimeAxisElementUI" && c.Visible()) found.push_back(c);
      }
    }
    return found;
  }

  // Waits until the time axis holds more than `count` clips and ranges.
  bool WaitForMoreElements(const std::string& step, std::size_t count,
                           std::chrono::milliseconds bound = 30s) {
    return WaitForWindow(
               step,
               [&](const UiWindow& w) {
                 return w.title == kMain &&
                        std::count_if(w.controls.begin(), w.controls.end(), [](const UiControl& c) {
                          return c.cls == "TimeAxisElementUI" && c.Visible();
                        }) > static_cast<long>(count);
               },
               bound)
        .has_value();
  }

  // A speech clip through the speech pop-up at the play head: true once it is on the time axis.
  bool AddSpeechClip() {
    const std::size_t before = Elements().size();
    return ClickControl(kMain, "btn_add_text") && WaitForTitle(kSpeech) && WaitForVoice(kSpeech) &&
           PasteIntoEditor(kSpeech, kSpoken) && ClickControl(kSpeech, "btn_start_convert") &&
           WaitForNoTitle(kSpeech, 120s) && MainWindowUsable() &&
           WaitForMoreElements("the speech clip on the axis", before);
  }

  bool MainWindowUsable() {
    return WaitForWindow(
               "the main window is usable again",
               [](const UiWindow& w) { return w.title == kMain && w.enabled; }, 60s)
        .has_value();
  }

  // Clicks the progress bar at that share of its width and waits for the time label to reach
  // `atLeast` ("00:04").
  bool MovePlayHead(double share, const std::string& atLeast) {
    const auto bar = WaitForControl("the progress bar", kMain, "slider_progress",
                                    [](const UiControl& c) { return c.Enabled(); });
    if (!bar) return false;
    x.Click(bar->box.x + static_cast<int>(bar->box.w * share), bar->box.CenterY());
    return WaitForControl("the play head past " + atLeast, kMain, "lbl_play_time",
                          [&](const UiControl& c) { return c.text >= atLeast; })
        .has_value();
  }

  // The clip's pop-up, opened by its menu's 编辑, shows the clip's text; closed again.
  bool ThePopUpShowsTheClipsText(const std::string& step) {
    return WaitForControl(
               step, kSpeech, "richedit_text",
               [](const UiControl& c) { return c.text.find("欢迎") != std::string::npos; }) &&
           ClickControl(kSpeech, "btn_close") && WaitForNoTitle(kSpeech);
  }

  // Clicks the zoom slider at its left end.
  bool ZoomOutAllTheWay() {
    const auto zoom = WaitForControl("the zoom slider", kMain, "slider_timeaxis_scale",
                                     [](const UiControl& c) { return c.Visible(); });
    if (!zoom) return false;
    x.Click(zoom->box.x + 1, zoom->box.CenterY());
    return true;
  }

  // 播放 sets the picture of a video going: red for its first two seconds, blue after them.
  void PlayMovesThePicture(bool sound) {
    _video = Media() / (sound ? "红蓝 有声.mp4" : "红蓝 无声.mp4");
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "color=c=red:s=640x360:d=2[a];color=c=blue:s=640x360:d=8[b];"
                                     "[a][b]concat=n=2:v=1:a=0"};
    if (sound) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=600:duration=10"});
    args.insert(args.end(), {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    if (sound) args.insert(args.end(), {"-c:a", "aac", "-shortest"});
    args.push_back(_video.string());
    ASSERT_TRUE(MakeMedia(args));
    ASSERT_TRUE(OpenTheVideo());
    const auto player = WaitForControl("the preview", kMain, "mediaplayer_play_video",
                                       [](const UiControl& c) { return c.Visible(); });
    ASSERT_TRUE(player);
    const fs::path screen = Media() / "preview.png";
    const auto middleIs = [&](const std::string& step, const std::function<bool(QColor)>& wanted) {
      return WaitForWindow(
                 step,
                 [&](const UiWindow& w) {
                   if (w.title != kMain || !x.Screenshot(screen.string())) return false;
                   return wanted(QImage(QString::fromStdString(screen.string()))
                                     .pixelColor(player->box.CenterX(), player->box.CenterY()));
                 },
                 30s)
          .has_value();
    };
    ASSERT_TRUE(WaitForControl("the preview offering to play", kMain, "opt_play_video",
                               [](const UiControl& c) { return c.Visible() && !c.Selected(); }));
    ASSERT_TRUE(middleIs("the first picture, red", [](QColor c) {
      return c.red() > 200 && c.blue() < 60;
    })) << Shot("the opened video");
    ASSERT_TRUE(ClickControl(kMain, "opt_play_video"));
    EXPECT_TRUE(middleIs("the picture two seconds on, blue", [](QColor c) {
      return c.blue() > 200 && c.red() < 60;
    })) << Shot("the video played");
    EXPECT_TRUE(WaitForControl("the time label moving on", kMain, "lbl_play_time",
                               [](const UiControl& c) { return c.text >= "00:03"; }));
  }

  static constexpr char kSpoken[] = "大家好，欢迎观看。";
  fs::path _video;
};

// The preview shows the whole 16:9 picture at its own shape, above the play bar.
TEST_F(Dubbing, TheFirstVisitShowsTheWholePictureAboveThePlayBar) {
  ASSERT_TRUE(OpenTheVideo());
  const auto player = WaitForControl("the preview", kMain, "mediaplayer_play_video",
                                     [](const UiControl& c) { return c.Visible(); });
  const auto play = WaitForControl("the play button", kMain, "opt_play_video",
                                   [](const UiControl& c) { return c.Visible(); });
  ASSERT_TRUE(player && play);
  Box picture;
  const fs::path screen = Media() / "preview.png";
  const auto shown = WaitForWindow("the preview's picture", [&](const UiWindow& w) {
    if (w.title != kMain || !x.Screenshot(screen.string())) return false;
    const QImage image(QString::fromStdString(screen.string()));
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int py = player->box.y; py < player->box.y + player->box.h; ++py) {
      for (int px = player->box.x; px < player->box.x + player->box.w; ++px) {
        const QColor c = image.pixelColor(px, py);
        if (std::abs(c.red() - 0x33) + std::abs(c.green() - 0x66) + std::abs(c.blue() - 0x99) > 40)
          continue;
        left = std::min(left, px), right = std::max(right, px);
        top = std::min(top, py), bottom = std::max(bottom, py);
      }
    }
    picture = {left, top, right - left + 1, bottom - top + 1};
    return right > left && bottom > top;
  });
  ASSERT_TRUE(shown);
  EXPECT_NEAR(static_cast<double>(picture.w) / picture.h, 16.0 / 9.0, 0.05)
      << picture.w << "x" << picture.h << Shot("the preview's shape");
  EXPECT_LT(picture.y + picture.h, play->box.y) << Shot("the preview and the play bar");
}

// 播放 sets the picture going whether the video has sound or not.
TEST_F(Dubbing, PlayMovesThePictureOfASilentVideo) { PlayMovesThePicture(false); }
TEST_F(Dubbing, PlayMovesThePictureOfAVideoWithSound) { PlayMovesThePicture(true); }

// Played to its end, the video goes back to its start, and the time axis's play head with it.
TEST_F(Dubbing, PlayedToItsEndTheVideoAndThePlayHeadGoBackToTheStart) {
  ASSERT_TRUE(OpenTheVideo());
  // A loaded video plays until its first picture shows and the button says 暂停 until then; a
  // person clicks once it offers 播放 (on a busy machine that took the client two seconds).
  ASSERT_TRUE(WaitForControl("the preview offering to play", kMain, "opt_play_video",
                             [](const UiControl& c) { return c.Visible() && !c.Selected(); }));
  // Short of the last second, from which 播放 starts the video again at its beginning.
  ASSERT_TRUE(MovePlayHead(0.85, "00:08"));
  ASSERT_TRUE(WaitForControl("the time label before the last second", kMain, "lbl_play_time",
                             [](const UiControl& c) { return c.text == "00:08"; }));
  ASSERT_TRUE(ClickControl(kMain, "opt_play_video"));
  ASSERT_TRUE(WaitForControl(
      "the time label back at the start", kMain, "lbl_play_time",
      [](const UiControl& c) { return c.text == "00:00"; }, 60s));
  // The preview stands paused on its first picture.
  ASSERT_TRUE(WaitForControl(
      "the play button offering to play again", kMain, "opt_play_video",
      [](const UiControl& c) { return !c.Selected(); }, 30s));
  EXPECT_TRUE(WaitForWindow(
      "the play head back at the start",
      [](const UiWindow& w) {
        const auto head = PlayHeadOf(w);
        return head && head->second <= 1;
      },
      10s))
      << Shot("the time axis after playback ended");
  Shot("the time axis after playback ended");
}

// Paused, a tap on the progress bar chooses where the next play starts: the play goes on from
// there, never from where the pause left it; also a second time at the place the first tap chose,
// which the bar has since moved away from.
TEST_F(Dubbing, APlaceTappedWhilePausedIsWhereTheNextPlayStarts) {
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(WaitForControl("the preview offering to play", kMain, "opt_play_video",
                             [](const UiControl& c) { return c.Visible() && !c.Selected(); }));
  const auto bar = WaitForControl("the progress bar", kMain, "slider_progress",
                                  [](const UiControl& c) { return c.Enabled(); });
  ASSERT_TRUE(bar);
  ASSERT_TRUE(ClickControl(kMain, "opt_play_video"));
  // Each round plays on from the one before.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(WaitForControl(
        "the play under way", kMain, "lbl_play_time",
        [](const UiControl& c) { return c.text >= "00:05"; }, 60s));
    ASSERT_TRUE(ClickControl(kMain, "opt_play_video"));
    ASSERT_TRUE(WaitForControl("the preview paused", kMain, "opt_play_video",
                               [](const UiControl& c) { return !c.Selected(); }));
    // Press and release together, as a touchpad sends a tap.
    x.Tap(bar->box.x + static_cast<int>(bar->box.w * 0.3), bar->box.CenterY());
    std::string place;
    ASSERT_TRUE(WaitForControl("the time label at the tapped place", kMain, "lbl_play_time",
                               [&](const UiControl& c) {
                                 place = c.text;
                                 return c.text <= "00:03";
                               }))
        << Shot("the progress bar tapped while paused");
    ASSERT_TRUE(ClickControl(kMain, "opt_play_video"));
    // From the play's click on, the time never reads earlier than the place nor starts later.
    std::string first;
    EXPECT_TRUE(WaitForControl(
        "the play on from the place", kMain, "lbl_play_time",
        [&](const UiControl& c) {
          if (first.empty()) first = c.text;
          return c.text > place;
        },
        60s))
        << Shot("the play after the tap");
    EXPECT_EQ(first, place) << "the play started where the pause left it";
  }
}

// Zoomed out as far as the slider goes, the whole video still stretches across the time axis.
TEST_F(Dubbing, AtTheLowestZoomTheVideoStretchesAcrossTheTimeAxis) {
  ASSERT_TRUE(OpenTheVideo());
  const auto view = WaitForControl("the time axis's view", kMain, "hor_timeaxis",
                                   [](const UiControl& c) { return c.Visible(); });
  ASSERT_TRUE(view);
  ASSERT_TRUE(ZoomOutAllTheWay());
  const auto acrossTheView = [&](const UiWindow& w) {
    if (w.title != kMain) return false;
    for (const UiControl& c : w.controls) {
      if (c.cls == "TimeAxisTrackUI" && c.Visible() && c.box.w >= view->box.w - 14 &&
          c.box.w <= view->box.w)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(WaitForWindow("the video across the time axis at the lowest zoom", acrossTheView))
      << Shot("the time axis at the lowest zoom");
  Shot("the time axis at the lowest zoom");
}

// The play head from the keys, once it has the focus: End takes it and the video to the end,
// Home back to the start, Right one step of the ruler at a time (at the lowest zoom).
TEST_F(Dubbing, ThePlayHeadMovesWithTheKeys) {
  ASSERT_TRUE(OpenTheVideo());
  // The preview opens playing until its first picture shows, which on a crowded machine came
  // seconds after the video's length: End pressed before then races that play (a place at the
  // end can be taken for a play that reached its end). A person takes to the keys once 播放 is
  // offered.
  ASSERT_TRUE(WaitForControl(
      "the preview offering to play", kMain, "opt_play_video",
      [](const UiControl& c) { return c.Visible() && !c.Selected(); }, 60s));
  ASSERT_TRUE(ZoomOutAllTheWay());
  const auto head =
      WaitForWindow("the play head", [&](const UiWindow& w) { return PlayHeadOf(w).has_value(); });
  ASSERT_TRUE(head);
  const UiControl handle = PlayHeadOf(*head)->first;
  x.Click(handle.box.CenterX(), handle.box.CenterY());
  ASSERT_TRUE(WaitForWindow("the play head has the focus", [&](const UiWindow& w) {
    const auto h = PlayHeadOf(w);
    return h && h->first.Focused();
  }));
  x.Key("End");
  ASSERT_TRUE(WaitForControl("End takes the video to its end", kMain, "lbl_play_time",
                             [](const UiControl& c) { return c.text >= "00:09"; }));
  // The 10-s video's end, in pixels from its start: where the ruler's ticks stand follows.
  const auto atEnd = WaitForWindow("the play head at the end", [&](const UiWindow& w) {
    const auto h = PlayHeadOf(w);
    return h && h->second > 100;
  });
  ASSERT_TRUE(atEnd);
  const int endX = PlayHeadOf(*atEnd)->second;
  Shot("the focused play head at the end");
  x.Key("Home");
  ASSERT_TRUE(WaitForControl("Home takes it back to the start", kMain, "lbl_play_time",
                             [](const UiControl& c) { return c.text == "00:00"; }));
  // At the lowest zoom of a 10-s video the ruler's small ticks are 100 ms apart: three steps
  // stand on the third one, 0.3 s.
  for (int i = 0; i < 3; ++i) x.Key("Right");
  const int thirdTick = endX * 3 / 100;
  EXPECT_TRUE(WaitForWindow("three steps of the ruler", [&](const UiWindow& w) {
    const auto h = PlayHeadOf(w);
    return h && std::abs(h->second - thirdTick) <= 2;
  })) << Shot("the play head after three steps");
}

// A click on the ruler moves the play head there and gives it the keys: Right then steps it
// one tick of the ruler on, framed.
TEST_F(Dubbing, AClickOnTheRulerGivesThePlayHeadTheKeys) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(ZoomOutAllTheWay());
  // At the lowest zoom the 10-s video spans the track, and the ruler's small ticks are 100 ms
  // apart: a hundredth of the track.
  const auto track = WaitForControl("the track across the view", kMain, "", [](const UiControl& c) {
    return c.cls == "TimeAxisTrackUI" && c.Visible() && c.box.w > 500;
  });
  ASSERT_TRUE(track);
  const double tick = track->box.w / 100.0;
  const auto start = WaitForWindow("the play head", [](const UiWindow& w) {
    const auto h = PlayHeadOf(w);
    return h && h->second <= 1;
  });
  ASSERT_TRUE(start);
  const UiControl handle = PlayHeadOf(*start)->first;
  // Halfway along the ruler, a few pixels under the axis's top edge, clear of the handle.
  x.Click(track->box.x + track->box.w / 2, handle.box.y + 4);
  std::optional<std::pair<UiControl, int>> clicked;
  ASSERT_TRUE(WaitForWindow("the play head moved to the click", [&](const UiWindow& w) {
    clicked = PlayHeadOf(w);
    return clicked && clicked->second > track->box.w / 3;
  })) << Shot("the ruler clicked");
  const std::optional<UiControl> keys = KeysIn(kMain);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->name, "timeaxis_play_head") << keys->cls << Shot("the keys after the click");
  x.Key("Right");
  std::optional<std::pair<UiControl, int>> stepped;
  EXPECT_TRUE(WaitForWindow("Right steps the play head", [&](const UiWindow& w) {
    stepped = PlayHeadOf(w);
    return stepped && stepped->second > clicked->second;
  })) << Shot("Right after the ruler click");
  ASSERT_TRUE(stepped);
  EXPECT_LE(stepped->second - clicked->second, tick + 1) << "a tick is " << tick << " px";
  EXPECT_TRUE(stepped->first.Focused() && stepped->first.Framed());
  Shot("the play head after Right");
}

// The only subtitle line deleted with the keys: they go on with the list, to 添加配音 framed,
// not past it to the export.
TEST_F(Dubbing, TheOnlySubtitleLineDeletedByKeysLeavesThemWithTheList) {
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(AddSpeechClip()) << Shot("speech clip on the axis");
  ASSERT_TRUE(ClickControl(kMain, "btn_reg_audio_subtitle"));
  ASSERT_TRUE(ClickControl(kMain, "opt_subtitle_list"));
  ASSERT_TRUE(WaitForControl(
      "a subtitle line", kMain, "edit_subtitle", [](const UiControl& c) { return !c.text.empty(); },
      60s));
  ASSERT_TRUE(ClickControl(kMain, "edit_subtitle"));
  ASSERT_TRUE(KeyUntil(
      "Tab to the line's 删除", "Tab",
      [](const UiControl& c, const std::string&) { return c.name == "btn_delete"; }, kMain, 10));
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow("the line deleted", [](const UiWindow& w) {
    return w.title == kMain && w.All("edit_subtitle").empty();
  }));
  std::optional<UiControl> keys;
  ASSERT_TRUE(
      PollUntil([&] { return (keys = KeysIn(kMain)) && keys->name == "btn_add_text"; }, 15s))
      << "the keys are on " << (keys ? keys->name : std::string("nothing")) << " "
      << Shot("the keys after the only line went");
  EXPECT_TRUE(keys->Framed());
}

// A speech clip, its subtitles typed on in the list, one's own audio clip and a muted range
// are all in the exported video; quitting with the video still loaded then ends cleanly.
TEST_F(Dubbing, ClipsAMutedRangeAndTypedSubtitlesAreExportedAndTheClientQuitsCleanly) {
  const fs::path clip = Media() / "音效 片段.mp3";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "sine=frequency=300:duration=1.5", clip.string()}));
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(AddSpeechClip()) << Shot("speech clip on the axis");

  // Subtitles of the dubbing: the speech clip brings its own sentences, so no recognition runs.
  ASSERT_TRUE(ClickControl(kMain, "btn_reg_audio_subtitle"));
  ASSERT_TRUE(ClickControl(kMain, "opt_subtitle_list"));
  const auto line = WaitForControl(
      "a subtitle line", kMain, "edit_subtitle", [](const UiControl& c) { return !c.text.empty(); },
      60s);
  ASSERT_TRUE(line);

  // One's own audio clip, after the speech clip: the play head goes to the middle first.
  ASSERT_TRUE(MovePlayHead(0.5, "00:04"));
  std::size_t count = Elements().size();
  ASSERT_TRUE(ClickControl(kMain, "btn_add_audio"));
  ASSERT_TRUE(AnswerFileDialog(clip));
  ASSERT_TRUE(WaitForMoreElements("the audio clip on the axis", count, 60s));

  // A muted range late in the video, where no clip plays: the play head goes there first.
  ASSERT_TRUE(MovePlayHead(0.7, "00:06"));
  count = Elements().size();
  ASSERT_TRUE(ClickControl(kMain, "btn_add_muffling"));
  ASSERT_TRUE(WaitForMoreElements("the muted range on the axis", count));

  // The subtitle of the speech clip, typed on in the list: every key stays.
  const std::string typed = line->text + "ABC";
  x.Click(line->box.x + line->box.w - 4, line->box.CenterY());
  ASSERT_TRUE(WaitForWindow("the keys go to the subtitle line", [](const UiWindow& w) {
    if (w.title != kMain || !w.active) return false;
    const auto lines = w.All("edit_subtitle");
    return std::any_of(lines.begin(), lines.end(), [](const UiControl* c) { return c->Focused(); });
  }));
  x.Key("End");
  x.Type("ABC");
  // The line takes the typing back on ctrl+z and puts it in again on ctrl+y.
  x.Key("ctrl+z");
  ASSERT_TRUE(WaitForControl("ctrl+z in the subtitle line", kMain, "edit_subtitle",
                             [&](const UiControl& c) { return c.text == line->text; }));
  x.Key("ctrl+y");
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("the typed subtitle kept", kMain, "edit_subtitle",
                             [&](const UiControl& c) { return c.text == typed; }));

  ASSERT_TRUE(ClickControl(kMain, "opt_output"));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert", "导出视频"));
  const fs::path exported = WaitForNewFile(DefaultOutputFolder(), ".mp4", {}, 300s);
  ASSERT_FALSE(exported.empty());
  const MediaFacts facts = Probe(exported);
  EXPECT_EQ(facts.videoStreams, 1);
  EXPECT_EQ(facts.audioStreams, 1);
  EXPECT_NEAR(facts.seconds, kVideoSeconds, 0.5);
  // The sound lasts as long as the picture.
  EXPECT_NEAR(StreamSeconds(exported, "a"), StreamSeconds(exported, "v"), 0.05);
  const std::vector<double> loudness = Loudness(exported, facts.seconds);
  // Sound at the start (the clip and the tone), and somewhere after six seconds a muted
  // stretch, with the tone again around it.
  ASSERT_GE(loudness.size(), 18u);
  EXPECT_GT(loudness[1], -40) << Describe(loudness);
  const bool muted =
      std::any_of(loudness.begin() + 11, loudness.end(), [](double v) { return v < -60; });
  EXPECT_TRUE(muted) << Describe(loudness);
  EXPECT_GT(loudness[9], -40) << Describe(loudness);
  // The subtitle stands in the picture while the clip speaks, and not at the end.
  EXPECT_GT(SubtitlePixels(exported, 0.8, Media()), 50);
  EXPECT_EQ(SubtitlePixels(exported, 9.5, Media()), 0);

  // Quitting with the video still loaded ends cleanly: no crash, no reporter.
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_TRUE(Dumps().empty());
}

// The video's own sound is a tone, which the service cannot hear as speech: the failure comes
// with the service's reason, its code told in Chinese first, and the window is usable again.
TEST_F(Dubbing, ASoundThatIsNoSpeechFailsWithTheServicesReason) {
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(ClickControl(kMain, "btn_reg_video_subtitle"));
  const auto refused = WaitForWindow(
      "the recognition's failure with its reason",
      [](const UiWindow& w) { return !w.WithText("原声字幕识别失败：不支持这种语言").empty(); },
      90s);
  ASSERT_TRUE(refused);
  Shot("the recognition's failure");
  ASSERT_TRUE(MainWindowUsable());
}

// A video whose header claims a picture none of its frames fits is refused with the reason in a
// message box as it is picked, and the tool stays where it was, offering to pick a video; a good
// one loads after.
TEST_F(Dubbing, AVideoWhosePictureCannotBeShownIsRefusedAsItIsPicked) {
  const std::string hostile = testmedia::WriteAviClaimingSize("旅行 16000.avi", 16000, 16000);
  ASSERT_FALSE(hostile.empty());
  ASSERT_TRUE(VisitTheTool());
  ASSERT_TRUE(ClickControl(kMain, "btn_select_file"));
  ASSERT_TRUE(AnswerFileDialog(fs::path(hostile)));
  const auto refused = WaitForWindow(
      "the refusal's tip",
      [](const UiWindow& w) { return !w.WithText("无法读取视频画面，请换一个视频").empty(); }, 60s);
  ASSERT_TRUE(refused) << Shot("no refusal");
  Shot("the refusal");
  ASSERT_TRUE(ClickText(refused->title, "确定"));
  ASSERT_TRUE(WaitForNoTitle(refused->title));
  EXPECT_TRUE(WaitForControl("the button that picks a video", kMain, "btn_select_file",
                             [](const UiControl& c) { return c.Visible(); }));
  ASSERT_TRUE(PickTheVideo()) << Shot("the good video after the refusal");
}

// A right-click menu on the speech clip: "编辑" opens the pop-up with its text. The same menu
// from the keyboard: the menu key on the focused clip opens it on its first item, Down moves,
// Escape closes it with nothing done; shift+F10 opens it again and Return chooses 编辑.
TEST_F(Dubbing, AClipsMenuOpensFromThePointerAndFromTheKeys) {
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(AddSpeechClip()) << Shot("speech clip on the axis");
  const auto clips = Elements();
  ASSERT_FALSE(clips.empty());
  x.Click(clips.front().box.CenterX(), clips.front().box.CenterY(), 3);
  const auto menu = WaitForWindow("the clip's menu", [](const UiWindow& w) {
    return !w.WithText("编辑").empty() && w.title != kMain && w.title != kSpeech;
  });
  ASSERT_TRUE(menu);
  ASSERT_TRUE(ClickText(menu->title, "编辑"));
  ASSERT_TRUE(ThePopUpShowsTheClipsText("the clip's text in the pop-up"));

  const auto clipMenuOn = [&](const std::string& step, const std::string& item) {
    return WaitForWindow(
        step, [&](const UiWindow& w) { return w.title == "菜单" && w.FocusedText() == item; });
  };
  x.Click(clips.front().box.CenterX(), clips.front().box.CenterY());
  ASSERT_TRUE(WaitForWindow("the clip has the keys", [](const UiWindow& w) {
    return w.title == kMain && w.active &&
           std::any_of(w.controls.begin(), w.controls.end(), [](const UiControl& c) {
             return c.cls == "TimeAxisElementUI" && c.Focused();
           });
  }));
  const std::size_t clipCount = Elements().size();
  x.Key("Menu");
  ASSERT_TRUE(clipMenuOn("the menu key opens the clip's menu on 编辑", "编辑"));
  Shot("the clip's menu opened from the keyboard");
  x.Key("Down");
  ASSERT_TRUE(clipMenuOn("Down moves to the next item", "删除音频"));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("菜单", 10s));
  EXPECT_EQ(Elements().size(), clipCount) << "Escape chose nothing";
  x.Key("shift+F10");
  ASSERT_TRUE(clipMenuOn("shift+F10 opens it too", "编辑"));
  x.Key("Return");
  ASSERT_TRUE(ThePopUpShowsTheClipsText("Return on 编辑 opens the clip's pop-up"));
}

// The subtitle colour picker, left with a click on another tab: it closes with the colour
// unchanged and the tab switches with that same click.
TEST_F(Dubbing, TheColourPickerClosesOnAClickOutsideAndTheClickCounts) {
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(ClickControl(kMain, "opt_text"));
  ASSERT_TRUE(ClickControl(kMain, "btn_sel_font_color"));
  ASSERT_TRUE(WaitForTitle("选择字体颜色"));
  ASSERT_TRUE(ClickControl(kMain, "opt_output"));
  EXPECT_TRUE(WaitForNoTitle("选择字体颜色", 10s))
      << Shot("the colour picker after a click outside");
  EXPECT_TRUE(WaitForControl("the click outside the picker switches to 输出", kMain, "opt_output",
                             [](const UiControl& c) { return c.Selected(); }));
}

// The colour picker by the keys: it opens with the keys on the colour in use, framed and named,
// the arrows walk the swatches and Return chooses one and closes it, the keys staying on the
// window.
TEST_F(Dubbing, TheColourPickerIsWalkedWithTheArrowsAndChosenWithReturn) {
  constexpr char kPicker[] = "选择字体颜色";
  ASSERT_TRUE(OpenTheVideo());
  ASSERT_TRUE(ClickControl(kMain, "opt_text"));
  ASSERT_TRUE(ClickControl(kMain, "btn_sel_font_color"));
  std::optional<UiControl> first;
  ASSERT_TRUE(PollUntil(
      [&] {
        first = KeysIn(kPicker);
        return first && first->Framed();
      },
      15s))
      << Shot("the colour picker opened without a framed swatch");
  const std::optional<UiControl> next = PressAndWatch("Right", kPicker);
  ASSERT_TRUE(next && next->Framed()) << Shot("Right in the colour picker");
  EXPECT_FALSE(next->box.x == first->box.x && next->box.y == first->box.y)
      << "Right moves to the next swatch";
  Shot("the next swatch focused by the keys");
  x.Key("Return");
  EXPECT_TRUE(WaitForNoTitle(kPicker, 10s)) << Shot("Return in the colour picker");
  EXPECT_TRUE(PollUntil([&] { return KeysIn(kMain).has_value(); }, 10s))
      << Shot("the keys after the colour picker closed");
}

}  // namespace
}  // namespace journey
