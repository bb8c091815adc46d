// A person chooses a new output folder through the folder dialog; the choice holds after the
// client is closed and started again, and conversions land there.
#include "journey/JourneyFixture.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace journey {
namespace {

class OutputFolder : public Journey {
 protected:
  // 更改 beside the output path, the folder answered in the dialog, until the page shows it.
  void ChooseThroughTheDialog(const fs::path& folder) {
    ASSERT_TRUE(ClickControl(kMain, "btn_modify_path"));
    ASSERT_TRUE(AnswerFileDialog(folder));
    ASSERT_TRUE(
        WaitForControl("the page shows the folder", kMain, "edit_output_path",
                       [&](const UiControl& c) { return c.text.rfind(folder.string(), 0) == 0; }));
  }
};

TEST_F(OutputFolder, ANewFolderChosenInTheDialogHoldsAfterARestart) {
  const fs::path chosen = Home() / "我的 配音";
  fs::create_directories(chosen);
  ASSERT_TRUE(StartClient());
  ASSERT_NO_FATAL_FAILURE(ChooseThroughTheDialog(chosen));
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_TRUE(Dumps().empty());

  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(
      WaitForControl("the folder after a restart", kMain, "edit_output_path",
                     [&](const UiControl& c) { return c.text.rfind(chosen.string(), 0) == 0; }));
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(ClickToType(kMain, "richedit_text"));
  x.Type("Hello there.");
  ASSERT_TRUE(WaitForControl("the text typed", kMain, "richedit_text",
                             [](const UiControl& c) { return c.text == "Hello there."; }));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  ASSERT_FALSE(WaitForNewFile(chosen, ".mp3").empty());
  EXPECT_TRUE(FilesWithExtension(DefaultOutputFolder(), ".mp3").empty());
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
}

// Files of the user's own that bear the names programs give a file made to try whether a folder
// takes one: the client tries its data folder at every start, and a folder chosen as the output
// folder when it is chosen. Each is there with its bytes afterwards.
TEST_F(OutputFolder, ChoosingAFolderLeavesTheUsersFilesInItAsTheyWere) {
  const fs::path chosen = Home() / "我的文件";
  fs::create_directories(chosen);
  fs::create_directories(UserFolder());
  const std::vector<std::pair<fs::path, std::string>> own = {
      {UserFolder() / ".write-test", "a note kept in the data folder"},
      {chosen / ".qv-write-test", "a note kept with the recordings"},
      {chosen / "QvAudioTestRight.txt", "a list kept with the recordings"},
  };
  for (const auto& [path, bytes] : own) std::ofstream(path, std::ios::binary) << bytes;
  ASSERT_TRUE(StartClient());
  ASSERT_NO_FATAL_FAILURE(ChooseThroughTheDialog(chosen));
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  for (const auto& [path, bytes] : own) EXPECT_EQ(testing_support::ReadBytes(path), bytes) << path;
}

}  // namespace
}  // namespace journey
