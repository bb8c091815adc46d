/*
 * Reads the text lines of an image with tesseract and answers in JSON, either the lines or an
 * error code with a message. Read goes from cheap checks to costly ones: empty input, header,
 * size, engine, then the wait for a turn and the decoding. The calls share one engine, loaded in
 * the constructor, so everything from SetImage to Clear must happen while the turn is held.
 */
#include "service/ImageTextReader.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>

namespace standin {
namespace {

// The OCR service's limits and the codes it refuses an image with.
constexpr int kMaxSide = 8192;
constexpr int kMinSide = 15;
constexpr int kImageEmpty = 216200;
constexpr int kImageFormat = 216201;
constexpr int kImageSize = 216202;
constexpr int kInternalError = 282000;
constexpr int kBusy = 18;

Json::Value Failure(int code, const char* message) {
  Json::Value answer;
  answer["error_code"] = code;
  answer["error_msg"] = message;
  return answer;
}

bool IsChineseLead(const std::string& text, std::size_t end) {
  // The character that ends at `end` (exclusive) is a three-byte CJK ideograph.
  if (end < 3) return false;
  // In UTF-8, lead bytes E3 to E9 start the characters U+3000 to U+9FFF, so the range also takes
  // in kana and some punctuation.
  const auto b0 = static_cast<unsigned char>(text[end - 3]);
  return b0 >= 0xE3 && b0 <= 0xE9;
}

bool IsChineseAt(const std::string& text, std::size_t at) {
  if (at >= text.size()) return false;
  const auto b0 = static_cast<unsigned char>(text[at]);
  return b0 >= 0xE3 && b0 <= 0xE9;
}

}  // namespace

// Looks back into `out` and ahead into `line`: in "你 好 ok" the first blank goes, the second stays
// because "o" follows.
std::string JoinChineseCharacters(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ' && IsChineseLead(out, out.size()) && IsChineseAt(line, i + 1)) continue;
    out += line[i];
  }
  return out;
}

ImageTextReader::ImageTextReader() {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // On failure _api stays null: Available is then false and Read answers with kInternalError.
  if (api->Init(nullptr, "chi_sim+eng") != 0) return;
  api->SetPageSegMode(tesseract::PSM_AUTO);
  _api = std::move(api);
}

ImageTextReader::~ImageTextReader() {
  if (_api) _api->End();
}

Json::Value ImageTextReader::Read(const std::string& image, Clock::time_point deadline) {
  if (image.empty()) return Failure(kImageEmpty, "image is empty");
  l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
  const auto* data = reinterpret_cast<const l_uint8*>(image.data());
  if (pixReadHeaderMem(data, image.size(), &format, &width, &height, &bps, &spp, &colormap) != 0) {
    return Failure(kImageFormat, "image format error");
  }
  // The size is known from the header: a huge picture is refused before it is decoded.
  if (std::max(width, height) > kMaxSide || std::min(width, height) < kMinSide) {
    return Failure(kImageSize, "image size error");
  }
  if (!_api) return Failure(kInternalError, "the local OCR engine is not available");
  EngineGate::Turn turn(_gate, deadline);
  if (!turn.Held()) return Failure(kBusy, "Open api qps request limit reached");
  Pix* pix = pixReadMem(data, image.size());
  if (!pix) return Failure(kImageFormat, "image format error");
  _api->SetImage(pix);
  tesseract::ETEXT_DESC monitor;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The wait for a turn may have used up the time; the floor of 1 keeps a zero or negative limit
  // from reaching the engine.
  monitor.set_deadline_msecs(static_cast<int32_t>(std::max<long long>(left, 1)));
  const bool recognised = _api->Recognize(&monitor) == 0 && !monitor.deadline_exceeded();
  Json::Value answer;
  if (!recognised) {
    answer = Failure(kInternalError, "recognition did not finish in time");
  } else {
    // Made an array up front, so an image without text answers [] and 0, not null.
    answer["words_result"] = Json::Value(Json::arrayValue);
    std::unique_ptr<tesseract::ResultIterator> it(_api->GetIterator());
    if (it) {
      do {
        std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        // In a do-while, continue still runs the Next test, so this moves on to the next line.
        if (!text) continue;
        std::string line = text.get();
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        Json::Value words;
        words["words"] = JoinChineseCharacters(line);
        answer["words_result"].append(words);
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    answer["words_result_num"] = answer["words_result"].size();
  }
  // Frees the results but keeps the loaded language data for the next call. The iterator pointed
  // into those results and is already gone here.
  _api->Clear();
  pixDestroy(&pix);
  return answer;
}

}  // namespace standin
