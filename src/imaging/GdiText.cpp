#include "imaging/GdiText.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>

#include <cmath>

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
  if (_ids.isEmpty()) _firstWeight = FontFileWeight(path);
  _ids.push_back(id);
  _families.append(families);
  return true;
}

int FontFileWeight(const std::wstring& path) {
  const QRawFont raw(QString::fromStdWString(path), 12);
  if (!raw.isValid()) return QFont::Normal;
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() < 6) return raw.weight();
  const int weight = (static_cast<uint8_t>(os2[4]) << 8) | static_cast<uint8_t>(os2[5]);
  return weight >= 1 && weight <= 1000 ? weight : QFont::Normal;
}

std::wstring PrivateFontCollection::FirstFamily() const {
  return _families.isEmpty() ? std::wstring() : _families.front().toStdWString();
}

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
  font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(false);
  return font;
}

QSize MeasureString(const std::wstring& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  const QRectF box = metrics.boundingRect(QRectF(), Qt::TextSingleLine | Qt::AlignCenter,
                                          QString::fromStdWString(text));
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
  if (metrics.horizontalAdvance(shown) > box.width() + 1.0) {
    shown = metrics.elidedText(shown, Qt::ElideRight, box.width());
  }
  painter.drawText(QRectF(box).adjusted(-1, 0, 1, 0), Qt::TextSingleLine | Qt::AlignCenter, shown);
}
