// Numbers marked with their reading, said by the local service's real voices. Each case is a
// test of its own: a few syntheses each, so that a busy machine meets the time limit per case.
#include "service/LocalServiceHost.h"
#include "service/SpeechTranscriber.h"
#include "standin/StandinEnginesFixture.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

namespace standin {
namespace {

// interpret-as values of the single-quoted and the double-quoted dialect; null: no markup.
struct NumberMarkup {
  const char* name;
  const char* single;
  const char* dbl;
};
constexpr NumberMarkup kDigits{"digits", "number_digit", "digits"};
constexpr NumberMarkup kValue{"value", "cardinal", "cardinal"};
constexpr NumberMarkup kTelephone{"telephone", "telephone", "telephone"};
constexpr NumberMarkup kPlain{"plain", nullptr, nullptr};

std::string Marked(const NumberMarkup& reading, bool single, const std::string& number) {
  const char* as = single ? reading.single : reading.dbl;
  if (!as) return number;
  const char q = single ? '\'' : '"';
  return std::string("<say-as interpret-as=") + q + as + q + ">" + number + "</say-as>";
}

std::string AsTestName(const std::string& text) {
  std::string name;
  for (const char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

struct TwoReadings {
  const char* voice;
  const char* number;
  NumberMarkup one;
  NumberMarkup other;
};

// Readings that sound alike are not compared: a four-digit telephone number without a one is
// said as its digits in Mandarin.
constexpr TwoReadings kTwoReadings[] = {
    {.voice = "local-cmn-m", .number = "2026", .one = kDigits, .other = kValue},
    {.voice = "local-cmn-m", .number = "2026", .one = kTelephone, .other = kValue},
    {.voice = "local-cmn-m", .number = "2026", .one = kPlain, .other = kValue},
    {.voice = "local-cmn-m", .number = "2026", .one = kPlain, .other = kDigits},
    {.voice = "local-cmn-m", .number = "13800138000", .one = kTelephone, .other = kDigits},
    {.voice = "local-en-us-m", .number = "2026", .one = kDigits, .other = kValue},
    {.voice = "local-en-us-m", .number = "2026", .one = kTelephone, .other = kValue},
    {.voice = "local-en-us-m", .number = "2026", .one = kTelephone, .other = kDigits},
};

// A case and whether it is written in the single-quoted dialect (markup to the speech
// endpoint) or the double-quoted one (a synthesis job).
using ReadingsInDialect = std::tuple<TwoReadings, bool>;

class NumbersAreSaidAsTheirMarkupAsks : public StandinEngines,
                                        public testing::WithParamInterface<ReadingsInDialect> {
 protected:
  // Seconds of the number said in that reading, in a short sentence of the voice's language.
  static double Seconds(const std::string& voice, const std::string& number,
                        const NumberMarkup& reading, bool single) {
    const std::string marked = Marked(reading, single, number);
    const std::string body =
        voice.rfind("local-cmn", 0) == 0 ? "第" + marked + "号" : "Room " + marked + ".";
    if (single) return SecondsOf(SynthesizeSsml(Ssml(voice, body), true).body);
    const Json::Value job = SynthesizeJob(voice, body);
    EXPECT_EQ(job["error_message"].asString(), "SUCCESS") << job.toStyledString();
    return SecondsOf(JobAudio(job));
  }
};

std::string Described(const ReadingsInDialect& param) {
  const auto& [c, single] = param;
  return std::string(c.voice) + " " + c.number + " " + c.one.name + " or " + c.other.name +
         (single ? " single-quoted" : " double-quoted");
}

void PrintTo(const ReadingsInDialect& param, std::ostream* out) { *out << Described(param); }

std::string ReadingsName(const testing::TestParamInfo<ReadingsInDialect>& info) {
  return AsTestName(Described(info.param));
}

}  // namespace

// A number marked with its reading is said so, in both voice families and both dialects: digit
// by digit, as a value, as a telephone number (in groups; Mandarin says its ones "yao",
// English its zeros "oh"). A number left unmarked is read as the library reads numbers, which
// in English is a value.
TEST_P(NumbersAreSaidAsTheirMarkupAsks, InTwoReadingsTheyDiffer) {
  const auto& [c, single] = GetParam();
  const double one = Seconds(c.voice, c.number, c.one, single);
  const double other = Seconds(c.voice, c.number, c.other, single);
  ASSERT_GT(one, 0.2) << c.one.name;
  ASSERT_GT(other, 0.2) << c.other.name;
  // Syllables last 0.2-0.3 s; one more or fewer, or a pause, shows.
  EXPECT_GT(std::abs(one - other), 0.1) << one << " s and " << other << " s";
}

INSTANTIATE_TEST_SUITE_P(StandinEngines, NumbersAreSaidAsTheirMarkupAsks,
                         testing::Combine(testing::ValuesIn(kTwoReadings), testing::Bool()),
                         ReadingsName);

namespace {

struct HeardReading {
  NumberMarkup reading;
  const char* word;
};

class EnglishNumbersAreHeardAsTheirMarkupAsks : public StandinEngines,
                                                public testing::WithParamInterface<HeardReading> {};

void PrintTo(const HeardReading& h, std::ostream* out) { *out << h.reading.name; }

std::string HeardName(const testing::TestParamInfo<HeardReading>& info) {
  return AsTestName(info.param.reading.name);
}

}  // namespace

// English, heard again: the value has its thousand, the digits their zero. (The recogniser hears
// the telephone number's "oh" as anything but that.)
TEST_P(EnglishNumbersAreHeardAsTheirMarkupAsks, ByTheirWords) {
  const HeardReading& h = GetParam();
  const HttpAnswer spoken = SynthesizeSsml(
      Ssml("local-en-us-m", "Room " + Marked(h.reading, true, "2026") + " please."), true);
  const Json::Value heard = Recognize(spoken.body, kLocalAsrAppKeyEnglish);
  ASSERT_EQ(heard["status"].asInt(), kRecognizerOk) << heard.toStyledString();
  std::string text = " ";
  for (const auto& sentence : heard["flash_result"]["sentences"])
    text += Lower(sentence["text"].asString()) + " ";
  EXPECT_NE(text.find(std::string(" ") + h.word + " "), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(StandinEngines, EnglishNumbersAreHeardAsTheirMarkupAsks,
                         testing::Values(HeardReading{kValue, "thousand"},
                                         HeardReading{kDigits, "zero"}),
                         HeardName);

}  // namespace standin
