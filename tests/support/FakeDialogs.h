#pragma once

#include <string>
#include <vector>

#include "platform/FileDialogs.h"

namespace testing_support {

// The file pickers for as long as it lives: hands out the paths a test chose (an empty choice is
// a cancelled dialog) and keeps what each pick was asked.
class FakeDialogs : public platform::IFileDialogs {
 public:
  FakeDialogs() : _old(platform::GetFileDialogs()) { platform::SetFileDialogs(this); }
  ~FakeDialogs() override { platform::SetFileDialogs(_old); }
  FakeDialogs(const FakeDialogs&) = delete;
  FakeDialogs& operator=(const FakeDialogs&) = delete;

  bool OpenFiles(void*, const std::vector<platform::FileDialogFilter>& f,
                 std::vector<std::wstring>& paths) override {
    Asked("files", f);
    paths = files;
    return !files.empty();
  }
  bool OpenFile(void*, const std::vector<platform::FileDialogFilter>& f,
                std::wstring& path) override {
    Asked("file", f);
    if (files.empty()) return false;
    path = files.front();
    return true;
  }
  bool SaveFile(void*, const std::vector<platform::FileDialogFilter>&, std::wstring&,
                int&) override {
    return false;
  }
  bool BrowseFolder(void*, const std::wstring&, std::wstring& f) override {
    f = folder;
    return !folder.empty();
  }

  std::vector<std::wstring> files;
  std::wstring folder;
  // The last pick's filters, how many picks were asked for, and each one's kind ("file" for
  // one file, "files" for several).
  std::vector<platform::FileDialogFilter> filters;
  int calls = 0;
  std::vector<std::string> kinds;

 private:
  void Asked(const char* kind, const std::vector<platform::FileDialogFilter>& f) {
    filters = f;
    ++calls;
    kinds.push_back(kind);
  }

  platform::IFileDialogs* _old;
};

}  // namespace testing_support
