// What a conversion leaves where a person looks: nothing of a run that was killed midway,
// output names that `ls` and the file managers show, and a word when nothing can open them.
#include "journey/JourneyFixture.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace journey {
namespace {

class LeftBehind : public Journey {};

// The dead runs' records of what they made, which the next start reads and then removes.
std::vector<fs::path> RunRecords(const fs::path& folder) {
  std::vector<fs::path> records;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".run") records.push_back(entry.path());
  }
  return records;
}

TEST_F(LeftBehind, AClientKilledDuringVideoToAudioLeavesNoFFmpegAndNoPartAfterTheNextStart) {
  // A hundred minutes of sound: FFmpeg is still at work well after the client is killed.
  const fs::path video = Media() / "长 视频.mkv";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=blue:size=64x64:rate=1", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=8000", "-t", "6000", "-c:v", "libx264",
                         "-preset", "ultrafast", "-c:a", "pcm_s16le", video.string()}));
  ASSERT_GT(Probe(video).seconds, 5000);
  const fs::path output = DefaultOutputFolder();

  // Starts converting the video and kills the client while FFmpeg writes its part.
  const auto convertAndKill = [&](const std::string& step) {
    ASSERT_TRUE(ListVideoOnVideoToAudio(video, "长 视频.mkv"));
    ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
    // The first start installs the media plug-in behind a modal progress box.
    ASSERT_TRUE(WaitForNoTitle("ProgressWnd007", 120s));
    // The client makes the part before FFmpeg starts writing into it.
    ASSERT_TRUE(PollUntil([&] { return StagingFileWritten(output); }, 120s)) << Shot(step);
    ASSERT_FALSE(ProcessesNaming(video.string()).empty()) << "FFmpeg finished already";
    ASSERT_TRUE(KillClientWith(SIGKILL));
    // FFmpeg ends with its client instead of finishing a hidden part for nobody.
    EXPECT_TRUE(PollUntil([&] { return ProcessesNaming(video.string()).empty(); }, 10s))
        << ::testing::PrintToString(ProcessesNaming(video.string()));
  };

  ASSERT_TRUE(StartClient());
  ASSERT_NO_FATAL_FAILURE(convertAndKill("FFmpeg writes its part"));

  // The next start takes the part away; nothing of the conversion is left.
  ASSERT_TRUE(StartClient());
  EXPECT_TRUE(PollUntil([&] { return StagingFiles(output).empty(); }, 30s))
      << ::testing::PrintToString(StagingFiles(output));
  EXPECT_EQ(FilesWithExtension(output, ".mp3"), std::vector<fs::path>{});
  EXPECT_EQ(ProcessesNaming(video.string()), std::vector<std::string>{});

  // Killed again; before the next start the part's folder is moved away and a link to a folder
  // of the user's, with a file under the part's very name, takes its place.
  ASSERT_NO_FATAL_FAILURE(convertAndKill("FFmpeg writes its part again"));
  const std::vector<fs::path> parts = StagingFiles(output);
  ASSERT_EQ(parts.size(), 1u);
  const fs::path subFolder = parts[0].parent_path();
  const fs::path users = Home() / "我的音频";
  fs::create_directories(users);
  const fs::path mine = users / parts[0].filename();
  std::ofstream(mine, std::ios::binary) << "the user's own recording";
  fs::rename(subFolder, Home() / "移走的文件夹");
  fs::create_directory_symlink(users, subFolder);

  ASSERT_TRUE(StartClient());
  // Done once the dead run's record is gone.
  EXPECT_TRUE(PollUntil([&] { return RunRecords(UserFolder() / "Jobs").empty(); }, 30s))
      << ::testing::PrintToString(RunRecords(UserFolder() / "Jobs"));
  std::ifstream in(mine, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the user's own recording");
  EXPECT_TRUE(fs::is_symlink(subFolder));
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
}

