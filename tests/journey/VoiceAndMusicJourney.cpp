// The other voice from the voice picker and one's own background music from a folder with CJK
// characters and a space in its name; a preview, then a conversion to WAV with the music in it.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <iostream>

namespace journey {
namespace {

constexpr char kVoices[] = "选择主播";
constexpr char kMusic[] = "选择背景音乐";

class VoiceAndMusic : public Journey {};

TEST_F(VoiceAndMusic, OtherVoiceOwnMusicFromACjkFolderPreviewAndWav) {
  const fs::path music = Media() / "音乐 文件" / "钢琴 曲.mp3";
  fs::create_directories(music.parent_path());
  ASSERT_TRUE(MakeMedia(
      {"-f", "lavfi", "-i", "sine=frequency=440:duration=20", "-ac", "2", music.string()}));

  ASSERT_TRUE(StartClient());
  const auto first = WaitForVoice(kMain);
  ASSERT_TRUE(first);

  // The voice picker opens on the recently used voices, none yet: the person goes to "中文".
  ASSERT_TRUE(ClickControl(kMain, "btn_sel_anchor"));
  ASSERT_TRUE(WaitForTitle(kVoices, 60s));
  ASSERT_TRUE(ClickText(kVoices, "中文"));
  const auto voices = WaitForWindow(
      "voices listed",
      [](const UiWindow& w) { return w.title == kVoices && w.All("btn_use").size() >= 2; }, 60s);
  ASSERT_TRUE(voices);
  // Each tile holds, in order, its name, its sample button and its "use" button.
  std::string other;
  const UiControl* play = nullptr;
  const UiControl* use = nullptr;
  for (std::size_t i = 0; i < voices->controls.size() && !use; ++i) {
    const UiControl& c = voices->controls[i];
    if (c.name == "lbl_name" && c.Visible() && c.depth > 6 && !c.text.empty() &&
        first->text.find(c.text) == std::string::npos) {
      other = c.text;
      for (std::size_t k = i + 1; k < voices->controls.size() && !use; ++k) {
        const UiControl& d = voices->controls[k];
        if (d.name == "opt_play" && d.Visible()) play = &d;
        if (d.name == "btn_use" && d.Visible()) use = &d;
      }
    }
  }
  ASSERT_TRUE(play && use && voices->box.Contains(use->box)) << Shot("no other voice");
  // The voice's sample, fetched and played from the per-user folder under the CJK home.
  x.Click(play->box.CenterX(), play->box.CenterY());
  ASSERT_TRUE(WaitForControl(
      "the sample plays", kVoices, "opt_play", [](const UiControl& c) { return c.Selected(); },
      60s));
  ASSERT_TRUE(ClientRunning());
  x.Click(use->box.CenterX(), use->box.CenterY());
  ASSERT_TRUE(WaitForNoTitle(kVoices));
  ASSERT_TRUE(
      WaitForControl("the other voice shown", kMain, "btn_sel_anchor",
                     [&](const UiControl& c) { return c.text.find(other) != std::string::npos; }));

  // One's own music, through the music picker's upload and the file dialog.
  ASSERT_TRUE(ClickControl(kMain, "btn_sel_bgm"));
  ASSERT_TRUE(WaitForTitle(kMusic, 60s));
  ASSERT_TRUE(ClickControl(kMusic, "btn_local_upload_music"));
  ASSERT_TRUE(AnswerFileDialog(music));
  ASSERT_TRUE(WaitForControl(
      "the music shown on the page", kMain, "btn_sel_bgm",
      [](const UiControl& c) { return c.text.find("钢琴") != std::string::npos; }, 60s));
  ASSERT_TRUE(ClientRunning());

  ASSERT_TRUE(PasteIntoEditor(kMain, "欢迎收听今天的节目。"));
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
  ASSERT_TRUE(WaitForControl(
      "the preview plays", kMain, "btn_try_listen",
      [](const UiControl& c) { return c.text == "停止试听"; }, 60s));
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
  ASSERT_TRUE(WaitForControl("the preview stops", kMain, "btn_try_listen",
                             [](const UiControl& c) { return c.text == "试听一下"; }));

  ASSERT_TRUE(ClickControl(kMain, "opt_output_wav"));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  const fs::path wav = WaitForNewFile(DefaultOutputFolder(), ".wav");
  ASSERT_FALSE(wav.empty());
  const MediaFacts facts = Probe(wav);
  EXPECT_EQ(facts.audioStreams, 1);
  EXPECT_GT(facts.seconds, 1.0);
  // The speech ends long before the music would; the music plays under all of it, so the
  // sound never drops to silence.
  EXPECT_GT(MeanVolume(wav, facts.seconds - 0.6, 0.5), -40.0) << wav;
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_TRUE(Dumps().empty());
}

}  // namespace
}  // namespace journey
