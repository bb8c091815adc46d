/*
 * Checks the job requests built for text-to-speech: voice keys, music keys, whole page requests
 * and clip requests. The fixture supplies a store folder, a small catalogue and voice settings; a
 * test changes the settings, calls a builder and compares the JSON it returns, without starting a
 * job. Smaller key sets are compared as complete JSON strings, so an extra or missing key fails as
 * surely as a wrong value. Output names are compared with each other rather than with fixed text,
 * since what matters is when two requests share a file.
 */
#include "tts/TtsRequestBuilder.h"

#include "TtsTestCatalogue.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/JsonHelper.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class TtsRequestBuilderTest : public ::testing::Test {
 protected:
  // The store path has to be set before a preview is built, because the preview's output file lies
  // in the store's temporary folder.
  void SetUp() override {
    ASSERT_TRUE(SetStorePath(store.wstr()));
    tts_test::FillCatalogue(catalogue);
  }
  // An empty `fileId` stands for text typed on the page and gives page index 0; a given id marks a
  // listed file and gives 1. `plain` is the spoken text of such a file. The lookup passed in
  // accepts `localMusic` alone, so the music file need not exist on disk.
  TtsPageRequest Page(TtsRequestMode mode, const std::wstring& text, const std::string& fileId = {},
                      const std::wstring& plain = {}) {
    return BuildPageRequest(
        mode, text, plain, fileId, fileId.empty() ? 0 : 1, settings, catalogue,
        [this](const std::wstring& p) { return p == localMusic; },
        L"/out/输入文字转语音/你好_12月14日.mp3");
  }

  testing_support::TempFolder store;
  testing_support::TempFolder config;
  // Members are built in the order they are declared, so `config` must stay above `catalogue`,
  // which takes its path from it.
  CatalogueStore catalogue{config.Wide("cfg.ini")};
  TtsVoiceSettings settings;
  std::wstring localMusic = L"/home/u/音乐/bg.mp3";
};

TEST_F(TtsRequestBuilderTest, VoiceKeysForEveryKindOfVoiceId) {
  struct Case {
    const char* voiceId;
    const char* expected;
  };
  // The rates and volume are the defaults of `TtsVoiceSettings`, as only the voice id changes from
  // row to row. The expected keys are in alphabetical order because JsonCpp keeps object members
  // sorted.
  const Case cases[] = {
      {"xiaoyun",
       R"({"anchorType":0,"pitch_rate":"5","speech_rate":"10","voice":"xiaoyun","voicerole":"","voicestyle":"gentle","voicestyledegree":"1","volume":"5"})"},
      {"xiaoxiao_s1",
       R"({"anchorType":1,"pitch_rate":"5","speech_rate":"10","voice":"zh-CN-XiaoxiaoNeural","voicerole":"Girl","voicestyle":"cheerful","voicestyledegree":"2","volume":"5"})"},
      // A style without degree and role writes neither.
      {"xiaoxiao_s2",
       R"({"anchorType":1,"pitch_rate":"5","speech_rate":"10","voice":"zh-CN-XiaoxiaoNeural","voicestyle":"sad","volume":"5"})"},
      // A voice that vanished from the catalogue speaks as "device" without type or style.
      {"gone", R"({"pitch_rate":"5","speech_rate":"10","voice":"device","volume":"5"})"},
      {"", R"({"pitch_rate":"5","speech_rate":"10","voice":"device","volume":"5"})"},
  };
  for (const Case& c : cases) {
    settings.voiceId = c.voiceId;
    Json::Value params(Json::objectValue);
    FillVoiceKeys(params, settings, catalogue);
    EXPECT_EQ(JsonToString(params), c.expected) << c.voiceId;
  }
}

