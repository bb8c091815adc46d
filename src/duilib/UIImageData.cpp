#include "duilib/UIImageData.h"

#include <QBuffer>
#include <QImageReader>

#include <cwctype>

namespace DuiLib {

namespace {

// Qt's name of the type for a file name's extension; null when it names none of them.
const char* TypeOfName(const std::wstring& name) {
  const auto dot = name.find_last_of(L'.');
  const auto slash = name.find_last_of(L"/\\");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return nullptr;
  std::wstring extension = name.substr(dot + 1);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(std::towlower(c));
  static const struct {
    const wchar_t* extension;
    const char* type;
  } kTypes[] = {{L"png", "png"}, {L"jpg", "jpg"}, {L"jpeg", "jpg"}, {L"bmp", "bmp"},
                {L"gif", "gif"}, {L"ico", "ico"}, {L"svg", "svg"}};
  for (const auto& known : kTypes) {
    if (extension == known.extension) return known.type;
  }
  return nullptr;
}

}  // namespace

bool ReadImageData(const std::string& bytes, const std::wstring& name, QImage& image) {
  const QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (const char* type = TypeOfName(name)) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, type);
    // With detection on, Qt asks every plug-in about the named type too.
    reader.setAutoDetectImageFormat(false);
    if (reader.read(&image)) return true;
  }
  return image.loadFromData(data);
}

}  // namespace DuiLib
