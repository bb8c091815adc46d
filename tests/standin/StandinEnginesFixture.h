#pragma once

// The local service program with its real engines, run as a child process the way the client's
// run command starts it, and what its tests ask of it.
#include "service/CloudServices.h"
#include "service/FfmpegTool.h"
#include "service/LocalServiceHost.h"
#include "service/ServiceSupport.h"
#include "service/SpeechAudio.h"
#include "service/SpeechTranscriber.h"
#include "standin/StandinProcess.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

using Clock = std::chrono::steady_clock;
// How long ffmpeg may take to make or read a test's audio: as long as a person would wait for a
// few seconds of sound before giving up on the program.
constexpr auto kToolPatience = std::chrono::minutes(2);

inline std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Seconds of the audio file, decoded by ffmpeg; -1 when it is no audio.
inline double SecondsOf(const std::string& audio) {
  std::vector<std::int16_t> samples;
  std::string error;
  if (DecodeAudio(FfmpegTool(), audio, 16000, 3600, Clock::now() + kToolPatience, samples, error) !=
      ToolEnd::kDone) {
    return -1;
  }
  return samples.size() / 16000.0;
}

inline std::string Ssml(const std::string& voice, const std::string& body) {
  return "<speak version='1.0' xml:lang='zh-CN' xmlns='http://www.w3.org/2001/10/synthesis' "
         "xmlns:mstts='https://www.w3.org/2001/mstts'><voice name='" +
         voice + "'><prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>" + body +
         "</prosody></voice></speak>";
}

class StandinEngines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    _standin = new StandinProcess(QV_STANDIN_PROGRAM, {"--time-limit", "0"});
  }
  static void TearDownTestSuite() {
    delete _standin;
    _standin = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(_standin->Ready()) << _standin->Output(); }

  static HttpAnswer SynthesizeSsml(const std::string& ssml, bool wav = false) {
    return _standin->Post(
        "/cognitiveservices/v1", ssml,
        {std::string("Authorization: ") + kTestSsmlToken,
         std::string("X-Microsoft-OutputFormat: ") +
             (wav ? "riff-24khz-16bit-mono-pcm" : "audio-16khz-32kbitrate-mono-mp3"),
         "Content-Type: application/ssml+xml"});
  }

  // The asynchronous synthesis from submission to the finished job's state.
  static Json::Value SynthesizeJob(const std::string& voice, const std::string& text) {
    const Json::Value submitted = ParseJsonText(
        _standin
            ->Post("/voice/synthetic", "flag=1&format=mp3&pitch_rate=5&speech_rate=10&text=" +
                                           FormEncode(text) + "&voice=" + voice + "&volume=5")
            .body);
    if (submitted["code"].asInt() != 1) return submitted;
    return ParseJsonText(_standin
                             ->Get("/rest/v1/tts/async?appkey=" + std::string(kTestTtsAppKey) +
                                   "&task_id=" + submitted["data"]["task_id"].asString() +
                                   "&token=" + kTestSpeechToken +
                                   "&request_id=" + submitted["data"]["request_id"].asString())
                             .body);
  }

  static std::string JobAudio(const Json::Value& state) {
    const std::string address = state["data"]["audio_address"].asString();
    if (address.rfind(_standin->BaseUrl(), 0) != 0) return {};
    return _standin->Get(address.substr(_standin->BaseUrl().size())).body;
  }

  // English sentences of the local voice said over and over for at least that long, as 16 kHz
  // samples; empty when they could not be made.
  static std::vector<std::int16_t> Talk(std::size_t seconds) {
    const Json::Value job =
        SynthesizeJob("local-en-us-m", "The weather is nice today. Please call me tomorrow.");
    std::vector<std::int16_t> speech;
    std::string error;
    if (job["error_message"].asString() != "SUCCESS" ||
        DecodeAudio(FfmpegTool(), JobAudio(job), SpeechTranscriber::kSampleRate, 60,
                    Clock::now() + kToolPatience, speech, error) != ToolEnd::kDone ||
        speech.empty()) {
      return {};
    }
    std::vector<std::int16_t> talk;
    while (talk.size() < seconds * SpeechTranscriber::kSampleRate)
      talk.insert(talk.end(), speech.begin(), speech.end());
    return talk;
  }

  static Json::Value Recognize(const std::string& audio, const std::string& appKey) {
    return ParseJsonText(_standin
                             ->Post("/stream/v1/FlashRecognizer?appkey=" + appKey +
                                        "&format=MP3&token=" + kTestSpeechToken +
                                        "&first_channel_only=true",
                                    audio, {"Content-type: application/octet-stream"})
                             .body);
  }

  static Json::Value ReadImage(const std::string& image) {
    return ParseJsonText(
        _standin
            ->Post("/rest/2.0/ocr/v1/accurate_basic?access_token=" + std::string(kTestOcrToken),
                   "image=" + FormEncode(Base64Encode(image)) + "&paragraph=true")
            .body);
  }

  static std::string Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }

  static inline StandinProcess* _standin = nullptr;
};

}  // namespace standin
