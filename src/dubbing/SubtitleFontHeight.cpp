#include "dubbing/SubtitleFontHeight.h"

#include <QByteArray>
#include <QRawFont>
#include <QtEndian>

#include "base/FileUtil.h"
#include "imaging/GdiText.h"

namespace {

int Signed16(const QByteArray& table, int at) {
  return qFromBigEndian<int16_t>(table.constData() + at);
}

}  // namespace

double SubtitleFontHeightPerEm(const std::wstring& font) {
  // The very face the preview draws: the file itself, or the face it resolves the family to.
  const QRawFont face = RegularFileExists(font)
                            ? QRawFont(QString::fromStdWString(font), 100)
                            : QRawFont::fromFont(MakePixelFont(nullptr, font, 100));
  if (!face.isValid()) return 1.0;
  const QByteArray head = face.fontTable("head");
  const QByteArray os2 = face.fontTable("OS/2");
  const QByteArray hhea = face.fontTable("hhea");
  const int unitsPerEm =
      head.size() >= 20 ? static_cast<uint16_t>(Signed16(head, 18)) : face.unitsPerEm();
  if (unitsPerEm <= 0) return 1.0;
  // The burner's order: the Windows ascent and descent (read as signed, as it reads them);
  // without them the horizontal header's, then the typographic ones, then the glyphs' bounds.
  int height = 0;
  if (os2.size() >= 78) height = Signed16(os2, 74) + Signed16(os2, 76);
  if (height == 0 && hhea.size() >= 8) height = Signed16(hhea, 4) - Signed16(hhea, 6);
  if (height == 0 && os2.size() >= 72) height = Signed16(os2, 68) - Signed16(os2, 70);
  if (height == 0 && head.size() >= 44) height = Signed16(head, 42) - Signed16(head, 38);
  if (height <= 0) return 1.0;
  return static_cast<double>(height) / unitsPerEm;
}
