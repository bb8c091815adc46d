#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <string>

// GDI+ text drawing as the program uses it: fonts from a file for this program only, and one
// line of text measured and drawn in pixels (no wrapping, an ellipsis when it does not fit,
// centred in its box). Needs the GUI application object.

// Fonts added from files; they are registered for this process only and removed with the
// collection.
class PrivateFontCollection {
 public:
  PrivateFontCollection() = default;
  ~PrivateFontCollection();
  PrivateFontCollection(const PrivateFontCollection&) = delete;
  PrivateFontCollection& operator=(const PrivateFontCollection&) = delete;

  // False, the collection unchanged, for a file that is not a font.
  bool AddFontFile(const std::wstring& path);
  int GetFamilyCount() const { return static_cast<int>(_families.size()); }
  std::wstring FirstFamily() const;
  // The weight of the first file's face.
  int FirstWeight() const { return _firstWeight; }

 private:
  QList<int> _ids;
  QStringList _families;
  int _firstWeight = QFont::Normal;
};

// What a font file says of its face: its weight (OS/2 weight class: 400 regular, 700 bold,
// 300 light, on QFont::Weight's scale), and the family it is listed under for programs that
// know only regular, italic, bold and bold italic (name 1: a light or black face has a family
// of its own there, "Noto Sans CJK SC Light") with whether it is that family's bold. A file
// that is no font gives no family, 400 and not bold.
struct FontFileFace {
  std::wstring legacyFamily;
  int weight = 400;
  bool bold = false;
};
FontFileFace ReadFontFileFace(const std::wstring& path);

// The first family of the private collection, at the weight of its face, when it has one;
// else the named family when it is installed; else the generic sans-serif family. A family
// alone is drawn at its regular weight: a bold file of a family the system also has would lose
// to the system's regular face.
QFont MakePixelFont(const PrivateFontCollection* privateFonts, const std::wstring& family,
                    int pixelSize);

// The size of the text on one line, each side truncated to whole pixels.
QSize MeasureString(const std::wstring& text, const QFont& font);

// Draws the text anti-aliased into the box with the colour's own alpha (0xAARRGGBB).
void DrawString(QImage& target, const std::wstring& text, const QFont& font, const QRect& box,
                uint32_t argb);
