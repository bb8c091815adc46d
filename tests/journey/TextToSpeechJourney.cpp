// The speech editor as a person uses it: Chinese text pasted in, a pause from the pause picker,
// conversions to MP3, and their rows in the task list.
#include "journey/JourneyFixture.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace journey {
namespace {

constexpr char kSpokenText[] = "今天天气很好，我们一起去公园散步吧。";

class TextToSpeech : public Journey {};

TEST_F(TextToSpeech, PastedChineseWithATwoSecondPauseBecomesALongerMp3AndTaskRows) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, kSpokenText));

  const fs::path output = DefaultOutputFolder();
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  const fs::path plain = WaitForNewFile(output, ".mp3");
  ASSERT_FALSE(plain.empty());
  const MediaFacts plainFacts = Probe(plain);
  EXPECT_EQ(plainFacts.audioStreams, 1);

  // The pause goes where the caret is: at the end of the sentence.
  ASSERT_TRUE(ClickToType(kMain, "richedit_text"));
  x.Key("ctrl+End");
  ASSERT_TRUE(ClickControl(kMain, "btn_insert_pause"));
  ASSERT_TRUE(WaitForTitle("插入停顿"));
  ASSERT_TRUE(ClickControl("插入停顿", "btn_7", "2秒"));
  ASSERT_TRUE(WaitForNoTitle("插入停顿"));
  ASSERT_TRUE(WaitForControl("pause in the text", kMain, "richedit_text", [](const UiControl& c) {
    return c.text.size() > std::string(kSpokenText).size() && c.text.find("2") != std::string::npos;
  }));

  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  const fs::path paused = WaitForNewFile(output, ".mp3", {plain});
  ASSERT_FALSE(paused.empty());
  const MediaFacts pausedFacts = Probe(paused);
  EXPECT_EQ(pausedFacts.audioStreams, 1);
  EXPECT_NEAR(pausedFacts.seconds - plainFacts.seconds, 2.0, 0.5)
      << plain << " " << plainFacts.seconds << " s, " << paused << " " << pausedFacts.seconds
      << " s";

  // Both conversions are listed, finished, in the task list.
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  const auto list = WaitForWindow(
      "two finished rows",
      [](const UiWindow& w) {
        if (w.title != kMain) return false;
        const auto statuses = w.All("lbl_statu");
        return statuses.size() == 2 &&
               std::all_of(statuses.begin(), statuses.end(),
                           [](const UiControl* c) { return c->text == "转换成功"; });
      },
      60s);
  ASSERT_TRUE(list);
  const auto names = list->All("lbl_file_name");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_FALSE(names[0]->text.empty());

  // Emptied, the list shows its notice; the pictures that flew to it at each start have gone,
  // and nothing lies over it (a window that encloses the main window is its shadow, beneath it).
  ASSERT_TRUE(ClickControl(kMain, "btn_clear_list"));
  ASSERT_TRUE(Confirm("确定要清空列表吗？清空后将无法恢复"));
  ASSERT_TRUE(WaitForControl("the list is empty", kMain, "lbl_empty",
                             [](const UiControl& c) { return c.Visible(); }));
  EXPECT_TRUE(WaitForNoTitle("animate", 10s));
  const std::vector<UiWindow> windows = Windows();
  const auto main = std::find_if(windows.begin(), windows.end(),
                                 [](const UiWindow& w) { return w.title == kMain; });
  ASSERT_NE(main, windows.end());
  const UiControl* area = main->Find("tab_workspace");
  ASSERT_NE(area, nullptr);
  const Box& b = area->box;
  for (const UiWindow& w : windows) {
    const Box& a = w.box;
    if (&w == &*main || a.Contains(main->box)) continue;
    const bool over = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    EXPECT_FALSE(over) << "\"" << w.title << "\" (" << w.cls
                       << ") over the empty list: " << Shot("the empty list");
  }
}

