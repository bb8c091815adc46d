#include "service/CloudServices.h"
#include "service/LocalServiceHost.h"
#include "service/ServiceSupport.h"
#include "service/SpeechAudio.h"
#include "service/SpeechSynthesizer.h"
#include "service/SpeechTranscriber.h"
#include "service/SpokenAudioMemory.h"
#include "standin/StandinEnginesFixture.h"
#include "standin/StandinProcess.h"
#include "support/ProgramOutput.h"
#include "support/TempFolder.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace standin {
namespace {

// The audio after ffmpeg turned it into another file with these output options.
std::string Transcoded(const std::string& audio, const std::vector<std::string>& options,
                       const std::string& extension) {
  testing_support::TempFolder folder;
  {
    std::ofstream out(folder.Utf8("in"), std::ios::binary);
    out << audio;
  }
  std::vector<std::string> args = {"-y", "-i", folder.Utf8("in")};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(folder.Utf8("out." + extension));
  if (FfmpegTool().Run(args, kToolPatience) != ToolEnd::kDone) return {};
  std::ifstream in(folder.Utf8("out." + extension), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Speech of the Mandarin voice that never went through the local service: 16 kHz mono samples.
std::vector<std::int16_t> SpeechNotFromTheService(const std::string& text) {
  SpeechScript script;
  script.voice = "local-cmn-m";
  SpeechPiece piece;
  piece.text = text;
  script.pieces.push_back(piece);
  const SynthesisOutcome speech = SpeechSynthesizer::Instance().Synthesize(
      script, *FindLocalVoice(script.voice), Clock::now() + kToolPatience);
  if (!speech.ok) return {};
  return Resample(speech.samples, speech.sampleRate, SpokenAudioMemory::kSampleRate);
}

TEST_F(StandinEngines, SpeechGrowsWithTheTextInBothDialectsAndBothLanguages) {
  struct Case {
    const char* voice;
    const char* shortText;
    const char* longText;
  };
  const Case cases[] = {
      {"local-cmn-m", "你好。", "你好。今天天气很好，我们一起去公园散步吧。"},
      {"local-en-us-m", "Hello.", "Hello. The weather is nice today, let us take a walk."},
  };
  for (const Case& c : cases) {
    const HttpAnswer shortSsml = SynthesizeSsml(Ssml(c.voice, c.shortText), true);
    const HttpAnswer longSsml = SynthesizeSsml(Ssml(c.voice, c.longText), true);
    ASSERT_EQ(shortSsml.status, 200) << c.voice << shortSsml.body;
    ASSERT_EQ(longSsml.status, 200) << c.voice << longSsml.body;
    EXPECT_EQ(shortSsml.body.rfind("RIFF", 0), 0u);
    const double shortSeconds = SecondsOf(shortSsml.body);
    EXPECT_GT(shortSeconds, 0.2) << c.voice;
    EXPECT_GT(SecondsOf(longSsml.body), 2 * shortSeconds) << c.voice;

    const std::string other =
        std::string(c.voice) == "local-cmn-m" ? "local-cmn-f" : "local-en-us-f";
    const Json::Value shortJob = SynthesizeJob(other, c.shortText);
    const Json::Value longJob = SynthesizeJob(other, c.longText);
    ASSERT_EQ(longJob["error_message"].asString(), "SUCCESS") << longJob.toStyledString();
    const double shortJobSeconds = SecondsOf(JobAudio(shortJob));
    EXPECT_GT(shortJobSeconds, 0.2) << other;
    EXPECT_GT(SecondsOf(JobAudio(longJob)), 2 * shortJobSeconds) << other;
  }
}

TEST_F(StandinEngines, PausesAndSilencesLengthenTheSpeech) {
  const double plain = SecondsOf(SynthesizeSsml(Ssml("local-en-us-m", "One. Two.")).body);
  const double paused =
      SecondsOf(SynthesizeSsml(Ssml("local-en-us-m", "One.<break time='2s'/> Two.")).body);
  EXPECT_NEAR(paused - plain, 2.0, 0.3);
  const std::string silenced =
      "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' "
      "xmlns:mstts='https://www.w3.org/2001/mstts'><voice name='local-en-us-m'>"
      "<mstts:silence  type='Leading-exact' value='1s'/><mstts:silence  type='Tailing-exact' "
      "value='1s'/>One. Two.</voice></speak>";
  EXPECT_NEAR(SecondsOf(SynthesizeSsml(silenced).body) - plain, 2.0, 0.3);
  const double fast = SecondsOf(
      SynthesizeSsml(Ssml("local-en-us-m", "<prosody rate='+100.00%'>One. Two.</prosody>")).body);
  EXPECT_LT(fast, plain * 0.8);
}

TEST_F(StandinEngines, EnglishSpeechComesBackAsItsWordsWithSentenceTimes) {
  const Json::Value job =
      SynthesizeJob("local-en-us-m", "The weather is nice today. Please call me tomorrow.");
  ASSERT_EQ(job["error_message"].asString(), "SUCCESS") << job.toStyledString();
  const Json::Value& spoken = job["data"]["sentences"];
  ASSERT_EQ(spoken.size(), 2u) << spoken.toStyledString();
  EXPECT_EQ(spoken[0]["text"].asString(), "The weather is nice today.");
  EXPECT_LT(spoken[0]["begin_time"].asInt(), spoken[0]["end_time"].asInt());
  EXPECT_LE(spoken[0]["end_time"].asInt(), spoken[1]["begin_time"].asInt());

  const Json::Value heard = Recognize(JobAudio(job), kLocalAsrAppKeyEnglish);
  ASSERT_EQ(heard["status"].asInt(), 20000000) << heard.toStyledString();
  std::string text;
  for (const auto& sentence : heard["flash_result"]["sentences"]) {
    EXPECT_LT(sentence["begin_time"].asInt(), sentence["end_time"].asInt());
    text += Lower(sentence["text"].asString()) + " ";
  }
  for (const char* word : {"weather", "nice", "today", "call", "tomorrow"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word << " not in: " << text;
  }
}

// The client waits 30 s for a recording of up to 14 minutes. Recordings sent together wait in
// line for a decoder rather than being turned away, and one longer than the recogniser takes is
// refused at once, saying how much it takes.
TEST_F(StandinEngines, RecordingsWaitTheirTurnAndOneTooLongIsRefusedWithTheLimit) {
  // Short speech: with every core busy the decoder heard a second of speech in four, and four
  // seconds of it three times over (the last in line after the others) did not fit the wait.
  const Json::Value job = SynthesizeJob("local-en-us-m", "Call me tomorrow.");
  ASSERT_EQ(job["error_message"].asString(), "SUCCESS") << job.toStyledString();
  const std::string speech = JobAudio(job);
  // The recogniser is made on its first recording, as a client's session meets it: on a busy
  // machine its making alone took a third of the client's wait, and three recordings that all
  // waited for it then ran out of time. What is checked here is the line.
  const Json::Value first = Recognize(speech, kLocalAsrAppKeyEnglish);
  ASSERT_EQ(first["status"].asInt(), 20000000) << first.toStyledString();
  std::vector<std::future<Json::Value>> together;
  for (int i = 0; i < 3; ++i) {
    together.push_back(
        std::async(std::launch::async, [&] { return Recognize(speech, kLocalAsrAppKeyEnglish); }));
  }
  for (auto& answer : together) {
    const Json::Value heard = answer.get();
    EXPECT_EQ(heard["status"].asInt(), 20000000) << heard.toStyledString();
  }

  testing_support::TempFolder folder;
  ASSERT_EQ(FfmpegTool().Run({"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=16000", "-t",
                              "156", "-c:a", "libmp3lame", folder.Utf8("long.mp3")},
                             kToolPatience),
            ToolEnd::kDone);
  std::ifstream in(folder.Utf8("long.mp3"), std::ios::binary);
  const std::string recording(std::istreambuf_iterator<char>(in), {});
  const Json::Value refused = Recognize(recording, kLocalAsrAppKeyEnglish);
  EXPECT_EQ(refused["status"].asInt(), 40000003) << refused.toStyledString();
  EXPECT_EQ(refused["message"].asString(), "AUDIO_TOO_LONG: 本地服务每次最多识别120秒的英语语音");
}

// The looks the decoder of this thread took at the test's clock below.
thread_local int tLooks = 0;

// Four recordings at once on one processor, just after a busy spell (the decoders being set
// up, the audio read): on the clock each goes at a quarter of its pace alone and far slower at
// first, yet each alone would be done well in time, and all four together are: none is refused.
// The clock is the test's own: every look of any decoder moves it on (a fifth of a second in the
// spell, its first 48 looks, then 30 ms); a decoder's work is 30 ms a look of its own.
TEST_F(StandinEngines, RecordingsThatSlowEachOtherAreHeardWhenEachAloneWouldBe) {
  const std::vector<std::int16_t> talk = Talk(12);
  ASSERT_FALSE(talk.empty());
  const std::string recording = WavFile(talk, SpeechTranscriber::kSampleRate);
  const Clock::time_point start = Clock::now();
  std::atomic<std::int64_t> wallMs{0};
  std::atomic<int> looks{0};
  SpeechTranscriber transcriber(
      FfmpegTool(), SpeechTranscriber::kMaxSeconds, 4,
      [&] {
        ++tLooks;
        const int step = looks++ < 48 ? 200 : 30;
        return start + std::chrono::milliseconds(wallMs += step);
      },
      [&] { return start + std::chrono::milliseconds(30 * tLooks); });
  ASSERT_TRUE(transcriber.Available());
  const auto deadline = start + std::chrono::seconds(30);
  std::vector<std::future<Json::Value>> together;
  for (int i = 0; i < 4; ++i) {
    together.push_back(std::async(std::launch::async, [&] {
      tLooks = 0;
      return transcriber.Answer(recording, deadline);
    }));
  }
  for (auto& answer : together) {
    const Json::Value heard = answer.get();
    EXPECT_EQ(heard["status"].asInt(), kRecognizerOk) << heard.toStyledString();
  }
  // Together they took most of the wait, which one recording's pace alone would not show.
  EXPECT_GT(wallMs.load(), 15000);
}

// Waits for every answer of recognitions sent together, until the bound. One that never comes
// means threads waiting for ever: the run ends there with the failure told, rather than hanging
// until ctest gives up on the whole program without a word. The bound is far beyond any round's
// work on a busy machine and below ctest's limit for a test (300 s).
void AnsweredOrEndTheRun(std::vector<std::future<Json::Value>>& together, const std::string& what,
                         Clock::time_point bound) {
  for (std::size_t i = 0; i < together.size(); ++i) {
    if (together[i].wait_until(bound) == std::future_status::ready) continue;
    ADD_FAILURE() << what << ": recognition " << i + 1 << " of " << together.size()
                  << " still unanswered when the test's time was up";
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
  }
}

// Recognitions that start together set their decoders up side by side, while others decode.
// The speech library's set-up is not safe beside itself: done at once it crashed the service or
// left its threads waiting for ever, and every later recognition with them. Each round is a
// fresh recogniser, so that all but its first decoder are made while the others work.
//
// A decoder's set-up is seconds of one processor's work, and set-ups take turns: the rounds took
// three minutes beside a build and ran past the five a test has beside more. The first round
// always runs; each further one, another chance for set-ups to meet, only while the longest
// round so far would still end within two minutes of the start. How many ran is printed.
TEST_F(StandinEngines, RecognitionsStartedTogetherAreAllAnsweredRoundAfterRound) {
  struct Case {
    int decoders;
    int together;
    int rounds;
  };
  // Every decoder made while others decode, first: the most set-ups side by side in one round.
  const Case cases[] = {{4, 6, 2}, {4, 4, 3}, {2, 5, 2}};
  const std::vector<std::int16_t> talk = Talk(2);
  ASSERT_FALSE(talk.empty());
  const std::string recording = WavFile(talk, SpeechTranscriber::kSampleRate);
  const Clock::time_point start = Clock::now();
  const Clock::time_point budget = start + std::chrono::minutes(2);
  const Clock::time_point hung = start + std::chrono::seconds(280);
  Clock::duration longest{};
  std::string ran;
  // Round by round across the cases, so that a busy machine still sees each case it can.
  for (int round = 1; round <= 3; ++round) {
    for (const Case& c : cases) {
      const Clock::time_point began = Clock::now();
      if (round > c.rounds || (!ran.empty() && began + longest > budget)) continue;
      const std::string what = std::to_string(c.together) + " at once on " +
                               std::to_string(c.decoders) + " decoders, round " +
                               std::to_string(round);
      SpeechTranscriber transcriber(FfmpegTool(), SpeechTranscriber::kMaxSeconds, c.decoders);
      ASSERT_TRUE(transcriber.Available()) << what;
      std::vector<std::future<Json::Value>> together;
      for (int i = 0; i < c.together; ++i) {
        together.push_back(std::async(std::launch::async, [&] {
          return transcriber.Answer(recording, Clock::now() + std::chrono::hours(1));
        }));
      }
      AnsweredOrEndTheRun(together, what, hung);
      for (auto& answer : together) {
        const Json::Value heard = answer.get();
        EXPECT_EQ(heard["status"].asInt(), kRecognizerOk) << what << heard.toStyledString();
      }
      const Clock::duration took = Clock::now() - began;
      longest = std::max(longest, took);
      ran += what + ": " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()) +
             " ms\n";
    }
  }
  std::printf("%s", ran.c_str());
}

// Recordings well under the limit, sent together on a machine too slow for all of them within
// the client's wait: those the decoders cannot reach in time are answered busy (or, when the
// wait ran out while one was decoded, out of time), never called too long. Only a recording
// that would not fit the wait even alone is too long, and the length it names is below its own.
// The clock is the test's own, shared by the decoders: each look of any is 100 ms later,
// and each is 100 ms of the looking decoder's work (about 1.3 seconds of speech a second).
TEST_F(StandinEngines, RecordingsSentTogetherAreCalledTooLongOnlyWhenEachAloneWouldBe) {
  struct Case {
    int decoders;
    double seconds;
    int together;
    int waitSeconds;
    bool tooLong;
  };
  const Case cases[] = {
      {1, 5.3, 7, 12, false},
      {2, 5.3, 7, 12, false},
      {4, 5.3, 7, 20, false},
      {1, 20, 3, 12, true},
  };
  const std::vector<std::int16_t> talk = Talk(20);
  ASSERT_FALSE(talk.empty());
  const std::string refusal = "AUDIO_TOO_LONG: 本地服务现在每次只能在时限内识别约";
  for (const Case& c : cases) {
    std::ostringstream named;
    named << c.together << " of " << c.seconds << " s on " << c.decoders << " decoders";
    const std::string what = named.str();
    const std::vector<std::int16_t> samples(
        talk.begin(),
        talk.begin() + static_cast<std::ptrdiff_t>(c.seconds * SpeechTranscriber::kSampleRate));
    const std::string recording = WavFile(samples, SpeechTranscriber::kSampleRate);
    // Far ahead of the steady clock, so that nothing real (ffmpeg reading the audio, the line
    // for a decoder) runs out of time on the way: only the test's clock does.
    const Clock::time_point start = Clock::now() + std::chrono::hours(1);
    std::atomic<std::int64_t> wallMs{0};
    SpeechTranscriber transcriber(
        FfmpegTool(), SpeechTranscriber::kMaxSeconds, c.decoders,
        [&] {
          ++tLooks;
          return start + std::chrono::milliseconds(wallMs += 100);
        },
        [&] { return start + std::chrono::milliseconds(100 * tLooks); });
    ASSERT_TRUE(transcriber.Available()) << what;
    const auto deadline = start + std::chrono::seconds(c.waitSeconds);
    std::vector<std::future<Json::Value>> together;
    for (int i = 0; i < c.together; ++i) {
      together.push_back(std::async(std::launch::async, [&] {
        tLooks = 0;
        return transcriber.Answer(recording, deadline);
      }));
    }
    AnsweredOrEndTheRun(together, what, Clock::now() + std::chrono::minutes(4));
    std::map<std::string, int> reasons;
    for (auto& answer : together) {
      const Json::Value heard = answer.get();
      const std::string message = heard["message"].asString();
      ++reasons[message.substr(0, message.find(':'))];
      if (message.rfind(refusal, 0) == 0) {
        EXPECT_TRUE(c.tooLong) << what << ": " << message;
        EXPECT_LT(std::atoi(message.c_str() + refusal.size()), c.seconds) << what << message;
      } else {
        EXPECT_FALSE(c.tooLong) << what << ": " << message;
        EXPECT_TRUE(heard["status"].asInt() == kRecognizerOk ||
                    heard["status"].asInt() == kRecognizerBusy ||
                    heard["status"].asInt() == kRecognizerTimeout)
            << what << heard.toStyledString();
      }
    }
    std::string counted;
    for (const auto& [reason, count] : reasons)
      counted += " " + reason + " x" + std::to_string(count);
    std::printf("%s:%s\n", what.c_str(), counted.c_str());
    if (!c.tooLong) {
      // The line works: the first recordings are heard. And the wait is short enough that the
      // case reaches the refusals it is about.
      EXPECT_GE(reasons["SUCCESS"], 1) << what << counted;
      EXPECT_LT(reasons["SUCCESS"], c.together) << what << counted;
    }
  }
}

// A recording the decoder cannot finish before the client stops waiting is refused as soon as
// its pace shows that, saying what would fit, and the next such one at once. A busy machine
// slows the decoder far below its pace of before, so the pace is judged on the way too. The
// decoder's time and its work are the test's own clock, so that the pace is the same on any
// machine: every look at it is a quarter of a second later, twice the length of the speech it
// hears per look.
TEST_F(StandinEngines, ARecordingTheDecoderCannotFinishInTimeIsRefusedByItsPaceOfNow) {
  std::vector<std::int16_t> talk = Talk(100);
  ASSERT_FALSE(talk.empty());
  const std::string recording = WavFile(talk, SpeechTranscriber::kSampleRate);
  Clock::time_point now = Clock::now();
  int looks = 0;
  SpeechTranscriber transcriber(
      FfmpegTool(), SpeechTranscriber::kMaxSeconds, 1,
      [&] {
        ++looks;
        return now += std::chrono::milliseconds(250);
      },
      [&] { return now; });
  ASSERT_TRUE(transcriber.Available());
  // A hundred seconds at half the pace of speaking in ten: about five of them would fit.
  const std::string refusal = "AUDIO_TOO_LONG: 本地服务现在每次只能在时限内识别约";
  for (const char* when : {"on the way", "at once"}) {
    looks = 0;
    const Json::Value refused = transcriber.Answer(recording, now + std::chrono::seconds(10));
    EXPECT_EQ(refused["status"].asInt(), kRecognizerBadRequest) << when << refused.toStyledString();
    const std::string message = refused["message"].asString();
    ASSERT_EQ(message.rfind(refusal, 0), 0u) << when << refused.toStyledString();
    const int fits = std::atoi(message.c_str() + refusal.size());
    EXPECT_GE(fits, 4) << when << message;
    EXPECT_LE(fits, 5) << when << message;
    // On the way: the decoder heard a few seconds, not the hundred; at once: it heard nothing.
    if (std::string(when) == "on the way") {
      EXPECT_LT(looks, 40) << when;
    } else {
      EXPECT_LE(looks, 2) << when;
    }
  }
}

// A busy spell leaves a slow pace behind, and the recordings that pace refuses in advance are
// never decoded, so no newer pace would replace it. It refuses for as long as a client waits for
// one answer; after that a recording is tried again and, at the machine's pace of now, heard.
// The decoder's time and its work are the test's own clock: a look each second during the spell
// (an eighth of a second of speech per second of work), each hundredth of a second after it.
TEST_F(StandinEngines, ASlowSpellRefusesNoLongerThanAClientsWait) {
  std::vector<std::int16_t> talk = Talk(100);
  ASSERT_FALSE(talk.empty());
  const std::string longTalk = WavFile(talk, SpeechTranscriber::kSampleRate);
  talk.resize(6u * SpeechTranscriber::kSampleRate);
  const std::string clip = WavFile(talk, SpeechTranscriber::kSampleRate);
  Clock::time_point now = Clock::now();
  std::chrono::milliseconds step(1000);
  SpeechTranscriber transcriber(
      FfmpegTool(), SpeechTranscriber::kMaxSeconds, 1, [&] { return now += step; },
      [&] { return now; });
  ASSERT_TRUE(transcriber.Available());
  const auto wait = std::chrono::seconds(30);
  const std::string refusal = "AUDIO_TOO_LONG: 本地服务现在每次只能在时限内识别约";
  // The spell: the long recording is refused on the way, the six seconds at once.
  for (const std::string* recording : {&longTalk, &clip}) {
    const Json::Value refused = transcriber.Answer(*recording, now + wait);
    EXPECT_EQ(refused["message"].asString().rfind(refusal, 0), 0u) << refused.toStyledString();
  }
  // The spell is over, and a client's wait has passed.
  step = std::chrono::milliseconds(10);
  now += wait + std::chrono::seconds(1);
  const Json::Value heard = transcriber.Answer(clip, now + wait);
  ASSERT_EQ(heard["status"].asInt(), kRecognizerOk) << heard.toStyledString();
  EXPECT_FALSE(heard["flash_result"]["sentences"].empty()) << heard.toStyledString();
}

// One recording alone, on a processor that other programs keep busy: the decoder gets a tenth of
// the clock. With a processor of its own it would be done in a few seconds, so it is not too
// long, and no recording of the service's own took its time, so the service is not busy: the
// time ran out. The clock is the test's own: every look is 400 ms later and 40 ms of work.
TEST_F(StandinEngines, ARecordingAloneBesideOtherProgramsRunsOutOfTime) {
  const std::vector<std::int16_t> talk = Talk(11);
  ASSERT_FALSE(talk.empty());
  const std::string recording = WavFile(talk, SpeechTranscriber::kSampleRate);
  const Clock::time_point start = Clock::now() + std::chrono::hours(1);
  Clock::time_point now = start;
  SpeechTranscriber transcriber(
      FfmpegTool(), SpeechTranscriber::kMaxSeconds, 1,
      [&] { return now += std::chrono::milliseconds(400); },
      [&] { return start + (now - start) / 10; });
  ASSERT_TRUE(transcriber.Available());
  const Json::Value answer = transcriber.Answer(recording, start + std::chrono::seconds(25));
  EXPECT_EQ(answer["status"].asInt(), kRecognizerTimeout) << answer.toStyledString();
  EXPECT_EQ(answer["message"].asString(), kTimeoutMessage);
}

// The audio is read (by ffmpeg) within the recording's time too. A deadline that cuts the read
// is the service's time running out, not audio it cannot read: the same recording read in time
// is heard.
TEST_F(StandinEngines, AReadCutShortByTheDeadlineRunsOutOfTime) {
  const Json::Value job = SynthesizeJob("local-en-us-m", "Call me tomorrow.");
  ASSERT_EQ(job["error_message"].asString(), "SUCCESS") << job.toStyledString();
  const std::string mp3 = JobAudio(job);
  SpeechTranscriber transcriber{FfmpegTool()};
  ASSERT_TRUE(transcriber.Available());
  const Json::Value cut = transcriber.Answer(mp3, Clock::now());
  EXPECT_EQ(cut["status"].asInt(), kRecognizerTimeout) << cut.toStyledString();
  EXPECT_EQ(cut["message"].asString(), kTimeoutMessage);
  const Json::Value heard = transcriber.Answer(mp3, Clock::now() + kToolPatience);
  EXPECT_EQ(heard["status"].asInt(), kRecognizerOk) << heard.toStyledString();
}

TEST_F(StandinEngines, ItsOwnSpeechComesBackInAnyLanguageAsTheSentencesItSpoke) {
  const char* kFirst = "今天天气很好。";
  const char* kSecond = "我们一起去公园散步吧。";
  const Json::Value job = SynthesizeJob("local-cmn-f", std::string(kFirst) + kSecond);
  ASSERT_EQ(job["error_message"].asString(), "SUCCESS") << job.toStyledString();
  const Json::Value& spoken = job["data"]["sentences"];
  ASSERT_EQ(spoken.size(), 2u) << spoken.toStyledString();
  const HttpAnswer ssml = SynthesizeSsml(Ssml("local-cmn-m", std::string(kFirst) + kSecond), true);
  ASSERT_EQ(ssml.status, 200) << ssml.body;

  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* extension;
    int delayMs;
  };
  // What the client does before it uploads a clip for its subtitles, and other copies of it.
  const Case cases[] = {
      {"client's mp3", {"-ar", "16000", "-ac", "1", "-vn"}, "mp3", 0},
      {"wav", {"-ar", "16000", "-ac", "1"}, "wav", 0},
      {"stereo aac", {"-ar", "44100", "-ac", "2", "-c:a", "aac", "-b:a", "96k"}, "m4a", 0},
      {"8 kHz mp3", {"-ar", "8000", "-ac", "1", "-b:a", "16k"}, "mp3", 0},
      {"mp3 with silence ahead", {"-af", "adelay=200", "-ar", "16000", "-ac", "1"}, "mp3", 200},
  };
  for (const Case& c : cases) {
    const std::string clip = Transcoded(JobAudio(job), c.options, c.extension);
    ASSERT_FALSE(clip.empty()) << c.what;
    const Json::Value heard = Recognize(clip, kLocalAsrAppKeyChinese);
    ASSERT_EQ(heard["status"].asInt(), 20000000) << c.what << heard.toStyledString();
    EXPECT_EQ(heard["message"].asString(), "SUCCESS");
    EXPECT_FALSE(heard["task_id"].asString().empty());
    EXPECT_NEAR(heard["flash_result"]["duration"].asInt(), SecondsOf(clip) * 1000, 50) << c.what;
    const Json::Value& sentences = heard["flash_result"]["sentences"];
    ASSERT_EQ(sentences.size(), 2u) << c.what << heard.toStyledString();
    for (Json::ArrayIndex i = 0; i < 2; ++i) {
      EXPECT_EQ(sentences[i]["text"].asString(), spoken[i]["text"].asString()) << c.what;
      EXPECT_NEAR(sentences[i]["begin_time"].asInt(), spoken[i]["begin_time"].asInt() + c.delayMs,
                  100)
          << c.what;
      EXPECT_NEAR(sentences[i]["end_time"].asInt(), spoken[i]["end_time"].asInt() + c.delayMs, 100)
          << c.what;
      EXPECT_EQ(sentences[i]["channel_id"].asInt(), 0);
    }

    const Json::Value other =
        Recognize(Transcoded(ssml.body, c.options, c.extension), kLocalAsrAppKeyChinese);
    ASSERT_EQ(other["status"].asInt(), 20000000) << c.what << other.toStyledString();
    const Json::Value& otherSentences = other["flash_result"]["sentences"];
    ASSERT_EQ(otherSentences.size(), 2u) << c.what << other.toStyledString();
    EXPECT_EQ(otherSentences[0]["text"].asString(), kFirst);
    EXPECT_EQ(otherSentences[1]["text"].asString(), kSecond);
    EXPECT_LE(otherSentences[0]["end_time"].asInt(), otherSentences[1]["begin_time"].asInt());
  }
}

// Speech from the first moment of a recording, a short pause, more speech and a little
// silence, as a video's sound often is. Around half a second the decoder's voice detector leaves
// the pause again within a few frames (there the decoder once timed the whole utterance from the
// second stretch: one cue from 2.2 s to past the end). Every cue lies inside the recording, the
// first one from its start, and each stretch of speech is in a cue. The speech is the speaking
// program's, its silences cut and its length set, as a user makes such a video.
TEST_F(StandinEngines, EnglishCuesLieOnTheSpeechOfTheRecording) {
  constexpr int kRate = SpeechTranscriber::kSampleRate;
  testing_support::TempFolder folder;
  const auto spoken = [&](const std::string& name, const std::string& text, double seconds) {
    const std::string wav = folder.Utf8(name + ".wav");
    const std::string cut = folder.Utf8(name + "-cut.wav");
    testing_support::CaptureOutput("/usr/bin/espeak-ng", {"-v", "en-us", "-w", wav, text});
    const std::string trim = "silenceremove=start_periods=1:start_threshold=-50dB";
    FfmpegTool().Run({"-y", "-i", wav, "-af", trim + ",areverse," + trim + ",areverse", "-ar",
                      std::to_string(kRate), "-ac", "1", cut},
                     kToolPatience);
    std::vector<std::int16_t> samples;
    std::string error;
    std::ifstream in(cut, std::ios::binary);
    DecodeAudio(FfmpegTool(), std::string(std::istreambuf_iterator<char>(in), {}), kRate, 60,
                Clock::now() + kToolPatience, samples, error);
    // Set to the length asked for by ffmpeg's tempo filter.
    const double tempo = samples.size() / double(kRate) / seconds;
    const std::string timed = folder.Utf8(name + "-timed.wav");
    FfmpegTool().Run({"-y", "-i", cut, "-af", "atempo=" + std::to_string(tempo), timed},
                     kToolPatience);
    std::ifstream timedIn(timed, std::ios::binary);
    samples.clear();
    DecodeAudio(FfmpegTool(), std::string(std::istreambuf_iterator<char>(timedIn), {}), kRate, 60,
                Clock::now() + kToolPatience, samples, error);
    return samples;
  };
  const std::vector<std::int16_t> first = spoken("first", "The weather is nice today.", 1.73);
  const std::vector<std::int16_t> second =
      spoken("second", "Please call me tomorrow, and bring the book.", 3.2);
  ASSERT_GT(first.size(), std::size_t(kRate));
  ASSERT_GT(second.size(), std::size_t(kRate) * 2);
  for (const int pauseMs : {460, 470, 480, 490, 500, 510}) {
    SCOPED_TRACE("pause of " + std::to_string(pauseMs) + " ms");
    std::vector<std::int16_t> sound = first;
    sound.resize(sound.size() + std::size_t(pauseMs) * kRate / 1000, 0);
    const int secondBegin = int(sound.size() * 1000 / kRate);
    sound.insert(sound.end(), second.begin(), second.end());
    const int secondEnd = int(sound.size() * 1000 / kRate);
    sound.resize(sound.size() + std::size_t(kRate) * 47 / 100, 0);
    const struct {
      int begin, end;
    } speech[] = {{0, int(first.size() * 1000 / kRate)}, {secondBegin, secondEnd}};
    // As a WAV file the samples reach the decoder as they are here: the pauses fall on the
    // decoder's frames where the table puts them (an MP3 encoder moves them a little).
    const Json::Value heard = Recognize(WavFile(sound, kRate), kLocalAsrAppKeyEnglish);
    ASSERT_EQ(heard["status"].asInt(), 20000000) << heard.toStyledString();
    const int length = heard["flash_result"]["duration"].asInt();
    EXPECT_NEAR(length, int(sound.size() * 1000 / kRate), 100);
    const Json::Value& cues = heard["flash_result"]["sentences"];
    ASSERT_FALSE(cues.empty());
    std::string times;
    for (const auto& cue : cues)
      times += std::to_string(cue["begin_time"].asInt()) + "-" +
               std::to_string(cue["end_time"].asInt()) + " ";
    for (const auto& cue : cues) {
      EXPECT_GE(cue["begin_time"].asInt(), 0) << times;
      EXPECT_LT(cue["begin_time"].asInt(), cue["end_time"].asInt()) << times;
      EXPECT_LE(cue["end_time"].asInt(), length) << times;
    }
    EXPECT_LT(cues[0]["begin_time"].asInt(), 300) << "the speech at the start is lost: " << times;
    for (const auto& stretch : speech) {
      const bool inACue = std::any_of(cues.begin(), cues.end(), [&](const Json::Value& cue) {
        return cue["begin_time"].asInt() < stretch.end && cue["end_time"].asInt() > stretch.begin;
      });
      EXPECT_TRUE(inACue) << "no cue on " << stretch.begin << "-" << stretch.end << ": " << times;
    }
  }
}

TEST_F(StandinEngines, OtherSpeechIsRecognisedInEnglishOnly) {
  // As long as speech the service did make, so only the sound tells them apart.
  const Json::Value job = SynthesizeJob("local-cmn-m", "今天天气很好。我们一起去公园散步吧。");
  ASSERT_EQ(job["error_message"].asString(), "SUCCESS") << job.toStyledString();
  const std::vector<std::int16_t> stranger =
      SpeechNotFromTheService("明天可能会下雨。你们出门记得带伞。");
  ASSERT_FALSE(stranger.empty());
  ASSERT_NEAR(stranger.size() / 16000.0, SecondsOf(JobAudio(job)), 0.5);

  testing_support::TempFolder folder;
  FfmpegTool ffmpeg;
  ASSERT_EQ(ffmpeg.Run({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=16000", "-t",
                        std::to_string(SecondsOf(JobAudio(job))), "-c:a", "libmp3lame",
                        folder.Utf8("tone.mp3")},
                       kToolPatience),
            ToolEnd::kDone);
  std::ifstream in(folder.Utf8("tone.mp3"), std::ios::binary);
  const std::string tone(std::istreambuf_iterator<char>(in), {});
  for (const std::string& audio :
       {Transcoded(WavFile(stranger, 16000), {"-ar", "16000", "-ac", "1"}, "mp3"), tone,
        std::string("ID3 any audio")}) {
    const Json::Value heard = Recognize(audio, kLocalAsrAppKeyChinese);
    EXPECT_EQ(heard["status"].asInt(), 40000003) << heard.toStyledString();
    EXPECT_EQ(heard["message"].asString(), kUnsupportedSpeech);
    // English speech is refused here too, since Chinese was asked for (the dubbing page asks
    // nothing else): the refusal says what was asked and why it is refused, with its code first.
    const std::string message = heard["message"].asString();
    EXPECT_EQ(message.rfind("UNSUPPORTED_LANGUAGE: ", 0), 0u) << message;
    EXPECT_NE(message.find("按中文识别"), std::string::npos) << message;
    EXPECT_NE(message.find("只能识别它自己合成的语音"), std::string::npos) << message;
  }
}

TEST(SpokenAudioMemory, ForgetsTheOldestSpeechOnceFull) {
  // Bursts of a tone, differently spaced, stand for two stretches of speech.
  const auto bursts = [](int everyMs) {
    std::vector<std::int16_t> samples(3 * 16000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if ((i * 1000 / 16000) % everyMs < 120) samples[i] = (i % 40 < 20) ? 8000 : -8000;
    }
    return samples;
  };
  SpokenAudioMemory memory(1);
  memory.Remember(bursts(300), {{"first", 0, 3000}});
  std::vector<RecognizedSentence> sentences;
  ASSERT_TRUE(memory.Recall(bursts(300), sentences));
  EXPECT_EQ(sentences.at(0).text, "first");
  memory.Remember(bursts(700), {{"second", 0, 3000}});
  EXPECT_FALSE(memory.Recall(bursts(300), sentences));
  ASSERT_TRUE(memory.Recall(bursts(700), sentences));
  EXPECT_EQ(sentences.at(0).text, "second");
}

TEST_F(StandinEngines, AnImageComesBackAsItsText) {
  QImage image(900, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(56);
    painter.setFont(font);
    painter.drawText(40, 90, QStringLiteral("Hello local reader"));
    painter.drawText(40, 200, QStringLiteral("你好世界"));
  }
  const Json::Value answer = ReadImage(Png(image));
  ASSERT_TRUE(answer["words_result"].isArray()) << answer.toStyledString();
  std::string text;
  for (const auto& line : answer["words_result"]) text += line["words"].asString() + "\n";
  EXPECT_NE(text.find("Hello local reader"), std::string::npos) << text;
  EXPECT_NE(text.find("你好世界"), std::string::npos) << text;
  EXPECT_EQ(answer["words_result_num"].asUInt(), answer["words_result"].size());
}

TEST_F(StandinEngines, BadImagesGetTheServiceErrors) {
  QImage huge(10000, 10000, QImage::Format_Mono);
  huge.fill(1);
  EXPECT_EQ(ReadImage(Png(huge))["error_code"].asInt(), 216202);
  EXPECT_EQ(ReadImage("GIF? no, just some text")["error_code"].asInt(), 216201);
  EXPECT_EQ(ReadImage("")["error_code"].asInt(), 216200);
}

TEST_F(StandinEngines, BadTextGetsTheServiceFailure) {
  // Refused for its length before any speech is made: the service's own message says so.
  const std::string huge(100000, 'a');
  EXPECT_EQ(SynthesizeSsml(Ssml("local-en-us-m", huge)).status, 400);
  EXPECT_EQ(SynthesizeJob("local-en-us-m", huge)["msg"].asString(),
            CloudServices::kTextTooLongMessage);
  for (const char* nothing : {"。，！？...", "😀😀🎉👍", "  \n "}) {
    EXPECT_EQ(SynthesizeSsml(Ssml("local-cmn-m", nothing)).status, 400) << nothing;
    const Json::Value job = SynthesizeJob("local-cmn-f", nothing);
    EXPECT_NE(job["error_code"].asInt(), 20000000) << nothing;
    EXPECT_FALSE(job["error_message"].asString().empty()) << nothing;
  }
  EXPECT_EQ(SynthesizeSsml(Ssml("no-such-voice", "Hello.")).status, 400);
  EXPECT_EQ(SynthesizeSsml("<speak>unclosed").status, 400);
  // Elements of no known meaning are read for their text.
  const HttpAnswer unknown = SynthesizeSsml(
      Ssml("local-en-us-m", "<foo bar='1'>Hello <x:y xmlns:x='u'>there</x:y></foo>"));
  EXPECT_EQ(unknown.status, 200);
  EXPECT_GT(SecondsOf(unknown.body), 0.3);
}

TEST_F(StandinEngines, SilenceAndOverlongAudioGetAnswersInTime) {
  testing_support::TempFolder folder;
  FfmpegTool ffmpeg;
  ASSERT_EQ(ffmpeg.Run({"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "8", "-c:a",
                        "libmp3lame", "-b:a", "16k", folder.Utf8("silence.mp3")},
                       kToolPatience),
            ToolEnd::kDone);
  ASSERT_EQ(ffmpeg.Run({"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "3600", "-c:a",
                        "libmp3lame", "-b:a", "8k", folder.Utf8("hour.mp3")},
                       kToolPatience),
            ToolEnd::kDone);
  const auto read = [&](const char* name) {
    std::ifstream in(folder.Utf8(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const Json::Value silence = Recognize(read("silence.mp3"), kLocalAsrAppKeyEnglish);
  EXPECT_EQ(silence["status"].asInt(), 20000000);
  EXPECT_EQ(silence["flash_result"]["sentences"].size(), 0u);
  // Only the first two minutes are read to see that it is too long. The bound is the client's
  // own wait (30 s, where it gives up), against a read that takes a fraction of a second.
  const auto start = Clock::now();
  const Json::Value hour = Recognize(read("hour.mp3"), kLocalAsrAppKeyEnglish);
  EXPECT_EQ(hour["status"].asInt(), kRecognizerBadRequest);
  EXPECT_EQ(hour["message"].asString(), "AUDIO_TOO_LONG: 本地服务每次最多识别120秒的英语语音");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(Recognize("not audio at all", kLocalAsrAppKeyEnglish)["status"].asInt(), 20000000);
}

TEST_F(StandinEngines, TwoClientsAtOnceAreBothAnswered) {
  const auto speak = [] {
    return SynthesizeSsml(Ssml("local-cmn-m", "你好，这是同时到达的两个请求之一。")).status;
  };
  auto first = std::async(std::launch::async, speak);
  auto second = std::async(std::launch::async, speak);
  auto image = std::async(std::launch::async, [] { return ReadImage("not an image"); });
  EXPECT_EQ(first.get(), 200);
  EXPECT_EQ(second.get(), 200);
  EXPECT_EQ(image.get()["error_code"].asInt(), 216201);
  EXPECT_EQ(_standin->Post("/home/singlecheck", "").status, 200);
}

}  // namespace
}  // namespace standin
