// A person chooses a new output folder through the folder dialog; the choice holds after the
// client is closed and started again, and conversions land there.
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

class OutputFolder : public Journey {};

TEST_F(OutputFolder, ANewFolderChosenInTheDialogHoldsAfterARestart) {
  const fs::path chosen = Home() / "我的 配音";
  fs::create_directories(chosen);
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(ClickControl(kMain, "btn_modify_path"));
  ASSERT_TRUE(AnswerFileDialog(chosen));
  ASSERT_TRUE(
      WaitForControl("the page shows the folder", kMain, "edit_output_path",
                     [&](const UiControl& c) { return c.text.rfind(chosen.string(), 0) == 0; }));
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

}  // namespace
}  // namespace journey
