#pragma once

#include <string>
#include <vector>

// The desktop's file and folder pickers. The UI layer installs the real ones (modal on the
// owner window); tests install a scripted fake. Every call returns false when the user
// cancels or no pickers are installed.
namespace platform {

// One filter line: what the user reads, and the patterns separated by ';'.
struct FileDialogFilter {
  std::wstring name;
  std::wstring pattern;
};

class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  // Several existing files; their full paths are appended to paths.
  virtual bool OpenFiles(void* owner, const std::vector<FileDialogFilter>& filters,
                         std::vector<std::wstring>& paths) = 0;
  virtual bool OpenFile(void* owner, const std::vector<FileDialogFilter>& filters,
                        std::wstring& path) = 0;
  // path comes in as the proposed name and goes out as the chosen one; filterIndex (1-based)
  // likewise. A type that stands for one extension ("*.txt") gives the chosen name that
  // extension (added, or replacing another one). Choosing an existing file, under the name it
  // is saved as, asks before it is overwritten.
  virtual bool SaveFile(void* owner, const std::vector<FileDialogFilter>& filters,
                        std::wstring& path, int& filterIndex) = 0;
  virtual bool BrowseFolder(void* owner, const std::wstring& title, std::wstring& folder) = 0;
};

IFileDialogs* GetFileDialogs();
void SetFileDialogs(IFileDialogs* dialogs);

}  // namespace platform