// A preview (试听一下) keeps its speech, and its sentences with the user's text, in the store's
// Temp only while the client runs: the exit takes them, and after a kill the next start does.
// The user's own file there stays.
TEST_F(LeftBehind, APreviewsSpeechGoesFromTheStoresTempWithTheClient) {
  const fs::path temp = Home() / "qvdxVuzad" / "Temp";
  fs::create_directories(temp);
  std::ofstream(temp / "我的草稿.txt") << "the user's own draft";
  const auto names = [&temp] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(temp)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  };
  const auto preview = [&](const std::string& step) {
    ASSERT_TRUE(WaitForVoice(kMain));
    ASSERT_TRUE(PasteIntoEditor(kMain, "退出清理测试一。"));
    ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
    // The speech, once no part is left.
    ASSERT_TRUE(PollUntil(
        [&] { return StagingFiles(temp).empty() && FilesWithExtension(temp, ".mp3").size() == 1; },
        240s))
        << Shot(step) << ::testing::PrintToString(names());
  };

  ASSERT_TRUE(StartClient());
  ASSERT_NO_FATAL_FAILURE(preview("a preview"));
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"我的草稿.txt"});

  ASSERT_TRUE(StartClient());
  ASSERT_NO_FATAL_FAILURE(preview("a preview before the kill"));
  ASSERT_TRUE(KillClientWith(SIGKILL));
  ASSERT_TRUE(StartClient());
  EXPECT_TRUE(PollUntil([&] { return RunRecords(UserFolder() / "Jobs").empty(); }, 30s))
      << ::testing::PrintToString(RunRecords(UserFolder() / "Jobs"));
  EXPECT_EQ(names(), std::vector<std::string>{"我的草稿.txt"});
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
}

TEST_F(LeftBehind, SpeechOfATextBeginningWithDotsGetsANameLsShows) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, "...然后他笑了。"));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));

  // The finished file, whatever its name: hidden or not, but no staging file.
  const fs::path folder = DefaultOutputFolder();
  fs::path made;
  PollUntil(
      [&] {
        for (const fs::path& file : FilesWithExtension(folder, ".mp3")) {
          if (file.filename().string().rfind(".qvpart", 0) != 0) made = file;
        }
        return !made.empty();
      },
      240s);
  ASSERT_FALSE(made.empty()) << Shot("speech converted");
  const std::string name = made.filename().string();
  EXPECT_EQ(name.rfind("然后", 0), 0u) << name;
  // What a person sees of the folder.
  const std::string listed = Capture("/bin/ls", {made.parent_path().string()});
  EXPECT_NE(listed.find(name), std::string::npos) << name << " not in:\n" << listed;

  // On a desktop where no program takes the file and no file manager answers, 播放 and 打开 in
  // the task list say so, and the log says which file.
  DesktopProgram("xdg-open", 3);
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  ASSERT_TRUE(WaitForControl(
      "the finished row", kMain, "lbl_statu",
      [](const UiControl& c) { return c.text == "转换成功"; }, 60s));
  const auto toldNoProgram = [](const UiWindow& w) {
    return std::any_of(w.controls.begin(), w.controls.end(),
                       [](const UiControl& c) { return c.text == "找不到可以打开该文件的程序"; });
  };
  for (const char* button : {"btn_play", "btn_open"}) {
    ASSERT_TRUE(WaitForNoTitle("ShowToastWnd007"));
    const std::size_t before = DesktopRequests().size();
    ASSERT_TRUE(ClickControl(kMain, button));
    EXPECT_TRUE(
        WaitForWindow(std::string("no program takes the file after ") + button, toldNoProgram));
    Shot(std::string("no program takes the file after ") + button);
    EXPECT_GT(DesktopRequests().size(), before);
  }
  EXPECT_TRUE(PollUntil(
      [&] { return ClientLog().find("no program of the desktop opened") != std::string::npos; },
      30s));

  // A busy desktop whose opener gives up only after six seconds: the user still hears of it.
  DesktopProgram("xdg-open", 3, 6);
  ASSERT_TRUE(WaitForNoTitle("ShowToastWnd007"));
  ASSERT_TRUE(ClickControl(kMain, "btn_play"));
  EXPECT_TRUE(WaitForWindow("no program takes the file, told late", toldNoProgram));
  Shot("no program takes the file, told late");

  // 官网 with no browser: the user is told, and the log says which address.
  const auto toldNoBrowser = [](const UiWindow& w) {
    return std::any_of(w.controls.begin(), w.controls.end(),
                       [](const UiControl& c) { return c.text == "找不到可以打开网页的浏览器"; });
  };
  ASSERT_TRUE(WaitForNoTitle("ShowToastWnd007"));
  const std::size_t before = DesktopRequests().size();
  ASSERT_TRUE(ClickControl(kMain, "btn_official_web"));
  EXPECT_TRUE(WaitForWindow("no browser opens the web site", toldNoBrowser));
  Shot("no browser opens the web site");
  const auto asked = DesktopRequests();
  ASSERT_GT(asked.size(), before);
  EXPECT_EQ(asked.back().rfind("xdg-open https://", 0), 0u) << asked.back();
  EXPECT_TRUE(PollUntil(
      [&] { return ClientLog().find("no browser opened https://") != std::string::npos; }, 30s));
}

}  // namespace
}  // namespace journey
