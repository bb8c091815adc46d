/*
 * Registers font files with Qt for the application, reads a face's name, weight and bold flag
 * straight from its font tables, and measures and draws single lines of text. A
 * PrivateFontCollection gathers the files; MakePixelFont turns its first family and first weight
 * into a QFont, or falls back to an installed or system font. That same QFont should go to
 * MeasureString and then DrawString, since the drawing tolerates the whole-pixel cut the measuring
 * makes.
 */
#include "imaging/GdiText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QtEndian>

#include <cmath>

// Registration is application-wide and ends here, so the collection should outlive the fonts made
// from it.
PrivateFontCollection::~PrivateFontCollection() {
  for (const int id : _ids) QFontDatabase::removeApplicationFont(id);
}

bool PrivateFontCollection::AddFontFile(const std::wstring& path) {
  const int id = QFontDatabase::addApplicationFont(QString::fromStdWString(path));
  if (id < 0) return false;
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    QFontDatabase::removeApplicationFont(id);
    return false;
  }
  // Must run before the push below: an empty _ids is what marks this file as the first, whose
  // weight goes with FirstFamily.
  if (_ids.isEmpty()) _firstWeight = ReadFontFileFace(path).weight;
  _ids.push_back(id);
  _families.append(families);
  return true;
}

namespace {

// An offset outside the table reads as 0, so a missing table yields zero fields instead of a bad
// read.
uint16_t BigEndian16(const QByteArray& table, qsizetype at) {
  if (at < 0 || at + 2 > table.size()) return 0;
  return qFromBigEndian<uint16_t>(table.constData() + at);
}

// The name of the id from a "name" table: Windows US English first, then any Windows or
// Unicode record (UTF-16, big-endian), then a Macintosh Roman one.
std::wstring NameFromTable(const QByteArray& table, uint16_t id) {
  const uint16_t count = BigEndian16(table, 2);
  const uint16_t strings = BigEndian16(table, 4);
  std::wstring best;
  int bestRank = 4;
  for (uint16_t i = 0; i < count; ++i) {
    // A 6-byte header precedes 12-byte records: record 2 starts at 6 + 2 * 12 = 30.
    const qsizetype record = 6 + static_cast<qsizetype>(i) * 12;
    if (record + 12 > table.size()) break;
    if (BigEndian16(table, record + 6) != id) continue;
    const uint16_t platform = BigEndian16(table, record);
    const uint16_t language = BigEndian16(table, record + 4);
    // Lower ranks win. Rank 4 equals the starting bestRank, so other platforms never pass the test
    // below, and among equal ranks the first usable record stays.
    const int rank = platform == 3 && language == 0x409 ? 0
                     : platform == 3 || platform == 0   ? 1
                     : platform == 1                    ? 2
                                                        : 4;
    const qsizetype at = strings + BigEndian16(table, record + 10);
    const qsizetype length = BigEndian16(table, record + 8);
    if (rank >= bestRank || length == 0 || at + length > table.size()) continue;
    QString name;
    if (rank < 2) {
      // The length counts bytes, two per UTF-16 unit; an odd last byte is dropped.
      for (qsizetype c = 0; c + 1 < length; c += 2)
        name += QChar(static_cast<char16_t>(BigEndian16(table, at + c)));
    } else {
      name = QString::fromLatin1(table.constData() + at, length);
    }
    best = name.toStdWString();
    bestRank = rank;
  }
  return best;
}

}  // namespace

FontFileFace ReadFontFileFace(const std::wstring& path) {
  FontFileFace face;
  const QRawFont raw(QString::fromStdWString(path), 12);
  if (!raw.isValid()) return face;
  face.legacyFamily = NameFromTable(raw.fontTable("name"), 1);
  const QByteArray os2 = raw.fontTable("OS/2");
  const int weight = BigEndian16(os2, 4);
  // A weight outside 1 to 1000, including the 0 read from a missing table, gives way to Qt's own
  // value.
  face.weight = weight >= 1 && weight <= 1000 ? weight : raw.weight();
  // The style bits: OS/2's selection, else the header's Macintosh style.
  face.bold = os2.size() >= 64 ? (BigEndian16(os2, 62) & 0x20) != 0
                               : (BigEndian16(raw.fontTable("head"), 44) & 0x01) != 0;
  return face;
}

std::wstring PrivateFontCollection::FirstFamily() const {
  return _families.isEmpty() ? std::wstring() : _families.front().toStdWString();
}

// A loaded private family takes precedence over the family argument, and only then is a weight
// other than Normal requested.
QFont MakePixelFont(const PrivateFontCollection* privateFonts, const std::wstring& family,
                    int pixelSize) {
  QFont font;
  int weight = QFont::Normal;
  if (privateFonts != nullptr && privateFonts->GetFamilyCount() > 0) {
    font.setFamily(QString::fromStdWString(privateFonts->FirstFamily()));
    weight = privateFonts->FirstWeight();
  } else if (QFontDatabase::hasFamily(QString::fromStdWString(family))) {
    font.setFamily(QString::fromStdWString(family));
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setFamily(QStringLiteral("sans-serif"));
  }
  // Qt requires a pixel size above zero, so zero and negative sizes become 1.
  font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(false);
  return font;
}

QSize MeasureString(const std::wstring& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  const QRectF box = metrics.boundingRect(QRectF(), Qt::TextSingleLine | Qt::AlignCenter,
                                          QString::fromStdWString(text));
  // Fractions are cut, not rounded: a width of 57.9 is returned as 57.
  return {static_cast<int>(std::trunc(box.width())), static_cast<int>(std::trunc(box.height()))};
}

void DrawString(QImage& target, const std::wstring& text, const QFont& font, const QRect& box,
                uint32_t argb) {
  if (target.isNull() || box.isEmpty()) return;
  QPainter painter(&target);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(argb));
  // Boxes are often the measured width cut to whole pixels: a text that fits within that
  // rounding is drawn whole, only a longer one ends in an ellipsis.
  const QFontMetricsF metrics(font);
  QString shown = QString::fromStdWString(text);
  // In a box 57 wide, an advance of 57.9 stays whole because it does not exceed 58, while 58.4 is
  // elided to fit 57.
  if (metrics.horizontalAdvance(shown) > box.width() + 1.0) {
    shown = metrics.elidedText(shown, Qt::ElideRight, box.width());
  }
  // One extra pixel on each side keeps text that overhangs the box by that fraction from being
  // clipped, and the centre stays put.
  painter.drawText(QRectF(box).adjusted(-1, 0, 1, 0), Qt::TextSingleLine | Qt::AlignCenter, shown);
}
