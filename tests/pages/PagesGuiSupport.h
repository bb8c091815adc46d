#pragma once

#include "duilib/UIManager.h"
#include "pages/PageNotices.h"
#include "platform/FileDialogs.h"

#include <QString>

#include <string>
#include <vector>

namespace pagestest {

inline void UseSkins() {
  using DuiLib::CPaintManagerUI;
  CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  CPaintManagerUI::SetXmlColorPath(L"Color.xml");
}

// Records toasts and answers message boxes with a fixed choice.
class RecordingNotices : public IPageNotices {
 public:
  RecordingNotices() { SetPageNotices(this); }
  ~RecordingNotices() override { SetPageNotices(nullptr); }
  void ShowToast(BaseWnd*, const std::wstring& text, int kind) override {
    toasts.push_back(text);
    kinds.push_back(kind);
  }
  int ShowMsgBox(DuiLib::HWND, const std::wstring&, const std::wstring& text, int, bool) override {
    boxes.push_back(text);
    return answer;
  }
  std::vector<std::wstring> toasts;
  std::vector<int> kinds;
  std::vector<std::wstring> boxes;
  int answer = 0;
};

// A save dialog that picks a scripted path and filter.
class ScriptedDialogs : public platform::IFileDialogs {
 public:
  ScriptedDialogs() { platform::SetFileDialogs(this); }
  ~ScriptedDialogs() override { platform::SetFileDialogs(nullptr); }
  bool OpenFiles(void*, const std::vector<platform::FileDialogFilter>&,
                 std::vector<std::wstring>& paths) override {
    paths.insert(paths.end(), openPaths.begin(), openPaths.end());
    return !openPaths.empty();
  }
  bool OpenFile(void*, const std::vector<platform::FileDialogFilter>&,
                std::wstring& path) override {
    if (openPaths.empty()) return false;
    path = openPaths.front();
    return true;
  }
  bool SaveFile(void*, const std::vector<platform::FileDialogFilter>& filters, std::wstring& path,
                int& filterIndex) override {
    proposed = path;
    offeredFilters = filters;
    if (chosen.empty()) return false;
    path = chosen;
    filterIndex = chosenFilter;
    return true;
  }
  bool BrowseFolder(void*, const std::wstring&, std::wstring&) override { return false; }

  std::vector<std::wstring> openPaths;
  std::wstring chosen;
  int chosenFilter = 1;
  std::wstring proposed;
  std::vector<platform::FileDialogFilter> offeredFilters;
};

}  // namespace pagestest
