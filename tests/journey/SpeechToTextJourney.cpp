// Recorded speech and the sound of a video become text: each page keeps its own output format and
// language, the English transcript opens in the result editor and is saved again as subtitles,
// and the task list's rows are played, opened, deleted and cleared.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace journey {
namespace {

constexpr char kEditor[] = "转换文件编辑";
constexpr char kSpoken[] = "hello world. this is a test of the speech recognition.";

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class SpeechToText : public Journey {
 protected:
  // The page's option of that name, as the page shows it now.
  bool OptionSelected(const std::string& name) {
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      if (const UiControl* c = w.Find(name)) return c->Selected();
    }
    return false;
  }

  // Chooses a page from the tool tree and waits for its add button.
  bool OpenPage(const std::string& tool, const std::string& addText) {
    return ClickText(kMain, tool) &&
           WaitForControl("page " + tool, kMain, "btn_select_file_1", [&](const UiControl& c) {
             return c.text == addText;
           }).has_value();
  }

  // Chooses the output format and the language on the page shown now.
  bool Choose(const std::string& format, const std::string& language) {
    for (const std::string& name : {format, language}) {
      if (!ClickControl(kMain, name) ||
          !WaitForControl(name + " chosen", kMain, name,
                          [](const UiControl& c) { return c.Selected(); })) {
        return false;
      }
    }
    return true;
  }

  // Starts the page's conversion. The first start installs the media plug-in behind a modal
  // progress box, which takes no clicks elsewhere; then the page's picture flies to the task
  // list's node. A person goes on once both are gone.
  bool StartAndWatchItFly() {
    return ClickControl(kMain, "btn_start_convert") && WaitForNoTitle("ProgressWnd007", 120s) &&
           WaitForNoTitle("animate");
  }

  // Clicks the control of that name in the task-list row whose status shows `status`.
  bool ClickInRow(const std::string& status, const std::string& name) {
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      const UiControl* row = nullptr;
      const UiControl* found = nullptr;
      for (const UiControl& c : w.controls) {
        if (c.cls == "ListContainerElementUI" && c.Visible()) row = &c;
        if (row && c.name == "lbl_statu" && c.text == status && row->box.Contains(c.box)) {
          found = row;
          break;
        }
      }
      if (!found) break;
      for (const UiControl* c : w.All(name)) {
        if (found->box.Contains(c->box) && c->Enabled()) {
          x.Click(c->box.CenterX(), c->box.CenterY());
          return true;
        }
      }
    }
    FailStep("click " + name + " of the " + status + " row", "no such row or control");
    return false;
  }

  // What the client asked the desktop for, once it asked `count` times in all.
  std::vector<std::string> WaitForDesktopRequests(std::size_t count) {
    std::vector<std::string> asked;
    PollUntil(
        [&] {
          asked = DesktopRequests();
          return asked.size() >= count;
        },
        60s);
    return asked;
  }

  // The toast with the text stands on the result editor, as a person sees the screen: inside
  // the editor's rectangle and in front of it, however the editor came to be placed.
  void ExpectToastOnEditor(const std::string& text) {
    const auto toast = WaitForWindow("the toast " + text, [&](const UiWindow& w) {
      return w.title == "ShowToastWnd007" && !w.WithText(text).empty();
    });
    ASSERT_TRUE(toast);
    const auto editor = WaitForTitle(kEditor);
    ASSERT_TRUE(editor);
    const std::string shot = Shot("the toast " + text + " on the editor");
    // Where the X server has them, while the toast lasts.
    Box on;
    Box under;
    const bool placed = PollUntil(
        [&] {
          const auto toastRect = x.ShownRect(toast->xid);
          const auto editorRect = x.ShownRect(editor->xid);
          if (!toastRect || !editorRect) return false;
          on = *toastRect;
          under = *editorRect;
          return under.Contains(on) && x.InFrontOf(toast->xid, editor->xid);
        },
        10s);
    EXPECT_TRUE(placed) << "the toast at " << on.x << "," << on.y << " " << on.w << "x" << on.h
                        << " stands outside the editor at " << under.x << "," << under.y << " "
                        << under.w << "x" << under.h << " or behind it; " << shot;
  }

  // The task-list rows shown now, as their status texts.
  std::vector<std::string> RowStatuses() {
    std::vector<std::string> statuses;
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      for (const UiControl* c : w.All("lbl_statu")) statuses.push_back(c->text);
    }
    return statuses;
  }
};

