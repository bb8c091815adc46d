#pragma once

#include <QString>

#include <vector>

#include "platform/Clipboard.h"
#include "platform/FileDialogs.h"

// The desktop's file pickers and clipboard through Qt, installed once the application object
// exists. The pickers are Qt's own widgets rather than the desktop's native ones: they behave
// the same under every desktop and under the offscreen platform of the tests.
class QtFileDialogs : public platform::IFileDialogs {
 public:
  bool OpenFiles(void* owner, const std::vector<platform::FileDialogFilter>& filters,
                 std::vector<std::wstring>& paths) override;
  bool OpenFile(void* owner, const std::vector<platform::FileDialogFilter>& filters,
                std::wstring& path) override;
  bool SaveFile(void* owner, const std::vector<platform::FileDialogFilter>& filters,
                std::wstring& path, int& filterIndex) override;
  bool BrowseFolder(void* owner, const std::wstring& title, std::wstring& folder) override;

  // "name (p1 p2)" lines for Qt from name and ';'-separated patterns.
  static QStringList QtFilters(const std::vector<platform::FileDialogFilter>& filters);
};

class QtClipboard : public platform::IClipboard {
 public:
  bool SetText(const std::wstring& text) override;
};

// Qt's own texts (the file pickers' labels and buttons, message boxes, an edit field's menu)
// in Chinese, from the Qt translations installed with Qt (Debian: qt6-translations-l10n).
// False, with a warning logged, where they are missing.
bool InstallQtTranslations();

// Installs both, and Qt's translations, for the whole process; call on the UI thread after
// QApplication exists.
void InstallQtShellServices();
