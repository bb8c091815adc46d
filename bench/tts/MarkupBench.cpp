// A 100,000-character marked-up text with 5,000 tags (pauses, effects, number readings and
// character readings, most of them distinct) escaped and converted to each SSML dialect, beside
// Qt's XML escape of the same text. Goal: the conversion within 5x the escape.
//
// Both sides run under the client's own allocator policy (set by its start-up), as they would
// in the client. QV_BENCH_DEFAULT_HEAP=1 leaves glibc's defaults, which on a virtual machine
// with slow page faults shows what the policy saves.
#include "tts/SpeechMarkup.h"

#include "platform/ProcessHeap.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

const bool kClientHeap = [] {
  if (std::getenv("QV_BENCH_DEFAULT_HEAP")) return false;
  platform::ApplyProcessHeapPolicy();
  return true;
}();

constexpr std::size_t kLength = 100000;
constexpr int kTags = 5000;

class BenchCatalog : public ISsmlCatalog {
 public:
  BenchCatalog() {
    for (int i = 0; i < 50; ++i) {
      _effects[std::to_string(i)] = "https://cdn.example/fx/" + std::to_string(i) + ".mp3?a=1&b=2";
    }
  }
  bool FindAnchorType(const std::string&, int& isType) const override {
    isType = 1;
    return true;
  }
  bool FindAudioEffectPath(const std::string& id, std::string& path) const override {
    const auto it = _effects.find(id);
    if (it == _effects.end()) return false;
    path = it->second;
    return true;
  }

 private:
  std::unordered_map<std::string, std::string> _effects;
};

const std::wstring& MarkedUpText() {
  static const std::wstring text = [] {
    const std::wstring words = L"今天天气很好，我们一起去公园散步。A&B <c> \"q\" 'x' 价格是";
    std::wstring t;
    t.reserve(kLength + 64);
    int tags = 0;
    std::size_t w = 0;
    const std::size_t gap = kLength / kTags - 12;
    while (tags < kTags) {
      for (std::size_t i = 0; i < gap; ++i) t += words[w++ % words.size()];
      switch (tags % 6) {
        case 0:
          t += L"[break=" + std::to_wstring(100 + tags % 900) + L"]";
          break;
        case 1:
          t += L"[audio=" + std::to_wstring(tags % 60) + L"]";
          break;
        case 2:
          t += L"[number=" + std::to_wstring(tags) + L"]";
          break;
        case 3:
          t += L"[value=" + std::to_wstring(tags) + L"]";
          break;
        case 4:
          t += L"[tel=1" + std::to_wstring(tags) + L"]";
          break;
        default:
          t += L"重[=zhong" + std::to_wstring(1 + tags % 4) + L"]";
          break;
      }
      ++tags;
    }
    while (t.size() < kLength) t += words[w++ % words.size()];
    return t;
  }();
  return text;
}

void BM_QtXmlEscape(benchmark::State& state) {
  state.SetLabel(kClientHeap ? "client heap policy" : "glibc default heap");
  const QString text = QString::fromStdWString(MarkedUpText());
  for (auto _ : state) {
    QString escaped = text.toHtmlEscaped();
    benchmark::DoNotOptimize(escaped.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void Convert(benchmark::State& state, int anchorType) {
  state.SetLabel(kClientHeap ? "client heap policy" : "glibc default heap");
  const BenchCatalog catalog;
  const std::wstring& source = MarkedUpText();
  for (auto _ : state) {
    std::wstring text = source;
    std::vector<std::string> effects;
    EscapeXmlText(text);
    ConvertMarkupToSsmlForDialect(text, effects, anchorType, catalog);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}

void BM_EscapeAndConvert_SingleQuoted(benchmark::State& state) { Convert(state, 1); }
void BM_EscapeAndConvert_DoubleQuoted(benchmark::State& state) { Convert(state, 0); }

}  // namespace

BENCHMARK(BM_QtXmlEscape)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EscapeAndConvert_SingleQuoted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EscapeAndConvert_DoubleQuoted)->Unit(benchmark::kMicrosecond);
