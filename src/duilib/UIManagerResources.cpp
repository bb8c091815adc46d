#include <QCoreApplication>
#include <QFile>

#include "base/Logger.h"
#include "duilib/UIManager.h"
#include "duilib/UIResources.h"
#include "platform/Unicode.h"

// The static half of CPaintManagerUI: the skin package and the tables every window shares.
namespace DuiLib {

// ---------------------------------------------------------------------------------------------
// Process-wide resources

void CPaintManagerUI::SetInstance(void*) {}

CDuiString CPaintManagerUI::GetInstancePath() {
  UIResources& r = UIResources::Get();
  if (r.instancePath.IsEmpty() && QCoreApplication::instance()) {
    r.instancePath = QCoreApplication::applicationDirPath().toStdWString() + L"/";
  }
  return r.instancePath;
}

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
    UIResources::Get().package.Close();
    return false;
  }
  bytes = file.readAll();
  return SetResourceZip(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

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

CDuiString CPaintManagerUI::GetXmlText(LPCTSTR id) {
  UIResources& r = UIResources::Get();
  if (!r.textLoaded) r.LoadTexts();
  auto it = r.texts.find(id ? id : L"");
  return it == r.texts.end() ? CDuiString() : CDuiString(it->second);
}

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

unsigned CPaintManagerUI::GetResourceSerial() { return UIResources::Get().serial; }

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

}  // namespace DuiLib
