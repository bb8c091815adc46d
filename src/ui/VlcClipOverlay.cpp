/*
 * Keeps captions laid over a video and renders them into a transparent picture that the player
 * paints on top of the frame. Rectangles come in as display pixels and are stored as thousandths
 * of an area pixel; each caption's font is then shrunk to match the same scale. The fit reads the
 * area and display sizes, so those must be set before captions are placed or rescaled. Edits
 * change only the stored elements: the picture stays as it was until Draw runs again.
 */
#include "ui/VlcClipOverlay.h"

#include "base/CommonHelper.h"
#include "base/FormatUtil.h"
#include "platform/Unicode.h"

#include <cmath>
#include <filesystem>

namespace {

bool IsExistingFile(const std::wstring& path) {
  // The error_code overload makes a failed lookup come back as false instead of throwing.
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(platform::WideToUtf8String(path), error);
}

// The area size over the display size, in thousandths; 0 for a display without size, which
// puts everything at the corner rather than dividing by zero.
double Scale(int area, int display) {
  return display > 0 ? static_cast<double>(area) * 1000.0 / display : 0.0;
}

}  // namespace

QFont VlcClipOverlay::MakeFont(const std::wstring& name, int pixelSize) const {
  return MakePixelFont(_privateFonts.get(), name, pixelSize);
}

QSize VlcClipOverlay::MeasureText(const std::wstring& text) const {
  if (_fontSize <= 0 || FontUnusable()) return {0, 0};
  return MeasureString(text, MakeFont(_fontName, _fontSize));
}

// With an area 640 wide and a display 1280 wide the scale is 500, so x = 100 becomes 50000, which
// is pixel 50. Only the right and bottom edges are capped to the area; left and top are not.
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

// Finds the largest size, counting down from the scaled text height, whose width fits the scaled
// natural width. At scale 500, text measuring 201 by 30 gives a target width of 100 and a first
// try at size 15. On false, displayFontSize keeps its earlier value.
bool VlcClipOverlay::FitClipTextFont(SlectAreaInfo& element) {
  auto sizeAt = [&](int size) -> QSize {
    if (size <= 0 || FontUnusable()) return {0, 0};
    return MeasureString(element.text, MakeFont(element.font, size));
  };
  auto widthAt = [&](int size) { return sizeAt(size).width(); };
  const QSize natural = sizeAt(element.fontSize);
  const int naturalWidth = natural.width();
  const int naturalHeight = natural.height();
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
  // The fit reads text, font and fontSize, so it comes after they are filled in.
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
  // True means the id was found, even when the text is the same and no new fit is needed.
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
  // The fit depends on the video area, which a caption placed before the layout did not have.
  FitClipTextFont(*element);
  return true;
}

bool VlcClipOverlay::RemoveClipElement(const std::string& id) {
  const auto element = Find(id);
  if (!element) return false;
  // Compares pointers, so exactly this element goes; the local shared_ptr keeps it alive during
  // the removal.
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
  // Comes before the refits below, which measure through this collection. A name that is not an
  // existing file leaves the pointer null, and MakeFont then gets the name without a collection.
  if (font != _fontName) {
    _privateFonts.reset();
    if (IsExistingFile(font)) {
      _privateFonts = std::make_unique<PrivateFontCollection>();
      _privateFonts->AddFontFile(font);
    }
  }
  _fontSize = size;
  _fontName = font;
  _textColor = colour;
  _textAlpha = alpha;
  for (const auto& element : _elements) {
    element->colour = colour;
    element->alpha = alpha;
    // Colour and alpha do not affect the measured size, so a change of those alone skips the fit.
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
  // The width ratio moves vertical edges too: from 640 to 960 it is 1.5, and a top of 10000
  // becomes 15000.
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
    // A null picture tells the player's paint code that there are no captions to lay over the
    // video.
    _picture = QImage();
    return;
  }
  _picture = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  _picture.fill(Qt::transparent);
  // Newest first, so older captions end up over newer ones.
  for (const auto& element : _elements) {
    if (element->displayFontSize <= 0 || FontUnusable()) continue;
    const DuiLib::RECT& r = element->rect;
    // Each edge is cut to whole pixels before subtracting: 1500 to 3400 gives a left of 1 and a
    // width of 2.
    const QRect box(static_cast<int>(r.left / 1000), static_cast<int>(r.top / 1000),
                    static_cast<int>(r.right / 1000 - r.left / 1000),
                    static_cast<int>(r.bottom / 1000 - r.top / 1000));
    // The mask keeps a colour's top byte, set in the default 0xFFFFFFFF, out of the alpha. Alpha
    // 128 with colour 0xFF0000 gives 0x80FF0000.
    const uint32_t argb = (static_cast<uint32_t>(std::clamp(element->alpha, 0, 255)) << 24) |
                          (static_cast<uint32_t>(element->colour) & 0xFFFFFF);
    DrawString(_picture, element->text, MakeFont(element->font, element->displayFontSize), box,
               argb);
  }
}
