#pragma once

#include <json/value.h>

#include <chrono>
#include <memory>
#include <string>

#include "service/EngineGate.h"

namespace tesseract {
class TessBaseAPI;
}

// Text of an image by the tesseract library with the Simplified Chinese and English data,
// answered in the OCR service's reply format. The engine is set up once and reads one image at
// a time; the others wait, bounded.
namespace standin {

class ImageTextReader {
 public:
  using Clock = std::chrono::steady_clock;

  ImageTextReader();
  ~ImageTextReader();

  bool Available() const { return static_cast<bool>(_api); }
  // {"words_result": [{"words": line}...], "words_result_num"} or {"error_code", "error_msg"}.
  Json::Value Read(const std::string& image, Clock::time_point deadline);

 private:
  EngineGate _gate;
  std::unique_ptr<tesseract::TessBaseAPI> _api;
};

// Drops the blanks the engine puts between two Chinese characters.
std::string JoinChineseCharacters(const std::string& line);

}  // namespace standin