TEST_F(SpeechToText, EachPageKeepsItsChoicesTheTranscriptIsEditedAndSavedAsSubtitles) {
  const fs::path media = Home() / "素材 文件";
  fs::create_directories(media);
  const fs::path wav = Media() / "speech.wav";
  Capture("/usr/bin/espeak-ng", {"-w", wav.string(), kSpoken});
  const fs::path audio = media / "录音 一.mp3";
  const fs::path video = media / "视频 一.mp4";
  ASSERT_TRUE(MakeMedia({"-i", wav.string(), audio.string()}));
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-i", wav.string(),
                         "-shortest", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                         video.string()}));
  ASSERT_EQ(Probe(video).videoStreams, 1);

  ASSERT_TRUE(StartClient());
  const fs::path output = DefaultOutputFolder();

  // Subtitles in English from the recording, plain text in Chinese from the video. A person
  // looks at both pages first, then chooses on each; the video page's choice is the skin's
  // default, chosen again by a person who does not trust it.
  ASSERT_TRUE(OpenPage("视频转文字", "添加视频文件"));
  ASSERT_TRUE(OpenPage("录音转文字", "添加音频文件"));
  ASSERT_TRUE(Choose("opt_output_srt", "opt_lan_eng"));
  ASSERT_TRUE(ClickControl(kMain, "btn_select_file"));
  ASSERT_TRUE(AnswerFileDialog(audio));
  ASSERT_TRUE(WaitForControl("the recording is listed", kMain, "lbl_file_name",
                             [](const UiControl& c) { return c.text == "录音 一.mp3"; }));
  ASSERT_TRUE(OpenPage("视频转文字", "添加视频文件"));
  ASSERT_TRUE(Choose("opt_output_txt", "opt_lan_zh"));
  ASSERT_TRUE(ClickControl(kMain, "btn_select_file"));
  ASSERT_TRUE(AnswerFileDialog(video));
  ASSERT_TRUE(WaitForControl("the video is listed", kMain, "lbl_file_name",
                             [](const UiControl& c) { return c.text == "视频 一.mp4"; }));

  // The page row's play hands the video to the desktop's default player.
  ASSERT_TRUE(ClickControl(kMain, "btn_play"));
  const auto played = WaitForDesktopRequests(1);
  ASSERT_EQ(played.size(), 1u) << Shot("play the video");
  // The opener gets the file as a URL: "视频 一.mp4" percent-encoded.
  const std::string videoUrlName = "/%E8%A7%86%E9%A2%91%20%E4%B8%80.mp4";
  EXPECT_EQ(played[0].rfind("xdg-open file:///", 0), 0u) << played[0];
  EXPECT_EQ(played[0].find(videoUrlName), played[0].size() - videoUrlName.size()) << played[0];

  // Each page shows its own choice when the person comes back to it.
  ASSERT_TRUE(OpenPage("录音转文字", "添加音频文件"));
  const bool recordingKept = OptionSelected("opt_output_srt") && OptionSelected("opt_lan_eng");
  EXPECT_TRUE(recordingKept) << "SRT字幕 and 英文 no longer chosen on 录音转文字 after choosing on "
                                "视频转文字; "
                             << Shot("recording page keeps its choice");
  // A person who sees the choice gone chooses again, to get the subtitles.
  if (!recordingKept) {
    ASSERT_TRUE(Choose("opt_output_srt", "opt_lan_eng"));
  }
  ASSERT_TRUE(StartAndWatchItFly());
  ASSERT_TRUE(OpenPage("视频转文字", "添加视频文件"));
  const bool videoKept = OptionSelected("opt_output_txt") && OptionSelected("opt_lan_zh");
  EXPECT_TRUE(videoKept) << "TXT and 中文 no longer chosen on 视频转文字 after choosing on "
                            "录音转文字; "
                         << Shot("video page keeps its choice");
  if (!videoKept) {
    ASSERT_TRUE(Choose("opt_output_txt", "opt_lan_zh"));
  }
  ASSERT_TRUE(StartAndWatchItFly());

  // The task list: the English subtitles made, the Chinese speech refused by the service.
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  const auto list = WaitForWindow(
      "one finished and one failed row",
      [](const UiWindow& w) {
        if (w.title != kMain) return false;
        std::vector<std::string> statuses;
        for (const UiControl* c : w.All("lbl_statu")) statuses.push_back(c->text);
        std::sort(statuses.begin(), statuses.end());
        return statuses == std::vector<std::string>{"转换失败", "转换成功"};
      },
      240s);
  ASSERT_TRUE(list);
  const auto subtitles = FilesWithExtension(output, ".srt");
  ASSERT_EQ(subtitles.size(), 1u) << Shot("subtitles made");
  const std::string srt = ReadText(subtitles.front());
  EXPECT_TRUE(std::regex_search(srt, std::regex("^1\r?\n[0-9:,]+ --> [0-9:,]+"))) << srt;
  // The recogniser's words are its own; what is checked is that the speech gave words.
  std::smatch cue;
  ASSERT_TRUE(std::regex_search(srt, cue, std::regex("-->[^\n]*\n([^\r\n]+)"))) << srt;
  const std::string heard = cue[1];
  EXPECT_TRUE(FilesWithExtension(output, ".txt").empty());

  // The result editor shows the transcript and saves it again as subtitles.
  ASSERT_TRUE(ClickControl(kMain, "btn_edit"));
  const auto editor = WaitForTitle(kEditor);
  ASSERT_TRUE(editor);
  ASSERT_TRUE(WaitForControl("the transcript in the editor", kEditor, "richedit_sentence",
                             [&](const UiControl& c) { return c.text == heard; }));
  ASSERT_TRUE(ClickControl(kEditor, "opt_play"));
  EXPECT_TRUE(WaitForControl("the editor plays", kEditor, "opt_play",
                             [](const UiControl& c) { return c.Selected(); }));
  const fs::path saved = Home() / "字幕 另存.srt";
  ASSERT_TRUE(ClickControl(kEditor, "btn_save_as"));
  ASSERT_TRUE(AnswerSaveDialog(saved, 3));
  std::string again;
  PollUntil(
      [&] {
        again = ReadText(saved);
        return !again.empty();
      },
      60s);
  EXPECT_TRUE(std::regex_search(again, std::regex("^1\r?\n[0-9:,]+ --> [0-9:,]+\r?\n")))
      << saved << ": " << again << "; " << Shot("saved as subtitles");
  EXPECT_NE(again.find(heard), std::string::npos) << again;
  // Saving as subtitles again under the name without its extension would replace that file.
  fs::path typed = saved;
  typed.replace_extension();
  ASSERT_TRUE(ClickControl(kEditor, "btn_save_as"));
  EXPECT_TRUE(SaveDialogAsksToReplace(typed, 3));
  EXPECT_EQ(ReadText(saved), again);
  ASSERT_TRUE(ClickControl(kEditor, "btn_close"));
  ASSERT_TRUE(WaitForNoTitle(kEditor));

  // The recording deleted since: the editor says so on itself, and still shows the transcript.
  const fs::path kept = audio.string() + ".away";
  fs::rename(audio, kept);
  ASSERT_TRUE(ClickControl(kMain, "btn_edit"));
  ExpectToastOnEditor("播放文件不存在!");
  ASSERT_TRUE(WaitForControl("the transcript in the editor", kEditor, "richedit_sentence",
                             [&](const UiControl& c) { return c.text == heard; }));
  ASSERT_TRUE(ClickControl(kEditor, "btn_close"));
  ASSERT_TRUE(WaitForNoTitle(kEditor));
  fs::rename(kept, audio);

  // The finished row shows its file in the file manager; with none on the session bus, its
  // folder is opened instead.
  const std::size_t before = DesktopRequests().size();
  ASSERT_TRUE(ClickControl(kMain, "btn_open"));
  const auto asked = WaitForDesktopRequests(before + 2);
  ASSERT_EQ(asked.size(), before + 2) << Shot("open the subtitles' folder");
  EXPECT_NE(asked[before].find("FileManager1.ShowItems array:string:file:///"), std::string::npos)
      << asked[before];
  EXPECT_EQ(asked[before].find(".srt string:"), asked[before].size() - 12) << asked[before];
  EXPECT_EQ(asked[before + 1], "xdg-open " + subtitles.front().parent_path().string());
  ASSERT_TRUE(ClientRunning());

  // Deleting the finished row keeps its file; clearing the list leaves it empty.
  ASSERT_TRUE(ClickInRow("转换成功", "btn_delete"));
  ASSERT_TRUE(Confirm("确定要删除吗？删除后将无法恢复"));
  ASSERT_TRUE(WaitForWindow("one row left", [](const UiWindow& w) {
    return w.title == kMain && w.All("lbl_statu").size() == 1 &&
           w.All("lbl_statu").front()->text == "转换失败";
  }));
  EXPECT_TRUE(fs::exists(subtitles.front()));
  ASSERT_TRUE(ClickControl(kMain, "btn_clear_list"));
  ASSERT_TRUE(Confirm("确定要清空列表吗？清空后将无法恢复"));
  ASSERT_TRUE(WaitForControl("the list is empty", kMain, "lbl_empty",
                             [](const UiControl& c) { return c.Visible(); }));
  EXPECT_TRUE(RowStatuses().empty());
  EXPECT_TRUE(fs::exists(subtitles.front()));
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_TRUE(Dumps().empty());
}

