// Recognition from the dubbing page: the media plug-in is checked first, and a refused
// recognition says the recogniser's reason.
#include "DubbingPageFixture.h"
#include "Task/FFMpegFuncTask.h"
#include "base/Encoding.h"
#include "dubbing/TimeAxisUI.h"

#include <gtest/gtest.h>

#include <string>

using namespace dubbing_page;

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
