// Loading a voice catalogue reply of 5,000 voices (half of them with three styles, each with a
// sample address) from its bytes into the catalogue store with its recently used group, beside
// a plain jsoncpp parse of the same bytes. Goal: the load at most twice the parse.
#include "base/JsonHelper.h"
#include "logic/CatalogueParser.h"
#include "logic/CatalogueStore.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "service/MakerCatalogues.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <string>

namespace {

constexpr int kVoices = 5000;
constexpr int kStyles = 3;
constexpr int kGroups = 20;

const std::string& ReplyBytes() {
  static const std::string bytes = [] {
    Json::Value reply;
    reply["code"] = 1;
    reply["msg"] = "success";
    reply["data"] = standin::VoiceCatalogue(kVoices, kStyles, kGroups);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, reply);
  }();
  return bytes;
}

void BM_JsoncppParse(benchmark::State& state) {
  const std::string& bytes = ReplyBytes();
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value value;
    std::string errors;
    benchmark::DoNotOptimize(
        reader->parse(bytes.data(), bytes.data() + bytes.size(), &value, &errors));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_LoadIntoStore(benchmark::State& state) {
  const std::string& bytes = ReplyBytes();
  testing_support::TempFolder folder;
  const std::wstring settings = platform::Utf8ToWideString(folder.str() + "/cfg.ini");
  std::wstring recent;
  for (int n = 0; n < 50; ++n) recent += (n ? L"," : L"") + std::to_wstring(n * 97) + L"_1";
  recent = L"v" + recent;  // the first id names a voice, the rest miss on purpose
  for (int n = 0; n < 50; n += 2) recent += L",v" + std::to_wstring(n * 97);
  platform::WritePrivateProfileString(L"param", L"recentuseanchor", recent, settings);
  CatalogueStore store(settings);
  for (auto _ : state) {
    Json::Value reply;
    ParseJson(bytes, reply);
    auto msg = std::make_shared<GetAnchorInfoMsg>();
    msg->errorCode = ParseAnchorCatalogue(reply, *msg);
    msg->isSuccess = msg->errorCode == 0;
    store.SetAnchorList(msg);
    benchmark::DoNotOptimize(store.GetAnchorGroups().back()->anchorIds.size());
  }
  if (store.GetAnchorInfos().size() != kVoices) state.SkipWithError("catalogue not loaded");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_JsoncppParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoStore)->Unit(benchmark::kMillisecond);

}  // namespace