// Under a window manager: a recording turned into text and deleted afterwards. 编辑 opens the
// result editor, which finds the recording gone as it is being made and says so on itself once
// it stands where it is shown, not over the navigation where it stood before.
TEST_F(SpeechToText, TheEditorOfADeletedRecordingSaysSoOnItself) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  const fs::path wav = Media() / "speech.wav";
  Capture("/usr/bin/espeak-ng", {"-w", wav.string(), kSpoken});
  const fs::path audio = Home() / "录音 二.mp3";
  ASSERT_TRUE(MakeMedia({"-i", wav.string(), audio.string()}));

  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(OpenPage("录音转文字", "添加音频文件"));
  ASSERT_TRUE(Choose("opt_output_txt", "opt_lan_eng"));
  ASSERT_TRUE(ClickControl(kMain, "btn_select_file"));
  ASSERT_TRUE(AnswerFileDialog(audio));
  ASSERT_TRUE(WaitForControl("the recording is listed", kMain, "lbl_file_name",
                             [](const UiControl& c) { return c.text == "录音 二.mp3"; }));
  ASSERT_TRUE(StartAndWatchItFly());
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  ASSERT_TRUE(WaitForWindow(
      "the row finished",
      [](const UiWindow& w) {
        return w.title == kMain && w.All("lbl_statu").size() == 1 &&
               w.All("lbl_statu").front()->text == "转换成功";
      },
      240s));

  fs::remove(audio);
  ASSERT_TRUE(ClickControl(kMain, "btn_edit"));
  ExpectToastOnEditor("播放文件不存在!");
  ASSERT_TRUE(ClickControl(kEditor, "btn_close"));
  ASSERT_TRUE(WaitForNoTitle(kEditor));
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_TRUE(Dumps().empty());
}

}  // namespace
}  // namespace journey
