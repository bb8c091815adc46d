#pragma once

#include <memory>
#include <string>

namespace DuiLib {

// Where skins come from: a zip in memory (the "Resource" package) or a folder in development
// builds. Entry names are relative to a base folder; "\" and "/" both separate.
class CResourcePackage {
 public:
  CResourcePackage();
  ~CResourcePackage();
  CResourcePackage(const CResourcePackage&) = delete;
  CResourcePackage& operator=(const CResourcePackage&) = delete;

  bool OpenZip(const void* data, size_t size);
  void OpenFolder(const std::string& folder);
  void SetBaseFolder(const std::string& base) { _base = base; }
  void Close();
  bool IsOpen() const;
  // Reads one file; an absolute path is read from disk whatever the package.
  bool Read(const std::wstring& path, std::string& bytes) const;

  // "a\\b/c.xml" -> "a/b/c.xml" without leading separators or "." parts.
  static std::string NormalizePath(const std::wstring& path);

 private:
  struct Zip;
  std::unique_ptr<Zip> _zip;
  std::string _folder;
  std::string _base;
};

}  // namespace DuiLib
