// The local service program's engines beside the programs Debian ships for the same engines, on
// the same input in the same run:
//   - 1,000 characters of Chinese to speech (WAV) through the service, beside the espeak-ng
//     program writing a WAV of the same text; goal: at most 1.2x.
//   - a 60-second English recording (16 kHz WAV) recognised through the service, beside the
//     pocketsphinx_continuous program on the same file; goal: at most 1.2x.
// The service's figures include the HTTP exchange and everything the service does per request.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/ChildProcess.h"
#include "service/CloudServices.h"
#include "service/FfmpegTool.h"
#include "service/LocalServiceHost.h"
#include "standin/StandinProcess.h"
#include "support/TempFolder.h"

namespace {

using standin::StandinProcess;

// Runs a program to its end, output discarded; false when it failed.
bool RunProgram(const std::string& program, const std::vector<std::string>& args) {
  platform::ChildProcessOptions options;
  options.program = program;
  options.args = args;
  platform::ChildProcess child;
  if (child.Start(options) != 0) return false;
  char buffer[4096];
  std::size_t count = 0;
  while (child.Read(buffer, sizeof buffer, count, std::chrono::minutes(5)) ==
         platform::ChildProcess::kData) {
  }
  return child.WaitForExit(std::chrono::minutes(5)) && child.ExitCode() == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 1,000 characters (code points) of Chinese prose with its punctuation.
const std::string& ChineseText() {
  static const std::string text = [] {
    const char* sentences[] = {
        "今天天气很好，我们一起去公园散步吧。", "春天来了，花园里的花都开了。",
        "他每天早上六点起床，先跑步再吃早饭。", "这本书讲的是一个小村庄的故事，读起来很有意思。",
        "请大家注意，下午三点在会议室开会。"};
    std::string t;
    std::size_t count = 0;
    for (int i = 0; count < 1000; ++i) {
      const std::string s = sentences[i % 5];
      for (std::size_t at = 0; at < s.size() && count < 1000;) {
        const auto lead = static_cast<unsigned char>(s[at]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        t += s.substr(at, length);
        at += length;
        ++count;
      }
    }
    return t;
  }();
  return text;
}

std::string ChineseSsml() {
  return "<speak version='1.0' xml:lang='zh-CN' xmlns='http://www.w3.org/2001/10/synthesis'>"
         "<voice name='local-cmn-m'><prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>" +
         ChineseText() + "</prosody></voice></speak>";
}

struct Fixture {
  testing_support::TempFolder folder;
  // The reference programs have no time limit: neither has the service here.
  StandinProcess standin{QV_STANDIN_PROGRAM, {"--time-limit", "3600"}};
  std::string espeak = standin::FindProgramOnPath("espeak-ng");
  std::string pocketsphinx = standin::FindProgramOnPath("pocketsphinx_continuous");
  std::string recording;  // path of the 60-second English WAV

  Fixture() {
    if (!standin.Ready()) throw std::runtime_error("the local service did not start");
    const std::string english =
        "The weather is nice today. Please call me tomorrow morning. I would like a cup of "
        "coffee. We will meet at the station at nine. ";
    std::string script;
    for (int i = 0; i < 12; ++i) script += english;
    const std::string raw = folder.Utf8("speech.wav");
    recording = folder.Utf8("recording.wav");
    standin::FfmpegTool ffmpeg;
    if (!RunProgram(espeak, {"-v", "en-us+klatt", "-s", "150", "-g", "8", "-w", raw, script}) ||
        ffmpeg.Run({"-y", "-i", raw, "-t", "60", "-af", "apad=whole_dur=60", "-ar", "16000", "-ac",
                    "1", "-c:a", "pcm_s16le", recording},
                   std::chrono::minutes(1)) != standin::ToolEnd::kDone) {
      throw std::runtime_error("the recording could not be made");
    }
    // A service runs warm: its first answers pay for fresh memory and for loading the engines'
    // data, which the measured answers after them do not.
    for (int i = 0; i < 2; ++i) {
      standin.Post("/cognitiveservices/v1", ChineseSsml(),
                   {std::string("Authorization: ") + standin::kTestSsmlToken,
                    "X-Microsoft-OutputFormat: riff-24khz-16bit-mono-pcm"});
    }
  }
};

Fixture& Shared() {
  // The answer (16 MB of WAV) is received into memory here where the reference program writes
  // a file through the page cache: kept in the heap, that buffer is not mapped afresh page by
  // page in every round, which would measure this machine's page faults instead of the service.
  static const bool steadyHeap = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)steadyHeap;
  static Fixture fixture;
  return fixture;
}

void BM_ServiceChineseSpeech(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string ssml = ChineseSsml();
  for (auto _ : state) {
    const auto answer = f.standin.Post("/cognitiveservices/v1", ssml,
                                       {std::string("Authorization: ") + standin::kTestSsmlToken,
                                        "X-Microsoft-OutputFormat: riff-24khz-16bit-mono-pcm"});
    if (answer.status != 200) state.SkipWithError("the service gave no speech");
    benchmark::DoNotOptimize(answer.body.size());
  }
}
BENCHMARK(BM_ServiceChineseSpeech)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_EspeakProgramChineseSpeech(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string out = f.folder.Utf8("espeak.wav");
  for (auto _ : state) {
    if (!RunProgram(f.espeak, {"-v", "cmn", "-w", out, ChineseText()})) {
      state.SkipWithError("espeak-ng failed");
    }
  }
}
BENCHMARK(BM_EspeakProgramChineseSpeech)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

void BM_ServiceEnglishRecognition(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string audio = ReadFile(f.recording);
  for (auto _ : state) {
    const auto answer = f.standin.Post(
        "/stream/v1/FlashRecognizer?appkey=" + std::string(standin::kLocalAsrAppKeyEnglish) +
            "&format=MP3&token=" + standin::kTestSpeechToken,
        audio, {"Content-type: application/octet-stream"});
    if (answer.body.find("\"status\":20000000") == std::string::npos) {
      state.SkipWithError("the service recognised nothing");
    }
  }
}
BENCHMARK(BM_ServiceEnglishRecognition)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_PocketsphinxProgramEnglishRecognition(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    if (!RunProgram(f.pocketsphinx, {"-infile", f.recording, "-logfn", "/dev/null"})) {
      state.SkipWithError("pocketsphinx_continuous failed");
    }
  }
}
BENCHMARK(BM_PocketsphinxProgramEnglishRecognition)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
