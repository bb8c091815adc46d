/*
 * Pins down the SSML document byte for byte, from the percentages of the prosody element to the
 * escaping of attributes. Most tests start from Neutral, change a few fields and compare the
 * result of BuildSsmlDocument with a document put together from its fixed parts. The last test
 * begins one step earlier, with the editor's parameters, and follows them through ReadSsmlRequest
 * into the document and the check for well-formed XML.
 */
#include "media/SsmlDocument.h"

#include "media/SsmlText.h"

#include <gtest/gtest.h>

namespace {

constexpr char kSpeak[] =
    "<speak version='1.0' xml:lang='zh-CN' xmlns='http://www.w3.org/2001/10/synthesis' "
    "xmlns:mstts='https://www.w3.org/2001/mstts'>";

// The settings whose prosody comes out as +0.00%: 5 for volume, 10 for speech rate and 5 for
// pitch. Each test then shows only the effect of what it changes.
SsmlRequest Neutral() {
  SsmlRequest request;
  request.body = "你好";
  request.voice = "zh-CN-XiaoxiaoNeural";
  request.volume = 5;
  request.speechRate = 10;
  request.pitchRate = 5;
  return request;
}

// The distance from neutral is multiplied by a step that differs by direction. With neutral 5,
// value 4 gives -1 x 20 = -20.00% and value 6 gives 1 x 10 = +10.00%. Neutral itself carries a
// plus sign, and nothing is clamped: 11 gives +60.00%.
TEST(SsmlDocument, ProsodyPercentages) {
  const struct {
    // Up and down are the percent per step above and below neutral. The three sets of numbers in
    // the table are those of volume (5, 10, 20), speech rate (10, 10, 5) and pitch (5, 10, 10).
    int value, neutral, up, down;
    const char* text;
  } cases[] = {
      {0, 5, 10, 20, "-100.00%"},  {4, 5, 10, 20, "-20.00%"},  {5, 5, 10, 20, "+0.00%"},
      {6, 5, 10, 20, "+10.00%"},   {10, 5, 10, 20, "+50.00%"}, {11, 5, 10, 20, "+60.00%"},
      {0, 10, 10, 5, "-50.00%"},   {9, 10, 10, 5, "-5.00%"},   {11, 10, 10, 5, "+10.00%"},
      {20, 10, 10, 5, "+100.00%"}, {0, 5, 10, 10, "-50.00%"},  {4, 5, 10, 10, "-10.00%"},
      {6, 5, 10, 10, "+10.00%"},   {10, 5, 10, 10, "+50.00%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProsodyPercent(c.value, c.neutral, c.up, c.down), c.text) << c.value;
  }
}

TEST(SsmlDocument, Documents) {
  const struct {
    const char* name;
    // Applied to a fresh neutral request, so no case inherits a field from the one before.
    std::function<void(SsmlRequest&)> change;
    std::string inner;        // between the voice's opening and "</voice></speak>"
    std::string before = "";  // between speak and voice
    // Only the escaping case names another voice. Aggregate members are initialised in order, so
    // that case has to spell out the empty part before it as well.
    std::string voice = "<voice name='zh-CN-XiaoxiaoNeural'>";
  } cases[] = {
      {"neutral", [](SsmlRequest&) {},
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>你好</prosody>"},
      {"missing settings", [](SsmlRequest& r) { r.volume = r.speechRate = r.pitchRate = 0; },
       "<prosody volume='-100.00%' rate='-50.00%' pitch='-50.00%'>你好</prosody>"},
      {"delays",
       [](SsmlRequest& r) {
         // The leading silence stops at 5 s although 8 is asked for, while the tail keeps its 2 s.
         // A delay of 0 writes no element at all.
         r.textDelay = 8;
         r.backgroundDelay = 2;
       },
       "<mstts:silence  type='Leading-exact' value='5s'/>"
       "<mstts:silence  type='Tailing-exact' value='2s'/>"
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>你好</prosody>"},
      {"no tail silence for 0", [](SsmlRequest& r) { r.textDelay = 1; },
       "<mstts:silence  type='Leading-exact' value='1s'/>"
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>你好</prosody>"},
      {"style degree role",
       [](SsmlRequest& r) {
         // The three attributes share one express-as element. A style or a role is enough to open
         // it; a degree alone is not, since it only grades a style.
         r.style = "cheerful";
         r.styleDegree = "1.5";
         r.role = "Girl";
       },
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'><mstts:express-as "
       "style='cheerful' styledegree='1.5' role='Girl' >你好</mstts:express-as></prosody>"},
      {"role alone", [](SsmlRequest& r) { r.role = "Boy"; },
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'><mstts:express-as role='Boy' "
       ">你好</mstts:express-as></prosody>"},
      {"degree alone writes nothing", [](SsmlRequest& r) { r.styleDegree = "2"; },
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>你好</prosody>"},
      {"background audio",
       [](SsmlRequest& r) {
         // The address holds both characters that would break the attribute: the ampersand and the
         // single quote that delimits it.
         r.backgroundUrl = "https://cdn.example/m.mp3?a=1&b='2'";
         r.backgroundVolume = 7;
       },
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>你好</prosody>",
       "<mstts:backgroundaudio src='https://cdn.example/m.mp3?a=1&amp;b=&apos;2&apos;' "
       "volume='0.7'/>"},
      {"attribute values escaped",
       [](SsmlRequest& r) {
         r.voice = "v'<&\"";
         r.style = "a'b";
       },
       "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'><mstts:express-as "
       "style='a&apos;b' >你好</mstts:express-as></prosody>",
       "", "<voice name='v&apos;&lt;&amp;&quot;'>"},
  };
  for (const auto& c : cases) {
    SsmlRequest request = Neutral();
    c.change(request);
    // Compares the whole text, so even the double blank in the silence element and the blank
    // before the closing bracket of express-as are part of what is expected.
    EXPECT_EQ(BuildSsmlDocument(request),
              kSpeak + c.before + c.voice + c.inner + "</voice></speak>")
        << c.name;
    // The job refuses a document that fails this check, so whatever the builder produces from
    // valid text has to pass it.
    EXPECT_TRUE(IsWellFormedXml(BuildSsmlDocument(request))) << c.name;
  }
}

// The number is written from its integer digits: nine digits keep their last one, and -3 keeps its
// sign although its whole part is 0.
TEST(SsmlDocument, BackgroundVolumeInTenths) {
  const struct {
    int tenths;
    const char* text;
  } cases[] = {{5, "0.5"}, {10, "1.0"}, {0, "0.0"}, {123456789, "12345678.9"}, {-3, "-0.3"}};
  for (const auto& c : cases) {
    SsmlRequest request = Neutral();
    request.backgroundUrl = "https://m";
    request.backgroundVolume = c.tenths;
    EXPECT_NE(BuildSsmlDocument(request).find(std::string("volume='") + c.text + "'/>"),
              std::string::npos)
        << c.tenths;
  }
}

TEST(SsmlDocument, ParametersAsTheEditorSendsThem) {
  Json::Value params;
  // The editor's text is already XML, so its break element and its entity pass through unchanged
  // and only the line ends are unified.
  params["input"] = "第一行\r\n第二行\r<break time=\"500ms\"/>R&amp;D";
  // The watermark is plain text, unlike the input: it is escaped here and then joined to the end
  // of the body with nothing in between.
  params["textWaterMark"] = "Tom & Jerry <3";
  params["voice"] = "v";
  params["volume"] = "6";  // a number as text reads as the number
  params["speech_rate"] = 10;
  params["pitch_rate"] = 5;
  params["bg_music"] = "https://m/x.mp3";
  params["bg_music_voice"] = 3;
  const SsmlRequest request = ReadSsmlRequest(params);
  EXPECT_EQ(request.body, "第一行\n第二行\n<break time=\"500ms\"/>R&amp;DTom &amp; Jerry &lt;3");
  EXPECT_EQ(request.volume, 6);
  EXPECT_EQ(request.backgroundUrl, "https://m/x.mp3");
  EXPECT_TRUE(IsWellFormedXml(BuildSsmlDocument(request)));

  // An editor that left the text unescaped gives a document the check refuses.
  params["input"] = "1 < 2 & 3";
  EXPECT_FALSE(IsWellFormedXml(BuildSsmlDocument(ReadSsmlRequest(params))));
}

}  // namespace
