/*
 * Serves the skin's files as bytes from one source at a time, either a zip held in memory or a
 * folder on disk. Both open calls go through Close() first, so opening one source drops the other.
 * Read() turns a wide path into a normalized UTF-8 name, puts the base folder in front and then
 * looks in whichever source is set.
 */
#include "duilib/UIResourcePackage.h"

#include <zip.h>

#include <fstream>
#include <sstream>

#include "platform/Unicode.h"

namespace DuiLib {

struct CResourcePackage::Zip {
  zip_t* archive = nullptr;
  ~Zip() {
    if (archive) zip_discard(archive);
  }
};

// Defaulted here, where Zip is a complete type, because unique_ptr needs that to delete it.
CResourcePackage::CResourcePackage() = default;
CResourcePackage::~CResourcePackage() = default;

bool CResourcePackage::OpenZip(const void* data, size_t size) {
  Close();
  if (!data || size == 0) return false;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller and libzip reads from it in place, so the data must
  // outlive the open archive.
  zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
  if (!src) {
    zip_error_fini(&error);
    return false;
  }
  zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!archive) {
    // Only a successful open takes over the source; after a failed one it still has to be freed
    // here.
    zip_source_free(src);
    return false;
  }
  _zip = std::make_unique<Zip>();
  _zip->archive = archive;
  return true;
}

void CResourcePackage::OpenFolder(const std::string& folder) {
  Close();
  _folder = folder;
}

// The base folder stays set, so it also applies to the next package opened.
void CResourcePackage::Close() {
  _zip.reset();
  _folder.clear();
}

bool CResourcePackage::IsOpen() const { return _zip != nullptr || !_folder.empty(); }

// Parts of ".." are kept for Read() to judge: "/a//.\b" gives "a/b", while "a\..\b" gives
// "a/../b".
std::string CResourcePackage::NormalizePath(const std::wstring& path) {
  std::string utf8 = platform::WideToUtf8String(path);
  std::string out;
  std::string part;
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  std::stringstream parts(utf8);
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

namespace {

// An empty file counts as read and gives empty bytes; on failure the bytes are left untouched.
bool ReadDiskFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  bytes = ss.str();
  return true;
}

}  // namespace

bool CResourcePackage::Read(const std::wstring& path, std::string& bytes) const {
  bytes.clear();
  if (path.empty()) return false;
  if (path[0] == L'/') return ReadDiskFile(platform::WideToUtf8String(path), bytes);
  std::string name = NormalizePath(path);
  if (name.empty()) return false;
  // Names may not climb out of the package folder.
  if (name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos) {
    return false;
  }
  if (!_base.empty()) name = _base + "/" + name;
  if (!_folder.empty()) return ReadDiskFile(_folder + "/" + name, bytes);
  if (!_zip) return false;
  // Skins name their files in whatever case the author typed ("common.bmp" for "Common.bmp"):
  // the exact name first, then any case.
  zip_int64_t index = zip_name_locate(_zip->archive, name.c_str(), 0);
  if (index < 0) index = zip_name_locate(_zip->archive, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return false;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(_zip->archive, static_cast<zip_uint64_t>(index), 0, &st) != 0) return false;
  zip_file_t* file = zip_fopen_index(_zip->archive, static_cast<zip_uint64_t>(index), 0);
  if (!file) return false;
  bytes.resize(static_cast<size_t>(st.size));
  const zip_int64_t n = zip_fread(file, bytes.data(), st.size);
  zip_fclose(file);
  // A short read counts as a failure, so the caller gets the whole entry or nothing.
  if (n < 0 || static_cast<zip_uint64_t>(n) != st.size) {
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace DuiLib
