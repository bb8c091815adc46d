#include "ui/VlcClipOverlay.h"

#include "base/CommonHelper.h"
#include "base/FormatUtil.h"
#include "platform/Unicode.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <filesystem>

namespace {

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

bool IsExistingFile(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(platform::WideToUtf8String(path), error);
}

// The area size over the display size, in thousandths; 0 for a display without size, which
// puts everything at the corner rather than dividing by zero.
double Scale(int area, int display) {
  return display > 0 ? static_cast<double>(area) * 1000.0 / display : 0.0;
}

}  // namespace

VlcClipOverlay::~VlcClipOverlay() { DropPrivateFonts(); }

void VlcClipOverlay::DropPrivateFonts() {
  for (int id : _privateFontIds) QFontDatabase::removeApplicationFont(id);
  _privateFontIds.clear();
  _privateFamilies.clear();
  _hasPrivateFonts = false;
}

QFont VlcClipOverlay::MakeFont(const std::wstring& name, int pixelSize) const {
  QFont font;
  if (_hasPrivateFonts) {
    // A file that did not load leaves an empty collection: the family then matches nothing.
    font.setFamily(_privateFamilies.isEmpty() ? QStringLiteral("\x01") : _privateFamilies.front());
  } else if (!name.empty() && QFontDatabase::hasFamily(ToQString(name))) {
    font.setFamily(ToQString(name));
  } else {
    font.setStyleHint(QFont::SansSerif);
    font.setFamily(QStringLiteral("sans-serif"));
  }
  if (pixelSize > 0) font.setPixelSize(pixelSize);
  return font;
}

QSize VlcClipOverlay::MeasureText(const std::wstring& text) const {
  if (_fontSize <= 0) return {0, 0};
  if (_hasPrivateFonts && _privateFamilies.isEmpty()) return {0, 0};
  const QFontMetricsF metrics(MakeFont(_fontName, _fontSize));
  return {static_cast<int>(metrics.horizontalAdvance(ToQString(text))),
          static_cast<int>(metrics.height())};
}

DuiLib::RECT VlcClipOverlay::VideoRectToClip(const DuiLib::RECT& rc) const {
  const double scaleX = Scale(_areaWidth, _displayWidth);
  const double scaleY = Scale(_areaHeight, _displayHeight);
  DuiLib::RECT out;
  out.left = static_cast<long>(std::trunc(rc.left * scaleX));
  out.right = static_cast<long>(std::trunc(rc.right * scaleX));
  out.top = static_cast<long>(std::trunc(rc.top * scaleY));
  out.bottom = static_cast<long>(std::trunc(rc.bottom * scaleY));
  out.right = std::min<long>(out.right, static_cast<long>(_areaWidth) * 1000);
  out.bottom = std::min<long>(out.bottom, static_cast<long>(_areaHeight) * 1000);
  return out;
}

bool VlcClipOverlay::FitClipTextFont(SlectAreaInfo& element) {
  const QString text = ToQString(element.text);
  auto widthAt = [&](int size) -> int {
    if (size <= 0 || (_hasPrivateFonts && _privateFamilies.isEmpty())) return 0;
    return static_cast<int>(QFontMetricsF(MakeFont(element.font, size)).horizontalAdvance(text));
  };
  int naturalHeight = 0;
  if (element.fontSize > 0 && !(_hasPrivateFonts && _privateFamilies.isEmpty())) {
    naturalHeight =
        static_cast<int>(QFontMetricsF(MakeFont(element.font, element.fontSize)).height());
  }
  const int naturalWidth = widthAt(element.fontSize);
  const int target = static_cast<int>(
      std::trunc(std::trunc(Scale(_areaWidth, _displayWidth) * naturalWidth) / 1000));
  int n = static_cast<int>(
      std::trunc(std::trunc(Scale(_areaHeight, _displayHeight) * naturalHeight) / 1000));
  // A start size of 0 measures as width 0 and is taken: the caption is then not drawn.
  while (true) {
    if (widthAt(n) <= target) {
      element.displayFontSize = n;
      return true;
    }
    --n;
    if (n <= 0) return false;
  }
}

std::string VlcClipOverlay::AddClipText(const DuiLib::RECT& rc, const std::wstring& text) {
  auto element = std::make_shared<SlectAreaInfo>();
  element->id = platform::WideToUtf8String(NewGuidStringW());
  element->kind = 6;
  element->text = text;
  element->rect = VideoRectToClip(rc);
  element->font = _fontName;
  element->fontSize = _fontSize;
  element->colour = _textColor;
  element->alpha = _textAlpha;
  FitClipTextFont(*element);
  _elements.push_front(element);
  return element->id;
}

