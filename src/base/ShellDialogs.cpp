/*
 * Hands file picking and desktop opening to the objects the platform layer supplies, and checks
 * the input first. The pickers fetch the current dialogs object on each call and report failure
 * when there is none. Paths for the opener go through DesktopPath, whose empty answer stops the
 * call before the desktop is asked. Web addresses pass IsWebAddress first, and a failure to open
 * one is logged and then queued to the application's thread.
 */
#include "base/ShellDialogs.h"

#include "base/Encoding.h"
#include "base/Logger.h"
#include "platform/DesktopOpener.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

bool ShowOpenFilesDialog(void* owner, const std::vector<FileDialogFilter>& filters,
                         std::vector<std::wstring>& paths) {
  platform::IFileDialogs* dialogs = platform::GetFileDialogs();
  return dialogs != nullptr && dialogs->OpenFiles(owner, filters, paths);
}

bool ShowOpenFileDialog(void* owner, const std::vector<FileDialogFilter>& filters,
                        std::wstring& path) {
  platform::IFileDialogs* dialogs = platform::GetFileDialogs();
  return dialogs != nullptr && dialogs->OpenFile(owner, filters, path);
}

bool ShowSaveFileDialog(void* owner, const std::vector<FileDialogFilter>& filters,
                        std::wstring& path, int& filterIndex) {
  platform::IFileDialogs* dialogs = platform::GetFileDialogs();
  return dialogs != nullptr && dialogs->SaveFile(owner, filters, path, filterIndex);
}

bool ShowBrowseFolderDialog(void* owner, std::wstring& folder) {
  platform::IFileDialogs* dialogs = platform::GetFileDialogs();
  std::wstring chosen;
  // `folder` is written only after a real choice, so a cancelled dialog leaves the caller's old
  // value.
  if (dialogs == nullptr || !dialogs->BrowseFolder(owner, L"浏览：", chosen) || chosen.empty())
    return false;
  if (chosen.back() != L'/') chosen += L'/';
  folder = std::move(chosen);
  return true;
}

namespace {

// The existing path as the desktop takes it: absolute, without doubled separators; empty for a
// missing or empty path.
std::string DesktopPath(const std::wstring& path) {
  if (path.empty()) return {};
  std::string utf8 = WideToUtf8(path);
  struct stat st {};
  if (::stat(utf8.c_str(), &st) != 0) return {};
  // Erasing one slash and searching again from the same place also shrinks longer runs: "/a///b"
  // becomes "/a//b", then "/a/b".
  for (std::size_t pos = utf8.find("//"); pos != std::string::npos; pos = utf8.find("//", pos))
    utf8.erase(pos, 1);
  // Not empty here, since stat fails for an empty name.
  if (utf8.front() != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof(cwd)) == nullptr) return {};
    const std::string base = cwd;
    // In the root folder a further '/' would bring back a doubled separator.
    utf8 = (base == "/" ? base : base + "/") + utf8;
  }
  return utf8;
}

}  // namespace

bool OpenFolderAndSelectFile(const std::wstring& path, platform::OpenOutcome outcome) {
  const std::string utf8 = DesktopPath(path);
  return !utf8.empty() && platform::GetDesktopOpener().ShowItemInFolder(utf8, std::move(outcome));
}

bool OpenWithDesktop(const std::wstring& path, platform::OpenOutcome outcome) {
  const std::string utf8 = DesktopPath(path);
  return !utf8.empty() && platform::GetDesktopOpener().OpenFile(utf8, std::move(outcome));
}

bool IsWebAddress(const std::string& url) {
  std::size_t hostStart = 0;
  const auto hasScheme = [&url, &hostStart](const char* scheme) {
    const std::size_t n = std::char_traits<char>::length(scheme);
    if (url.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    hostStart = n;
    return true;
  };
  if (!hasScheme("http://") && !hasScheme("https://")) return false;
  if (hostStart >= url.size() || url[hostStart] == '/') return false;
  // A blank or a control character would let the browser read the address differently from
  // this check.
  for (const char ch : url) {
    const auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b == 0x7F) return false;
  }
  return true;
}

platform::OpenOutcome OnUiThreadWhenNotOpened(std::function<void()> notOpened) {
  // The call is queued, so `notOpened` never runs inside the opener's callback; without an
  // application object it is dropped.
  return [notOpened = std::move(notOpened)](bool opened) {
    if (opened || !notOpened) return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, notOpened, Qt::QueuedConnection);
    }
  };
}

bool OpenWebAddress(const std::string& url, std::function<void()> failed) {
  // A refused address returns here without calling `failed`.
  if (!IsWebAddress(url)) return false;
  const auto tell = [url, onUi = OnUiThreadWhenNotOpened(std::move(failed))](bool opened) {
    if (!opened) LOG_WARN(L"no browser opened %hs", url.c_str());
    onUi(opened);
  };
  if (platform::GetDesktopOpener().OpenUrl(url, tell)) return true;
  // Reports an immediate failure the same way as a late one, so `failed` is queued here too.
  tell(false);
  return false;
}
