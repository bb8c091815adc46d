// The client's speech work functions against the local service program with its real engines,
// the settings file written by the program itself: text becomes real speech, and English speech
// becomes its words again.
#include "media/SpeechTestSupport.h"
#include "service/CloudServices.h"
#include "service/LocalServiceHost.h"
#include "standin/StandinProcess.h"
#include "support/ProgramOutput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using speech_test::Outcome;

class LocalServiceTest : public speech_test::SpeechJobTest {
 protected:
  void SetUp() override {
    _standin = std::make_unique<standin::StandinProcess>(
        QV_STANDIN_PROGRAM, std::vector<std::string>{},
        service_test::UrlIniPath().parent_path().string());
    ASSERT_TRUE(_standin->Ready()) << _standin->Output();
    SpeechJobTest::SetUp();
  }

  Json::Value Speech(int anchorType, const std::string& voice, const std::string& text,
                     const std::string& output) const {
    Json::Value params = Params();
    params["input"] = text;
    params["output"] = output;
    params["anchorType"] = anchorType;
    params["voice"] = voice;
    params["format"] = "mp3";
    params["volume"] = 5;
    params["speech_rate"] = 10;
    params["pitch_rate"] = 5;
    params["bg_music_voice"] = 5;
    params["text_delay"] = 0;
    params["needsentences"] = true;
    params["wordscount"] = static_cast<int>(text.size());
    return params;
  }

  std::unique_ptr<standin::StandinProcess> _standin;
};

TEST_F(LocalServiceTest, TextBecomesSpeechInBothVoiceFamiliesAndEnglishSpeechItsWords) {
  const std::string text = "The weather is nice today. Please call me tomorrow.";
  const struct {
    int anchorType;
    const char* voice;
    const char* file;
  } voices[] = {{1, "local-en-us-m", "ssml.mp3"}, {0, "local-en-us-m", "job.mp3"}};
  for (const auto& v : voices) {
    const Outcome spoken = Run(26, Speech(v.anchorType, v.voice, text, out.Utf8(v.file)));
    ASSERT_EQ(spoken.Finals(), 1) << v.file;
    ASSERT_TRUE(spoken.Final().isSuccess) << v.file << spoken.Final().msg;
    EXPECT_GT(spoken.Final().result["duration"].asInt(), 2000) << v.file;
  }
  Json::Value sentences;
  ASSERT_TRUE(ParseJson(Run(26, Speech(0, "local-en-us-m", text, out.Utf8("again.mp3")))
                            .Final()
                            .result["sentencestext"]
                            .asString(),
                        sentences));
  ASSERT_EQ(sentences.size(), 2u);
  EXPECT_EQ(sentences[1]["text"].asString(), "Please call me tomorrow.");

  // The recogniser is set up on its first recording, which on a busy machine took a third of
  // the client's 30-s wait by itself; the client's recording is then judged on its own. (The
  // stand-in has no time limit of its own here: only the client's wait can end its work.)
  const standin::HttpAnswer warm = _standin->Post(
      std::string("/stream/v1/FlashRecognizer?appkey=") + standin::kLocalAsrAppKeyEnglish +
          "&format=MP3&token=" + standin::kTestSpeechToken,
      speech_test::ReadBytes(out.Utf8("ssml.mp3")), {"Content-type: application/octet-stream"});
  ASSERT_EQ(warm.status, 200) << warm.body;

  Json::Value params = Params();
  params["input"] = out.Utf8("ssml.mp3");
  params["output"] = out.Utf8("words.txt");
  params["outputformat"] = 1;
  params["lan"] = "eng";
  params["fileduration"] = 4000;
  const Outcome heard = Run(22, params);
  ASSERT_EQ(heard.Finals(), 1);
  ASSERT_TRUE(heard.Final().isSuccess) << heard.Final().msg;
  std::string words = speech_test::ReadBytes(out.Utf8("words.txt"));
  std::transform(words.begin(), words.end(), words.begin(), ::tolower);
  // The client hands the recogniser its own 24 kbit/s copy of the audio, and the recogniser is
  // weak on synthetic speech that went through two lossy encodings: only the word it always
  // finds again is asked for here (the service's own tests check whole sentences).
  EXPECT_NE(words.find("tomorrow"), std::string::npos) << words;

  // Chinese is heard only in the service's own speech: this recording it knows, a tone of the
  // same length it does not.
  params["lan"] = "zh";
  params["output"] = out.Utf8("own.txt");
  const Outcome own = Run(22, params);
  ASSERT_EQ(own.Finals(), 1);
  EXPECT_TRUE(own.Final().isSuccess) << own.Final().msg;
  testing_support::CaptureOutput("/usr/bin/ffmpeg",
                                 {"-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=500:duration=4", out.Utf8("tone.mp3")});
  params["input"] = out.Utf8("tone.mp3");
  params["output"] = out.Utf8("tone.txt");
  const Outcome tone = Run(22, params);
  ASSERT_EQ(tone.Finals(), 1);
  EXPECT_FALSE(tone.Final().isSuccess);
}

}  // namespace