TEST_F(TtsRequestBuilderTest, MusicKeysForEachChoice) {
  struct Case {
    std::wstring music;
    const char* expected;
  };
  // Volume and text delay are written even without music, but `bg_delay` appears only together
  // with a source. A local file goes into `bg_music_file_path` and a catalogue entry's address
  // into `bg_music`. A path the lookup rejects counts as no music.
  const Case cases[] = {
      {L"NULL", R"({"bg_music_voice":"3","text_delay":"2"})"},
      {L"", R"({"bg_music_voice":"3","text_delay":"2"})"},
      {localMusic,
       R"({"bg_delay":"-1","bg_music_file_path":"/home/u/音乐/bg.mp3","bg_music_voice":"3","text_delay":"2"})"},
      {L"m1",
       R"({"bg_delay":"-1","bg_music":"https://cdn.example/m1.mp3","bg_music_voice":"3","text_delay":"2"})"},
      {L"m2", R"({"bg_music_voice":"3","text_delay":"2"})"},  // no address: no music
      {L"/gone/file.mp3", R"({"bg_music_voice":"3","text_delay":"2"})"},
  };
  settings.musicVolume = 3;
  settings.textDelay = L"2";
  settings.musicDelay = L"-1";
  for (const Case& c : cases) {
    settings.music = c.music;
    Json::Value params(Json::objectValue);
    FillMusicKeys(params, settings, catalogue,
                  [this](const std::wstring& p) { return p == localMusic; });
    EXPECT_EQ(JsonToString(params), c.expected);
  }
}

TEST_F(TtsRequestBuilderTest, PageRequestsByMode) {
  settings.voiceId = "xiaoxiao";
  settings.wav = true;
  const std::wstring text = L" 你好[break=500]&<世界> ";

  const TtsPageRequest convert = Page(kTtsConvert, text);
  EXPECT_EQ(convert.funcType, 26);
  EXPECT_EQ(JsonToString(convert.extra), R"({"fileId":"","pageIndex":0,"trylistenmode":0})");
  // The outer blanks are trimmed, the break tag turns into markup, and the user's own &, < and >
  // are escaped so that they cannot be read as markup.
  EXPECT_EQ(convert.params["input"].asString(), "你好<break time='500ms'/>&amp;&lt;世界&gt;");
  EXPECT_EQ(convert.params["format"].asString(), "wav");
  EXPECT_FALSE(convert.params.isMember("needsentences"));
  EXPECT_EQ(convert.params["wordscount"].asUInt(), 20u);  // the text as given, markup included
  EXPECT_EQ(convert.params["output"].asString(), "/out/输入文字转语音/你好_12月14日.mp3");

  // Both previews use function type 25 and differ from each other in `trylistenmode`: 1 for the
  // normal one, 2 for the short one, against 0 for a conversion.
  const TtsPageRequest preview = Page(kTtsPreview, text);
  const TtsPageRequest shortPreview = Page(kTtsShortPreview, text);
  EXPECT_EQ(preview.funcType, 25);
  EXPECT_TRUE(preview.params["needsentences"].asBool());
  EXPECT_EQ(JsonToString(shortPreview.extra), R"({"fileId":"","pageIndex":0,"trylistenmode":2})");
  // Identical previews name the same temporary file; a changed setting names another.
  EXPECT_EQ(preview.params["output"], Page(kTtsPreview, text).params["output"]);
  const std::string tempDir = WideToUtf8(GetStoreTempDir());
  // `rfind` with position 0 can match only at the start, so this checks that the path begins with
  // the temporary folder.
  EXPECT_EQ(preview.params["output"].asString().rfind(tempDir, 0), 0u);
  // The name has to depend on the settings as well as the text, otherwise a preview made at the
  // old speed would share its file with the new one.
  settings.speed = 11;
  EXPECT_NE(preview.params["output"], Page(kTtsPreview, text).params["output"]);

  // A listed file: no sentences, counted by its spoken text.
  const TtsPageRequest file = Page(kTtsPreview, L"[number=12]abc", "f-1", L"12abc");
  EXPECT_FALSE(file.params.isMember("needsentences"));
  EXPECT_EQ(file.params["wordscount"].asUInt(), 5u);
  EXPECT_EQ(JsonToString(file.extra), R"({"fileId":"f-1","pageIndex":1,"trylistenmode":1})");
}

TEST_F(TtsRequestBuilderTest, EffectAddressesAreEscapedAndListed) {
  settings.voiceId = "xiaoyun";
  const TtsPageRequest request = Page(kTtsPreview, L"[audio=e1]开始[audio=e1][audio=none]");
  // An effect used twice is listed once, in order of first use, and "none" is listed too.
  EXPECT_EQ(request.effectIds, (std::vector<std::string>{"e1", "none"}));
  EXPECT_NE(request.params["input"].asString().find("e.mp3?a=1&amp;b=&apos;2&apos;"),
            std::string::npos)
      << request.params["input"].asString();
}

TEST_F(TtsRequestBuilderTest, ClipRequestsNeverShareTheirFileWithAPreview) {
  settings.voiceId = "xiaoyun_x";
  TtsCommonKeys common{"/plug/", "qvdx", "test", "tok", "42", "dev-1"};
  const std::wstring text = L"短句[break=300]";
  // Same text, settings and common keys: only the preview flag differs, so the flag alone must
  // lead to another output file. Building the conversion again must give the same name.
  const TtsClipRequest preview = BuildClipRequest(text, true, settings, catalogue, common);
  const TtsClipRequest convert = BuildClipRequest(text, false, settings, catalogue, common);
  EXPECT_EQ(preview.funcType, 25);
  EXPECT_EQ(convert.funcType, 26);
  EXPECT_EQ(JsonToString(preview.extra), R"({"trylistenmode":1})");
  EXPECT_EQ(JsonToString(convert.extra), R"({"trylistenmode":0})");
  EXPECT_NE(preview.params["output"], convert.params["output"]);
  EXPECT_EQ(convert.params["output"],
            BuildClipRequest(text, false, settings, catalogue, common).params["output"]);
  for (const char* key : {"ffmpegpath", "channel", "subChannel", "loginToken", "id", "did"}) {
    EXPECT_TRUE(convert.params.isMember(key)) << key;
  }
  EXPECT_EQ(convert.params["did"].asString(), "dev-1");
  // The test sets only the voice, so the format, music volume and text delay checked here are the
  // values a clip gets by default.
  EXPECT_EQ(convert.params["format"].asString(), "mp3");
  EXPECT_EQ(convert.params["bg_music_voice"].asString(), "1");
  EXPECT_EQ(convert.params["text_delay"].asString(), "0");
  // A clip asks for sentences even when converting, unlike a page conversion, which leaves the key
  // out.
  EXPECT_TRUE(convert.params["needsentences"].asBool());
  EXPECT_TRUE(convert.params["isvideodubbing"].asBool());
  // Two characters plus the eleven of the tag: clips count the text with its markup.
  EXPECT_EQ(convert.params["wordscount"].asUInt(), 13u);
}

}  // namespace
