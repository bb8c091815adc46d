/*
 * Keeps the skin that every window shares and each window's own fonts, default colours and
 * attribute lists. Calls that change the source of the skin drop the tables read from the old one,
 * and text and colours are read again at the next look-up. Pictures go from the package through
 * LoadResourceFile and LoadPixmap into a cache that GetImage fills on demand. One process-wide
 * serial rises when the skin, its pictures, or a window's fonts or default colours change, so a
 * result worked out earlier can be told from a current one.
 */
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPixmap>

#include "base/Logger.h"
#include "duilib/UIImageData.h"
#include "duilib/UIManager.h"
#include "duilib/UIManagerImpl.h"
#include "duilib/UIResources.h"
#include "platform/Unicode.h"

// The static half of CPaintManagerUI: the skin package and the tables every window shares.
namespace DuiLib {

// ---------------------------------------------------------------------------------------------
// Process-wide resources

void CPaintManagerUI::SetInstance(void*) {}

// Empty until the application object exists, since Qt cannot tell the folder before then. An empty
// result is not final: the next call tries again, and the first path found is kept with its
// closing slash.
CDuiString CPaintManagerUI::GetInstancePath() {
  UIResources& r = UIResources::Get();
  if (r.instancePath.IsEmpty() && QCoreApplication::instance()) {
    r.instancePath = QCoreApplication::applicationDirPath().toStdWString() + L"/";
  }
  return r.instancePath;
}

// The tables, pictures and skins taken from the old folder all go here, because their names may
// mean other files in the new one. Nothing is read yet beyond opening the folder.
void CPaintManagerUI::SetResourcePath(LPCTSTR path) {
  UIResources& r = UIResources::Get();
  ++r.serial;
  r.resourcePath = path;
  r.package.OpenFolder(platform::WideToUtf8String(r.resourcePath));
  r.textLoaded = r.colorLoaded = false;
  r.ForgetImages();
  r.skins.clear();
}

CDuiString CPaintManagerUI::GetResourcePath() { return UIResources::Get().resourcePath; }

// What came from the old skin is dropped before the zip is opened, so a failed open does not leave
// old pictures in use under the new serial. The data is not held here: the caller keeps it alive
// for as long as the package reads from it.
bool CPaintManagerUI::SetResourceZip(const void* data, unsigned int size) {
  UIResources& r = UIResources::Get();
  ++r.serial;
  r.textLoaded = r.colorLoaded = false;
  r.ForgetImages();
  r.skins.clear();
  if (!r.package.OpenZip(data, size)) {
    LOG_ERROR(L"DuiLib: the skin package (%u bytes) cannot be opened as a zip", size);
    return false;
  }
  return true;
}

bool CPaintManagerUI::SetResourceZip(LPCTSTR zipPath) {
  // The bytes must outlive the package: keep the last file read for the process.
  static QByteArray bytes;
  QFile file(QString::fromStdWString(zipPath ? zipPath : L""));
  if (!file.open(QIODevice::ReadOnly)) {
    LOG_ERROR(L"DuiLib: the skin package %ls cannot be read", zipPath ? zipPath : L"");
    // With no file to read, the package is closed, so later reads do not go on being served from
    // the previous skin.
    UIResources::Get().package.Close();
    return false;
  }
  bytes = file.readAll();
  return SetResourceZip(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// The folder is normalised once and kept both in the shared state and in the package, so a change
// must set the two together. Text and colours are marked for reading again, since the same
// relative path now leads elsewhere.
void CPaintManagerUI::SetResourceZipBaseDepth(LPCTSTR baseFolder) {
  UIResources& r = UIResources::Get();
  ++r.serial;
  r.baseFolder = CResourcePackage::NormalizePath(baseFolder ? baseFolder : L"");
  r.package.SetBaseFolder(r.baseFolder);
  r.textLoaded = r.colorLoaded = false;
  r.skins.clear();
}

bool CPaintManagerUI::LoadResourceFile(const CDuiString& path, std::string& bytes) {
  return UIResources::Get().package.Read(path, bytes);
}

// Only notes where the table is; GetXmlText reads it at the first look-up after this. Clearing the
// flag matters as much as clearing the map, as the flag alone decides whether LoadTexts runs.
void CPaintManagerUI::SetXmlTextPath(LPCTSTR path) {
  UIResources& r = UIResources::Get();
  ++r.serial;
  r.textPath = path;
  r.textLoaded = false;
  r.texts.clear();
}

void CPaintManagerUI::SetXmlColorPath(LPCTSTR path) {
  UIResources& r = UIResources::Get();
  ++r.serial;
  r.colorPath = path;
  r.colorLoaded = false;
  r.colors.clear();
}

// An id the table does not have gives an empty string, which a caller cannot tell from an entry
// with empty text.
CDuiString CPaintManagerUI::GetXmlText(LPCTSTR id) {
  UIResources& r = UIResources::Get();
  if (!r.textLoaded) r.LoadTexts();
  auto it = r.texts.find(id ? id : L"");
  return it == r.texts.end() ? CDuiString() : CDuiString(it->second);
}

// On false the caller's color is left untouched, so a default put there beforehand survives a name
// that is not in the table.
bool CPaintManagerUI::GetXmlColor(LPCTSTR name, DWORD& color) {
  UIResources& r = UIResources::Get();
  if (!r.colorLoaded) r.LoadColors();
  auto it = r.colors.find(name ? name : L"");
  if (it == r.colors.end()) return false;
  color = it->second;
  return true;
}

void CPaintManagerUI::SetReplaceProductNameCallback(
    std::function<CDuiString(const CDuiString&)> fn) {
  UIResources::Get().replaceProductName = std::move(fn);
}

CDuiString CPaintManagerUI::ReplaceProductName(const CDuiString& text) {
  const auto& fn = UIResources::Get().replaceProductName;
  return fn ? fn(text) : text;
}

// Compare for difference, not for size: one user action may raise it several times, and being
// unsigned it wraps to 0.
unsigned CPaintManagerUI::GetResourceSerial() { return UIResources::Get().serial; }

// Puts the shared state back to having no skin. The serial goes up rather than back to zero, so a
// number remembered from before cannot match by accident. The callback is dropped too, so nothing
// it captured is called after this.
void CPaintManagerUI::Term() {
  UIResources& r = UIResources::Get();
  ++r.serial;
  r.package.Close();
  r.package.SetBaseFolder({});
  r.baseFolder.clear();
  r.resourcePath.clear();
  r.textPath.clear();
  r.colorPath.clear();
  r.texts.clear();
  r.colors.clear();
  r.textLoaded = r.colorLoaded = false;
  r.ForgetImages();
  r.skins.clear();
  r.replaceProductName = nullptr;
}

// ---------------------------------------------------------------------------------------------
// A window's fonts, images and default attributes

namespace {

// A skin's font: its size in pixels, 12 when none is given.
QFont SkinFont(LPCTSTR name, int size, bool bold, bool underline, bool italic) {
  QFont f(QString::fromStdWString(name ? name : L""));
  // Qt does not accept a pixel size of zero or less, so 0 and -3 both become 12.
  f.setPixelSize(size > 0 ? size : 12);
  f.setBold(bold);
  f.setUnderline(underline);
  f.setItalic(italic);
  return f;
}

}  // namespace

void CPaintManagerUI::SetDefaultFont(LPCTSTR name, int size, bool bold, bool underline,
                                     bool italic) {
  d->defaultFont = SkinFont(name, size, bold, underline, italic);
  // The font is this window's, but the serial is the process's: a change in one window makes
  // remembered results in every window look out of date.
  ++UIResources::Get().serial;
}

void CPaintManagerUI::AddFont(int id, LPCTSTR name, int size, bool bold, bool underline,
                              bool italic) {
  d->fonts[id] = SkinFont(name, size, bold, underline, italic);
  ++UIResources::Get().serial;
}

void CPaintManagerUI::SetDefaultFontColor(DWORD c) {
  m_dwDefaultFontColor = c;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::SetDefaultDisabledColor(DWORD c) {
  m_dwDefaultDisabledColor = c;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::SetDefaultLinkFontColor(DWORD c) {
  m_dwDefaultLinkFontColor = c;
  ++UIResources::Get().serial;
}

// Replaces the whole font table rather than merging: an id that only this window had is gone and
// falls back to the default font. Default attribute lists are not copied.
void CPaintManagerUI::CopyFontsFrom(const CPaintManagerUI& other) {
  d->fonts = other.d->fonts;
  d->defaultFont = other.d->defaultFont;
  m_dwDefaultFontColor = other.m_dwDefaultFontColor;
  m_dwDefaultDisabledColor = other.m_dwDefaultDisabledColor;
  m_dwDefaultLinkFontColor = other.m_dwDefaultLinkFontColor;
  ++UIResources::Get().serial;
}

// An id without a font gives the default font, so the result can be used without a check. It
// refers into the window's own table: do not keep it across CopyFontsFrom, which replaces that
// table.
const QFont& CPaintManagerUI::GetFont(int index) const {
  auto it = d->fonts.find(index);
  return it == d->fonts.end() ? d->defaultFont : it->second;
}

namespace {

// "dir/name@2x.png" for "dir/name.png"; empty for a name without an extension.
CDuiString DoubleSizeName(const CDuiString& path) {
  const std::wstring& name = path;
  const size_t dot = name.find_last_of(L'.');
  const size_t slash = name.find_last_of(L"/\\");
  // A dot before the last slash belongs to a folder: in "icons.v2/logo" the dot is at 5 and the
  // slash at 8, so the name has no extension and the result is empty.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return CDuiString(name.substr(0, dot) + L"@2x" + name.substr(dot));
}

// Leaves pix as it was when the bytes cannot be read or decoded.
bool LoadPixmap(const CDuiString& path, QPixmap& pix) {
  std::string bytes;
  QImage image;
  if (!CPaintManagerUI::LoadResourceFile(path, bytes) || !ReadImageData(bytes, path, image)) {
    return false;
  }
  pix = QPixmap::fromImage(std::move(image));
  return true;
}

}  // namespace

// Above scale 1.0 the double-size picture is tried first, then the plain one; at 1.0 or below only
// the plain one. The pointer leads into the cache, so it must not be kept across RemoveImage or
// RemoveAllImages. Null means the picture cannot be loaded now, and a later call may still
// succeed.
const QPixmap* CPaintManagerUI::GetImage(const CDuiString& path, double scale) {
  UIResources& r = UIResources::Get();
  const QString key = QString::fromStdString(CResourcePackage::NormalizePath(path));
  // Kept by the plain name, so that the many pictures without a double-size one cost a single
  // look-up per paint.
  if (scale > 1.0 && !r.absentDoubles.contains(key)) {
    // An icon enlarged to the screen's scale is soft beside text drawn at it.
    const CDuiString doubled = DoubleSizeName(path);
    const QString doubledKey = QString::fromStdString(CResourcePackage::NormalizePath(doubled));
    if (!doubledKey.isEmpty()) {
      auto it = r.images.find(doubledKey);
      if (it != r.images.end()) return &it.value();
      QPixmap pix;
      if (LoadPixmap(doubled, pix)) {
        // Makes Qt count two pixels to one unit: a 64 by 64 picture measures 32 by 32, the size of
        // the plain one it stands in for.
        pix.setDevicePixelRatio(2.0);
        return &r.images.insert(doubledKey, pix).value();
      }
    }
    // Reached when the double-size name is empty or its picture did not load. From now on this
    // name goes straight to the plain picture, until RemoveImage takes it off the list.
    r.absentDoubles.insert(key);
  }
  auto it = r.images.find(key);
  if (it != r.images.end()) return &it.value();
  QPixmap pix;
  if (!LoadPixmap(path, pix)) {
    // Still looked for at the next paint: a picture the program writes later (an avatar, an
    // advert) is shown once it is there.
    if (!r.missingImages.contains(key)) {
      // The set keeps the log to one warning per name, though the load is tried at every paint.
      r.missingImages.insert(key);
      LOG_WARN(L"DuiLib: image %ls cannot be loaded", path.c_str());
    }
    return nullptr;
  }
  // Once loaded, the name may warn again if the picture is later removed and then fails to load.
  r.missingImages.remove(key);
  return &r.images.insert(key, pix).value();
}

void CPaintManagerUI::RemoveImage(const CDuiString& path) {
  UIResources& r = UIResources::Get();
  // Both sizes go, or a screen scaled above 1.0 would still show the old double-size picture.
  // Taking the plain name out of absentDoubles lets a double-size file written since then be
  // found.
  for (const CDuiString& name : {path, DoubleSizeName(path)}) {
    const QString key = QString::fromStdString(CResourcePackage::NormalizePath(name));
    r.images.remove(key);
    r.missingImages.remove(key);
    r.absentDoubles.remove(key);
  }
  ++r.serial;
}

void CPaintManagerUI::RemoveAllImages() {
  UIResources& r = UIResources::Get();
  r.ForgetImages();
  ++r.serial;
}

// A second list for the same control name replaces the first; the two are not joined.
void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR controlName, LPCTSTR attrs) {
  d->defaultAttributes[controlName ? controlName : L""] = attrs ? attrs : L"";
}

CDuiString CPaintManagerUI::GetDefaultAttributeList(LPCTSTR controlName) const {
  auto it = d->defaultAttributes.find(controlName ? controlName : L"");
  return it == d->defaultAttributes.end() ? CDuiString() : CDuiString(it->second);
}

}  // namespace DuiLib
