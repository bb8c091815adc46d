// The words of a picture are recognised on the picture-text tool and handed to the speech editor,
// which shows them ready to be spoken and has the keys.
#include "journey/JourneyFixture.h"

#include <algorithm>

namespace journey {
namespace {

constexpr char kEarlier[] = "早先写下的一句话。";

class PictureText : public Journey {};

TEST_F(PictureText, RecognisedWordsOfAPictureGoToTheSpeechEditor) {
  const fs::path folder = Home() / "图片 素材";
  fs::create_directories(folder);
  const fs::path picture = folder / "文字 图片.png";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=white:s=800x200", "-vf",
                         "drawtext=fontfile=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc:"
                         "text='Hello World':fontsize=64:fontcolor=black:x=(w-tw)/2:y=(h-th)/2",
                         "-frames:v", "1", picture.string()}));

  ASSERT_TRUE(StartClient());
  // Words typed earlier are in the speech editor.
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, kEarlier));

  // The tool sits in the tree's tool box group, which a person opens when it is closed.
  const auto windows = Windows();
  if (std::none_of(windows.begin(), windows.end(), [](const UiWindow& w) {
        return w.title == kMain && !w.WithText("图片文字识别").empty();
      })) {
    ASSERT_TRUE(ClickText(kMain, "工具箱"));
  }
  ASSERT_TRUE(ClickText(kMain, "图片文字识别"));
  ASSERT_TRUE(ClickControl(kMain, "btn_select_file", "添加图片"));
  ASSERT_TRUE(AnswerFileDialog(picture));
  const auto recognised = WaitForControl(
      "the words recognised", kMain, "richedit_src_text",
      [](const UiControl& c) { return c.text.find("Hello World") != std::string::npos; }, 120s);
  ASSERT_TRUE(recognised);

  // The earlier words are replaced only when the person says so.
  ASSERT_TRUE(ClickControl(kMain, "btn_text_to_audio"));
  ASSERT_TRUE(Confirm("智能配音的编辑框里已有文字，要用识别出的文字替换它吗？"));
  ASSERT_TRUE(WaitForControl("the speech editor shows the words", kMain, "richedit_text",
                             [&](const UiControl& c) { return c.text == recognised->text; }));
  EXPECT_TRUE(WaitForControl("the speech editor's page is chosen", kMain, "lbl_title",
                             [](const UiControl& c) { return c.text == "智能配音"; }));
  // The keys went with the words: what is typed next lands among them.
  x.Type("ZQ");
  EXPECT_TRUE(WaitForControl(
      "the letters typed in the speech editor", kMain, "richedit_text",
      [](const UiControl& c) { return c.Focused() && c.text.find("ZQ") != std::string::npos; }))
      << Shot("the letters typed after 转为语音 lost");
  EXPECT_EQ(QuitThroughClosePrompt(), 0);
  EXPECT_TRUE(Dumps().empty());
}

}  // namespace
}  // namespace journey
