#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <map>

#include "platform/IniFile.h"
#include "service/LocalFonts.h"
#include "service/LocalServiceHost.h"
#include "service/MakerCatalogues.h"
#include "service/ServiceSupport.h"
#include "standin/StandinProcess.h"

namespace standin {
namespace {

TEST(QvServiceStandin, PointsEverySettingAtItsPortAndStopsWhenItsInputCloses) {
  StandinProcess standin(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(standin.Ready()) << standin.Output();
  const std::string ini = standin.ConfigFolder().Utf8("QvAudioUrl.ini");
  std::ifstream in(ini);
  const auto file = platform::IniFile::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  const std::wstring host = L"http://127.0.0.1:" + std::to_wstring(standin.Port());
  // Only api_domain ends in a slash; the other domains must equal the bare host, so a slash added
  // to those would fail the loop below.
  EXPECT_EQ(file.Get(L"Param", L"api_domain").value_or(L""), host + L"/");
  for (const wchar_t* key :
       {L"storage_domain", L"ocr_domain", L"speech_domain", L"ssml_domain", L"download_domain"}) {
    EXPECT_EQ(file.Get(L"Param", key).value_or(L""), host) << key;
  }
  for (const wchar_t* key :
       {L"sign_salt", L"client_apikey", L"tts_appkey", L"asr_appkey", L"asr_appkey_en"}) {
    // Only presence is checked here, so the values may change without touching this test.
    EXPECT_FALSE(file.Get(L"Param", key).value_or(L"").empty()) << key;
  }
  EXPECT_TRUE(standin.StopByClosingInput(std::chrono::seconds(60)));
}

TEST(QvServiceStandin, KeepsTheOtherLinesOfAnExistingSettingsFile) {
  StandinProcess first(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(first.Ready());
  const std::string ini = first.ConfigFolder().Utf8("QvAudioUrl.ini");
  // This must come after Ready(), because starting writes the same file and could otherwise
  // overwrite the text prepared here. The text holds a foreign section, a foreign key in [Param]
  // and an old api_domain.
  first.ConfigFolder().Write("QvAudioUrl.ini",
                             "[Other]\nkeep=1\n[Param]\napi_domain=https://old.example/\nmine=2\n");
  first.StopByClosingInput(std::chrono::seconds(60));
  // The next start on the same folder rewrites only its own keys.
  std::string error;
  // The second start is a host inside the test process, writing into the folder that `first` still
  // keeps although its program has been stopped.
  LocalServiceHost host;
  LocalServiceHost::Options options;
  ASSERT_TRUE(host.Start(options));
  ASSERT_TRUE(host.WriteSettings(first.ConfigFolder().str(), error)) << error;
  std::ifstream in(ini);
  const auto file = platform::IniFile::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(file.Get(L"Other", L"keep").value_or(L""), L"1");
  EXPECT_EQ(file.Get(L"Param", L"mine").value_or(L""), L"2");
  EXPECT_EQ(file.Get(L"Param", L"api_domain").value_or(L""),
            L"http://127.0.0.1:" + std::to_wstring(host.Port()) + L"/");
}

TEST(QvServiceStandin, ExitsWithTwoWhenThePortIsTaken) {
  StandinProcess first(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(first.Ready());
  StandinProcess second(QV_STANDIN_PROGRAM, {"--port", std::to_string(first.Port())});
  EXPECT_FALSE(second.Ready());
  ASSERT_TRUE(second.Child().WaitForExit(std::chrono::seconds(60)));
  // A taken port has its own exit code, 2, apart from the 1 that a refused argument gives in the
  // time limit test.
  EXPECT_EQ(second.Child().ExitCode(), 2);
  EXPECT_NE(second.Output().find("already in use"), std::string::npos) << second.Output();
  // The first one still serves.
  EXPECT_EQ(first.Post("/home/singlecheck", "").status, 200);
}

// 0 is no bound of its own (what the engines' tests start it with); what is no number of seconds
// is refused.
TEST(QvServiceStandin, TakesItsTimeLimitFromItsCaller) {
  // "5s" begins with a valid number, so the program has to check the whole text and not just its
  // leading digits.
  const struct {
    const char* limit;
    bool starts;
  } cases[] = {{"0", true}, {"25", true}, {"", false}, {"-1", false}, {"5s", false}};
  for (const auto& c : cases) {
    StandinProcess standin(QV_STANDIN_PROGRAM, {"--time-limit", c.limit});
    EXPECT_EQ(standin.Ready(), c.starts) << "'" << c.limit << "' " << standin.Output();
    // A process that started keeps running, so waiting for its exit would only use up the 60
    // seconds.
    if (c.starts) continue;
    ASSERT_TRUE(standin.Child().WaitForExit(std::chrono::seconds(60))) << c.limit;
    EXPECT_EQ(standin.Child().ExitCode(), 1) << c.limit;
  }
}

TEST(QvServiceStandin, EndsOnTerminationSignal) {
  StandinProcess standin(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(standin.Ready());
  ASSERT_EQ(kill(standin.Child().Pid(), SIGTERM), 0);
  ASSERT_TRUE(standin.Child().WaitForExit(std::chrono::seconds(60)));
  // Code 0 means the program handles the signal and leaves in the normal way; the default action
  // of SIGTERM would end it without an exit code of its own.
  EXPECT_EQ(standin.Child().ExitCode(), 0);
}

TEST(QvServiceStandin, ServesItsCataloguesAndTheFilesTheyName) {
  StandinProcess standin(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(standin.Ready());
  for (const char* path : {kBgMusicCataloguePath, kAudioEffectCataloguePath}) {
    // The path constants have no leading slash, so it is added here. A reply without a code reads
    // as 0 and fails the next check.
    const Json::Value reply = ParseJsonText(standin.Post(std::string("/") + path, "").body);
    ASSERT_EQ(reply["code"].asInt(), 1) << path;
    const Json::Value& item = reply["data"][0]["childList"][0];
    const std::string url = item["path"].asString();
    // rfind with position 0 can match only at the start, which makes it a prefix test. It has to
    // hold before the base address is cut off below to leave the path for Get.
    ASSERT_EQ(url.rfind(standin.BaseUrl(), 0), 0u) << url;
    const HttpAnswer file = standin.Get(url.substr(standin.BaseUrl().size()));
    EXPECT_EQ(file.status, 200) << url;
    EXPECT_GT(file.body.size(), 1000u) << url;
  }
  const Json::Value voices = ParseJsonText(standin.Post("/home/voice-template-new", "").body);
  ASSERT_EQ(voices["code"].asInt(), 1);
  EXPECT_FALSE(voices["data"][0]["childList"][0]["code"].asString().empty());
  EXPECT_EQ(standin.Get("/catalogue/QvAudioUrl.ini").status, 404);
}

// The main window's customer-service and phone-version panels show the QR pictures the
// address reply names, fitted to the panels' 140 x 160.
TEST(QvServiceStandin, NamesAndServesTheTwoQrPictures) {
  StandinProcess standin(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(standin.Ready());
  const Json::Value reply = ParseJsonText(standin.Post(std::string("/") + kUrlConfigPath, "").body);
  ASSERT_EQ(reply["code"].asInt(), 1);
  for (const char* key : {"kef_url", "yd_url"}) {
    const std::string url = reply["data"][key].asString();
    ASSERT_EQ(url.rfind(standin.BaseUrl() + "/", 0), 0u) << key << ": " << url;
    const HttpAnswer picture = standin.Get(url.substr(standin.BaseUrl().size()));
    ASSERT_EQ(picture.status, 200) << url;
    // The height is read from bytes 20 to 23, so a shorter body must stop the test before be32
    // indexes it.
    ASSERT_GT(picture.body.size(), 24u) << url;
    EXPECT_EQ(picture.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << url;
    // Reads four bytes, highest first, as PNG stores its numbers. The bytes 00 00 00 8C give 140.
    // The cast to unsigned char matters because 8C is above 127 and would turn negative where char
    // is signed, filling the upper bits.
    const auto be32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(picture.body[at + i]);
      return v;
    };
    EXPECT_EQ(be32(16), 140u) << url;  // the header's width and height
    EXPECT_EQ(be32(20), 160u) << url;
  }
  EXPECT_EQ(standin.Get("/pictures/other.png").status, 404);
}

// The subtitle fonts the machine has (the install script brings the regular and bold Noto CJK
// faces) come as files of one font each, the form the client registers; a font it has nothing
// for is not there. The client loading them is the dubbing page's test.
TEST(QvServiceStandin, ServesTheSubtitleFontsItsMachineHasAsSingleFonts) {
  StandinProcess standin(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(standin.Ready());
  const LocalFonts fonts;
  std::map<std::string, std::string> families;
  for (const LocalFont& font : fonts.Fonts()) {
    families[font.path] = font.family;
    const HttpAnswer served = standin.Get(font.path);
    ASSERT_EQ(served.status, 200) << font.path;
    ASSERT_GT(served.body.size(), 1000000u) << font.path;
    const std::string tag = served.body.substr(0, 4);
    // A single font starts with OTTO or with 00 01 00 00, while a collection starts with ttcf and
    // would fail. The length 4 is needed because the literal begins with a zero byte and would
    // otherwise give an empty string.
    EXPECT_TRUE(tag == "OTTO" || tag == std::string("\0\1\0\0", 4)) << font.path << ": " << tag;
  }
  // If no font was found the loop above checks nothing, and these lines fail instead: operator[]
  // yields an empty family for a missing path.
  EXPECT_EQ(families["/font/font1.ttf"], "Noto Sans CJK SC");
  EXPECT_EQ(families["/font/font5.ttf"], "Noto Sans CJK SC");
  EXPECT_EQ(standin.Get("/font/font9.TTF").status, 404);
}

TEST(QvServiceStandin, RefusesTranslationAndDocumentReadingWithAPlainMessage) {
  StandinProcess standin(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(standin.Ready());
  for (const char* path : {"/home/translation", "/office/read"}) {
    const Json::Value reply = ParseJsonText(standin.Post(path, "content=hello&from=en&to=zh").body);
    // The refusal is still a JSON reply with a message to show; leaving out data keeps a client
    // from taking it for a result.
    EXPECT_NE(reply["code"].asInt(), 1) << path;
    EXPECT_FALSE(reply["msg"].asString().empty()) << path;
    EXPECT_FALSE(reply.isMember("data")) << path;
  }
}

}  // namespace
}  // namespace standin