std::shared_ptr<SlectAreaInfo> VlcClipOverlay::Find(const std::string& id) const {
  for (const auto& element : _elements) {
    if (element->id == id) return element;
  }
  return nullptr;
}

bool VlcClipOverlay::SetClipElementText(const std::string& id, const std::wstring& text) {
  const auto element = Find(id);
  if (!element) return false;
  if (element->text != text) {
    element->text = text;
    FitClipTextFont(*element);
  }
  return true;
}

bool VlcClipOverlay::SetClipElementRect(const std::string& id, const DuiLib::RECT& rc) {
  const auto element = Find(id);
  if (!element) return false;
  element->rect = VideoRectToClip(rc);
  return true;
}

bool VlcClipOverlay::RemoveClipElement(const std::string& id) {
  const auto element = Find(id);
  if (!element) return false;
  _elements.remove(element);
  return true;
}

std::wstring VlcClipOverlay::GetClipElementText(const std::string& id) const {
  const auto element = Find(id);
  return element ? element->text : std::wstring();
}

bool VlcClipOverlay::SetTextFont(const std::wstring& font, int size, int colour, int alpha) {
  if (font == _fontName && size == _fontSize && colour == _textColor && alpha == _textAlpha) {
    return false;
  }
  if (font != _fontName) {
    DropPrivateFonts();
    if (IsExistingFile(font)) {
      _hasPrivateFonts = true;
      const int id = QFontDatabase::addApplicationFont(ToQString(font));
      if (id >= 0) {
        _privateFontIds.push_back(id);
        _privateFamilies = QFontDatabase::applicationFontFamilies(id);
      }
    }
  }
  _fontSize = size;
  _fontName = font;
  _textColor = colour;
  _textAlpha = alpha;
  for (const auto& element : _elements) {
    element->colour = colour;
    element->alpha = alpha;
    if (element->font != font || element->fontSize != size) {
      element->font = font;
      element->fontSize = size;
      FitClipTextFont(*element);
    }
  }
  return true;
}

void VlcClipOverlay::ScaleElements(int oldWidth, int newWidth) {
  if (oldWidth < 1 || newWidth < 1) return;
  const double ratio = static_cast<double>(newWidth) / oldWidth;
  for (const auto& element : _elements) {
    DuiLib::RECT& r = element->rect;
    const long oldW = r.Width();
    const long oldH = r.Height();
    r.left = RoundToInt(r.left * ratio);
    r.top = RoundToInt(r.top * ratio);
    r.right = RoundToInt(r.right * ratio);
    r.bottom = RoundToInt(r.bottom * ratio);
    if (r.Width() != oldW || r.Height() != oldH) FitClipTextFont(*element);
  }
}

void VlcClipOverlay::Draw(int width, int height) {
  ++_drawCount;
  if (width <= 0 || height <= 0) {
    _picture = QImage();
    return;
  }
  _picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  _picture.fill(Qt::transparent);
  QPainter painter(&_picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Newest first, so older captions end up over newer ones.
  for (const auto& element : _elements) {
    if (element->displayFontSize <= 0) continue;
    if (_hasPrivateFonts && _privateFamilies.isEmpty()) continue;
    const DuiLib::RECT& r = element->rect;
    const QRect box(static_cast<int>(r.left / 1000), static_cast<int>(r.top / 1000),
                    static_cast<int>(r.right / 1000 - r.left / 1000),
                    static_cast<int>(r.bottom / 1000 - r.top / 1000));
    const QFont font = MakeFont(element->font, element->displayFontSize);
    painter.setFont(font);
    const QColor colour((element->colour >> 16) & 0xFF, (element->colour >> 8) & 0xFF,
                        element->colour & 0xFF, std::clamp(element->alpha, 0, 255));
    painter.setPen(colour);
    // The box is the fitted width cut to whole pixels: a text that fits within rounding is
    // drawn whole, only a longer one ends in an ellipsis.
    const QFontMetricsF metrics(font);
    QString text = ToQString(element->text);
    if (metrics.horizontalAdvance(text) > box.width() + 1.0) {
      text = metrics.elidedText(text, Qt::ElideRight, box.width());
    }
    painter.drawText(QRectF(box).adjusted(-1, 0, 1, 0), Qt::AlignCenter | Qt::TextSingleLine, text);
  }
}