// Somebody puts a file under the conversion's name while the service speaks: that file stays,
// the speech takes the next free name, and the task list's row names the speech's file, not the
// one that took its name.
TEST_F(TextToSpeech, AFileThatTakesTheNameMeanwhileStaysAndTheRowNamesTheSpeech) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, kSpokenText));
  // The service is held, as a busy one is, so the job waits for its speech.
  const pid_t servicePid = service->Child().Pid();
  ASSERT_EQ(::kill(servicePid, SIGSTOP), 0);
  struct GoOn {
    pid_t pid;
    ~GoOn() { ::kill(pid, SIGCONT); }
  } goOn{servicePid};
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  // The job's picture flies onto 任务列表 at the start and takes a click on it until it lands,
  // which takes seconds on a crowded machine: a person clicks once the list's count shows and
  // the picture has landed.
  ASSERT_TRUE(WaitForWindow("the job counted", [](const UiWindow& w) {
    const UiControl* badge = w.title == kMain ? w.Find("lbl_not_view_tip") : nullptr;
    return badge && badge->Visible();
  }));
  ASSERT_TRUE(WaitForNoTitle("animate", 60s));
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  const auto running = WaitForWindow("the running row", [](const UiWindow& w) {
    const auto names = w.All("lbl_file_name");
    return w.title == kMain && names.size() == 1 && names[0]->text.ends_with(".mp3");
  });
  ASSERT_TRUE(running);
  const std::string asked = running->All("lbl_file_name")[0]->text;
  // The job has made its folder (the page's own, in the output folder); its speech waits for
  // the service.
  fs::path folder;
  ASSERT_TRUE(PollUntil(
      [&] {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(DefaultOutputFolder(), error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
          if (it->path().filename() == "输入文字转语音") folder = it->path();
        }
        return !folder.empty();
      },
      60s));
  ASSERT_FALSE(fs::exists(folder / asked)) << asked;
  { std::ofstream(folder / asked) << "somebody's"; }
  ASSERT_EQ(::kill(servicePid, SIGCONT), 0);

  const std::string numbered = asked.substr(0, asked.size() - 4) + "(2).mp3";
  const auto finished = WaitForWindow(
      "the finished row",
      [](const UiWindow& w) {
        const auto statuses = w.All("lbl_statu");
        return w.title == kMain && statuses.size() == 1 && statuses[0]->text == "转换成功";
      },
      240s);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->All("lbl_file_name")[0]->text, numbered)
      << Shot("the row after a numbered commit");
  EXPECT_EQ(Probe(folder / numbered).audioStreams, 1);
  std::ifstream planted(folder / asked);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(planted), {}), "somebody's");
}

// The sensitive-word check from the client's first moments: asked for before logging in, it logs
// in through the phone panel and then shows the text with the library's word marked; what is
// typed in its copy and confirmed comes back to the editor, which has the keys again: a letter
// and Return land there and start nothing.
TEST_F(TextToSpeech, TheSensitiveWordCheckLogsInThenMarksTheWordAndGivesTheTextBack) {
  constexpr char kLogin[] = "用户登录";
  constexpr char kChecked[] = "ShowSensitiveWordsWnd";
  constexpr char kText[] = "本品牌是国家级产品";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, kText));
  ASSERT_TRUE(ClickControl(kMain, "btn_sensitive_word"));
  ASSERT_TRUE(WaitForTitle(kLogin, 60s));
  ASSERT_TRUE(ClickControl(kLogin, "btn_phone_login"));
  ASSERT_TRUE(ClickToType(kLogin, "edit_login_phone"));
  x.Type("13800138000");
  ASSERT_TRUE(WaitForControl("the number typed", kLogin, "edit_login_phone",
                             [](const UiControl& c) { return c.text == "13800138000"; }));
  ASSERT_TRUE(ClickToType(kLogin, "edit_login_ver_code"));
  x.Type("2468");
  ASSERT_TRUE(WaitForControl("the code typed", kLogin, "edit_login_ver_code",
                             [](const UiControl& c) { return c.text == "2468"; }));
  // Return in the code field is the login button's.
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle(kLogin, 60s));

  const auto checked = WaitForWindow(
      "the check shows the word marked",
      [&](const UiWindow& w) {
        const UiControl* marked = w.Find("text_sensitive_words");
        return w.title == kChecked && w.active && marked != nullptr &&
               marked->text.find("国家级") != std::string::npos &&
               marked->text.find("ff2e2e") != std::string::npos;
      },
      60s);
  ASSERT_TRUE(checked) << Shot("no sensitive-word window");
  Shot("the sensitive word marked");
  ASSERT_TRUE(ClickToType(kChecked, "richedit_text"));
  x.Key("ctrl+End");
  x.Type("ok");
  ASSERT_TRUE(
      WaitForControl("typed into the copy", kChecked, "richedit_text",
                     [&](const UiControl& c) { return c.text == std::string(kText) + "ok"; }));
  ASSERT_TRUE(ClickControl(kChecked, "btn_ok"));
  ASSERT_TRUE(WaitForNoTitle(kChecked));
  ASSERT_TRUE(WaitForControl(
      "the confirmed copy in the editor, with the keys", kMain, "richedit_text",
      [&](const UiControl& c) { return c.text == std::string(kText) + "ok" && c.Focused(); }));
  x.Key("ctrl+End");
  x.Type("Z");
  x.Key("Return");
  x.Type("Q");
  ASSERT_TRUE(WaitForControl(
      "a letter and Return after the check land in the editor", kMain, "richedit_text",
      [&](const UiControl& c) {
        return c.text.rfind(std::string(kText) + "okZ", 0) == 0 &&
               c.text.size() > std::string(kText).size() + 3 && c.text.back() == 'Q';
      }))
      << Shot("typing after the check lost");
  for (const UiWindow& w : Windows()) {
    EXPECT_TRUE(w.title == kMain || w.title.empty() || !w.active)
        << "Return opened " << w.title << ": " << Shot("Return acted");
  }
}

}  // namespace
}  // namespace journey
