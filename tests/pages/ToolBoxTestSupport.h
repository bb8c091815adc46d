#pragma once

#include "platform/Clipboard.h"
#include "service/CloudServices.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pagestest {

// A picture made at test time: dark lines of text on white, w x h pixels, saved as PNG (or
// the format named) under path.
inline bool WriteTextPicture(const std::wstring& path, int width, int height,
                             const std::vector<std::string>& lines, const char* format = "PNG") {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(0x20, 0x20, 0x20));
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPixelSize(std::max(8, std::min(28, height / 6)));
  painter.setFont(font);
  int y = font.pixelSize() + 6;
  for (const std::string& line : lines) {
    painter.drawText(8, y, QString::fromStdString(line));
    y += font.pixelSize() + 10;
  }
  painter.end();
  return image.save(QString::fromStdWString(path), format);
}

// Records what is put on the clipboard, as Unicode.
class RecordingClipboard : public platform::IClipboard {
 public:
  RecordingClipboard() { platform::SetClipboard(this); }
  ~RecordingClipboard() override { platform::SetClipboard(nullptr); }
  bool SetText(const std::wstring& value) override {
    if (refuse) return false;
    text = value;
    ++copies;
    return true;
  }
  std::wstring text;
  int copies = 0;
  bool refuse = false;  // a desktop without a clipboard
};

// Holds a fake service's answers until the test opens it, so a test can act while a request
// runs. The state is shared with the service's threads, which may still be answering when the
// gate goes.
class LineGate {
 public:
  LineGate() = default;
  ~LineGate() { Open({}); }
  LineGate(const LineGate&) = delete;
  LineGate& operator=(const LineGate&) = delete;

  // For the service's thread: waits (bounded) until the gate opens, then gives its lines.
  std::function<std::vector<std::string>()> Holder() const {
    return [state = _state] {
      std::unique_lock<std::mutex> lock(state->mutex);
      ++state->waiting;
      state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->open; });
      return state->lines;
    };
  }
  // Lets every held and later request answer with these lines.
  void Open(std::vector<std::string> lines) {
    std::lock_guard<std::mutex> lock(_state->mutex);
    if (!_state->open) _state->lines = std::move(lines);
    _state->open = true;
    _state->changed.notify_all();
  }
  int Waiting() const {
    std::lock_guard<std::mutex> lock(_state->mutex);
    return _state->waiting;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    int waiting = 0;
    bool open = false;
  };
  std::shared_ptr<State> _state = std::make_shared<State>();
};

// The OCR service behind a gate: each recognition answers with the gate's lines.
class OcrGate {
 public:
  explicit OcrGate(standin::CloudServices& cloud) : _cloud(cloud) {
    standin::CloudServices::Engines engines;
    engines.ocr = [hold = _gate.Holder()](const std::string&) {
      const std::vector<std::string> lines = hold();
      Json::Value answer;
      answer["words_result"] = Json::Value(Json::arrayValue);
      for (const std::string& line : lines) {
        Json::Value item;
        item["words"] = line;
        answer["words_result"].append(item);
      }
      answer["words_result_num"] = static_cast<int>(lines.size());
      return answer;
    };
    _cloud.SetEngines(engines);
  }
  ~OcrGate() {
    _gate.Open({});
    _cloud.SetEngines({});
  }
  OcrGate(const OcrGate&) = delete;
  OcrGate& operator=(const OcrGate&) = delete;

  void Open(std::vector<std::string> lines) { _gate.Open(std::move(lines)); }
  int Waiting() const { return _gate.Waiting(); }

 private:
  standin::CloudServices& _cloud;
  LineGate _gate;
};

}  // namespace pagestest
