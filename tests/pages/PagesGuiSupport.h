/*
 * Replaces the pages' notices, shell and file dialogs with objects that record requests and give
 * scripted answers. Each one registers itself in its constructor and sets the registration to null
 * in its destructor, so it works simply by being in scope around the page code under test. Answers
 * are set in public fields before the page acts, and the logs are read afterwards.
 */
#pragma once

#include "duilib/UIManager.h"
#include "pages/PageNotices.h"
#include "platform/FileDialogs.h"
#include "support/ClientSkins.h"
#include "ui/PageShell.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

namespace pagestest {

inline void UseSkins() { testing_support::UseClientSkins(); }

// Records toasts and whether a busy notice holds the main window.
class RecordingNotices : public IPageNotices {
 public:
  // Keep one instance at a time: a second takes over the registration, and destroying either
  // leaves null, not the other one.
  RecordingNotices() { SetPageNotices(this); }
  ~RecordingNotices() override { SetPageNotices(nullptr); }
  void ShowToast(BaseWnd*, const std::wstring& text, int kind) override {
    toasts.push_back(text);
    kinds.push_back(kind);
  }
  void ShowBusy(const std::wstring& text) override {
    busyTexts.push_back(text);
    // A flag, not a count: one HideBusy ends any number of ShowBusy calls, while their texts stay
    // in busyTexts.
    busy = true;
  }
  void HideBusy() override { busy = false; }
  bool Toasted(const std::wstring& text) const {
    return std::find(toasts.begin(), toasts.end(), text) != toasts.end();
  }
  std::vector<std::wstring> toasts;
  // Runs parallel to `toasts`: kinds[i] is the kind shown with toasts[i].
  std::vector<int> kinds;
  std::vector<std::wstring> busyTexts;
  bool busy = false;
};

// Answers message boxes with a fixed choice and records the shell calls.
class RecordingShell : public IPageShell {
 public:
  RecordingShell() { SetPageShell(this); }
  ~RecordingShell() override { SetPageShell(nullptr); }
  int ShowMsgBox(DuiLib::HWND, const MsgBoxParam& param) override {
    boxes.push_back(param.text);
    return answer;
  }
  // Reports success without opening anything, so the page carries on as if the shell had done it.
  bool OpenPath(const std::wstring& path) override {
    opened.push_back(path);
    return true;
  }
  bool ShowInFolder(const std::wstring& path) override {
    shown.push_back(path);
    return true;
  }
  std::vector<std::wstring> boxes;
  std::vector<std::wstring> opened;
  std::vector<std::wstring> shown;
  int answer = 0;
};

// A save dialog that picks a scripted path and filter.
class ScriptedDialogs : public platform::IFileDialogs {
 public:
  ScriptedDialogs() { platform::SetFileDialogs(this); }
  ~ScriptedDialogs() override { platform::SetFileDialogs(nullptr); }
  bool OpenFiles(void*, const std::vector<platform::FileDialogFilter>&,
                 std::vector<std::wstring>& paths) override {
    // Appends to what the caller passed in; an empty script counts as a cancelled dialog.
    paths.insert(paths.end(), openPaths.begin(), openPaths.end());
    return !openPaths.empty();
  }
  bool OpenFile(void*, const std::vector<platform::FileDialogFilter>&,
                std::wstring& path) override {
    if (openPaths.empty()) return false;
    path = openPaths.front();
    return true;
  }
  // Takes the next entry of `choices`, then falls back to `chosen`, and cancels when both are
  // empty. With choices {a, b} and chosen c, successive dialogs return a, b, c, c.
  bool SaveFile(void*, const std::vector<platform::FileDialogFilter>& filters, std::wstring& path,
                int& filterIndex) override {
    // `path` comes in as the page's suggestion and goes out as the pick, so it must be saved
    // before it is overwritten.
    proposed = path;
    proposals.push_back(path);
    offeredFilters = filters;
    if (!choices.empty()) {
      path = choices.front();
      choices.erase(choices.begin());
      filterIndex = chosenFilter;
      return true;
    }
    // On cancel, `path` and `filterIndex` stay as the caller had them, though the proposal has
    // been recorded.
    if (chosen.empty()) return false;
    path = chosen;
    filterIndex = chosenFilter;
    return true;
  }
  bool BrowseFolder(void*, const std::wstring&, std::wstring&) override { return false; }

  std::vector<std::wstring> openPaths;
  std::wstring chosen;
  // Picked one per dialog before `chosen`, for a user who chooses again.
  std::vector<std::wstring> choices;
  int chosenFilter = 1;
  std::wstring proposed;
  std::vector<std::wstring> proposals;
  std::vector<platform::FileDialogFilter> offeredFilters;
};

}  // namespace pagestest
