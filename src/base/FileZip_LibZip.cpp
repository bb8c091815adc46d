/*
 * Unpacks zip archives and writes new ones through a single libzip handle, with _writing telling
 * which of the two it is open for. ExtractAll walks the entries in index order, and ExtractEntry
 * checks an entry's name, type and size before its data goes through a TemporaryFile to the
 * target. Extraction stops at the first entry that fails, and files finished before it stay in the
 * destination. For writing, the order is CreateArchive, AddFile, Close: AddFile only registers a
 * source, so the source files must stay in place until Close returns.
 */
#include "base/FileZip_LibZip.h"

#include "base/Logger.h"
#include "platform/Fd.h"
#include "platform/Unicode.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Unix archivers put the file mode in the high half of the external attributes.
constexpr uint8_t kOpsysUnix = 3;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// An entry's file under a temporary name beside its target; removed unless committed, so a
// failed entry never leaves a half file (with an execute bit) under the name a check looks for.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string target) : _target(std::move(target)) {}
  ~TemporaryFile() {
    if (_fd >= 0) ::close(_fd);
    if (!_temporary.empty()) ::unlink(_temporary.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Open() {
    // mkostemp overwrites the X's in place, hence the local copy. _temporary is set only on
    // success, so the destructor never unlinks a name this object did not create. Sharing the
    // target's folder keeps the later rename within one file system.
    std::string name = _target + ".unzip-XXXXXX";
    _fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (_fd < 0) return false;
    _temporary = std::move(name);
    return true;
  }

  bool Write(const char* data, std::size_t size) {
    return platform::WriteAllBytes(_fd, std::string_view(data, size));
  }

  // Sets the mode while the descriptor is still open, then closes and renames, so the target name
  // only ever shows a complete file with its final permissions. rename replaces a file already
  // standing there. On any failure _temporary is still set, and the destructor removes the file.
  bool Commit(mode_t permissions) {
    if (::fchmod(_fd, permissions) != 0) return false;
    const int fd = _fd;
    // Cleared before close, so that the destructor does not close the same number again when close
    // reports an error.
    _fd = -1;
    if (::close(fd) != 0) return false;
    if (::rename(_temporary.c_str(), _target.c_str()) != 0) return false;
    _temporary.clear();
    return true;
  }

 private:
  std::string _target;
  std::string _temporary;
  int _fd = -1;
};

std::wstring Trim(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return {};
  return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// The name's parts; false for an absolute name or one climbing out with "..".
bool SafeParts(const std::wstring& name, std::vector<std::wstring>& parts) {
  if (name.front() == L'/') return false;
  std::size_t start = 0;
  // "a//b/" gives the parts "a" and "b": empty parts and "." are dropped. The name must not be
  // empty, since front() is called on it; ExtractAll sees to that.
  while (start <= name.size()) {
    std::size_t end = name.find(L'/', start);
    if (end == std::wstring::npos) end = name.size();
    const std::wstring part = name.substr(start, end - start);
    if (part == L"..") return false;
    if (!part.empty() && part != L".") parts.push_back(part);
    start = end + 1;
  }
  return true;
}

// Creates each missing level below the destination; an existing level must be a real folder,
// never a link that would lead out.
bool CreateLevels(const std::string& destination, const std::vector<std::wstring>& parts,
                  std::size_t count, std::string& path) {
  path = destination;
  for (std::size_t i = 0; i < count; ++i) {
    path += '/';
    path += platform::WideToUtf8String(parts[i]);
    struct stat info {};
    // lstat does not follow links, so a link to a folder fails S_ISDIR here, whereas stat would
    // let it pass as the folder it points to.
    if (::lstat(path.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) return false;
      continue;
    }
    // mkdir makes one level at a time, so the destination itself must already exist.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

// The result of Close is lost here; a caller that must know whether a new archive was written
// calls Close itself.
CFileZip_LibZip::~CFileZip_LibZip() { Close(); }

bool CFileZip_LibZip::Open(const std::wstring& path) {
  if (path.empty()) return false;
  const std::string bytes = platform::WideToUtf8String(path);
  // Tested before Close, so a missing path leaves the archive that is open now untouched.
  if (::access(bytes.c_str(), F_OK) != 0) return false;
  Close();
  _path = path;
  int error = 0;
  _archive = zip_open(bytes.c_str(), ZIP_RDONLY, &error);
  return _archive != nullptr;
}

bool CFileZip_LibZip::Close() {
  bool written = true;
  if (_archive != nullptr && _writing) {
    if (zip_close(_archive) != 0) {
      // The error text belongs to the archive handle, so it is logged before zip_discard frees it.
      // A failed zip_close leaves the handle allocated, which is why it must still be discarded.
      LOG_ERROR(L"zip %ls: writing failed: %hs", _path.c_str(), zip_strerror(_archive));
      zip_discard(_archive);
      written = false;
    }
  } else if (_archive != nullptr) {
    zip_discard(_archive);
  }
  _archive = nullptr;
  _writing = false;
  _path.clear();
  return written;
}

bool CFileZip_LibZip::CreateArchive(const std::wstring& path) {
  if (path.empty() || path.size() >= 4096) return false;
  const std::string bytes = platform::WideToUtf8String(path);
  struct stat info {};
  // lstat also finds a link that points nowhere, so such a name counts as taken too.
  if (::lstat(bytes.c_str(), &info) == 0) return false;
  Close();
  int error = 0;
  _archive = zip_open(bytes.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (_archive == nullptr) return false;
  _path = path;
  _writing = true;
  return true;
}

bool CFileZip_LibZip::AddFile(const std::wstring& entryName, const std::wstring& sourcePath) {
  if (_archive == nullptr || !_writing || entryName.empty() || sourcePath.empty()) return false;
  const std::string source = platform::WideToUtf8String(sourcePath);
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string name = platform::WideToUtf8String(entryName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  // A length of -1 reads the file to its end, whatever its size when the archive is written.
  zip_source_t* data = zip_source_file(_archive, source.c_str(), 0, -1);
  if (data == nullptr) return false;
  // On success the archive owns the source and frees it; only after a failure must it be freed
  // here. Without an overwrite flag, libzip refuses a name the archive already holds.
  if (zip_file_add(_archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
    zip_source_free(data);
    return false;
  }
  return true;
}

std::wstring CFileZip_LibZip::GetEntryName(uint64_t index) {
  // The raw flag returns the stored bytes without libzip guessing their encoding; they are then
  // read as UTF-8.
  const char* name = zip_get_name(_archive, index, ZIP_FL_ENC_RAW);
  return name == nullptr ? std::wstring() : platform::Utf8ToWideString(name);
}

bool CFileZip_LibZip::ExtractAll(const std::wstring& destination, uint64_t byteLimit) {
  if (_archive == nullptr || destination.empty()) return false;
  uint64_t budget = byteLimit;
  const zip_int64_t count = zip_get_num_entries(_archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const std::wstring name = Trim(GetEntryName(static_cast<uint64_t>(index)));
    // A name of spaces alone trims to nothing and fails the whole archive. The check also protects
    // the front() and back() calls in SafeParts and ExtractEntry, which are undefined on an empty
    // string.
    if (name.empty()) return false;
    if (!ExtractEntry(static_cast<uint64_t>(index), destination, name, budget)) {
      LOG_ERROR(L"unzip %ls: entry %ls failed", _path.c_str(), name.c_str());
      return false;
    }
  }
  return true;
}

bool CFileZip_LibZip::ExtractEntry(uint64_t index, const std::wstring& destination,
                                   const std::wstring& name, uint64_t& budget) {
  std::vector<std::wstring> parts;
  if (!SafeParts(name, parts)) return false;
  uint8_t opsys = 0;
  uint32_t attributes = 0;
  mode_t mode = 0;
  if (zip_file_get_external_attributes(_archive, index, 0, &opsys, &attributes) == 0 &&
      opsys == kOpsysUnix) {
    // For example, attributes of 0x81ED0000 give mode 0100755, a regular file with execute bits.
    // The mode stays 0 for entries from other systems.
    mode = static_cast<mode_t>(attributes >> 16);
    if (S_ISLNK(mode)) return false;
  }
  const bool folderEntry = name.back() == L'/';
  const std::string root = platform::WideToUtf8String(destination);
  std::string path;
  if (folderEntry) return CreateLevels(root, parts, parts.size(), path);
  if (parts.empty() || !CreateLevels(root, parts, parts.size() - 1, path)) return false;
  path += '/';
  path += platform::WideToUtf8String(parts.back());

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(_archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    return false;
  }
  // The budget is shared by all entries of one ExtractAll call: with a limit of 100 bytes, a
  // 60-byte file leaves 40, and a 50-byte one after it is refused before anything is written.
  if (stat.size > budget) {
    LOG_ERROR(L"unzip %ls: %ls would pass the limit of bytes to write", _path.c_str(),
              name.c_str());
    return false;
  }
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(_archive, index, 0));
  if (!entry) return false;
  TemporaryFile out(path);
  if (!out.Open()) return false;
  // The header's size bounds the copy: data running past it is a damaged entry or a bomb that
  // lies about its size, and is not written out in full first.
  uint64_t written = 0;
  char chunk[8192];
  for (;;) {
    // Read until 0 rather than until the stated size is reached, because libzip compares the CRC
    // only at the end of the data.
    const zip_int64_t got = zip_fread(entry.get(), chunk, sizeof chunk);
    if (got < 0) return false;  // damaged data or a CRC mismatch
    if (got == 0) break;
    written += static_cast<uint64_t>(got);
    if (written > stat.size) return false;
    if (!out.Write(chunk, static_cast<std::size_t>(got))) return false;
  }
  if (written != stat.size) return false;
  budget -= written;
  // Any execute bit gives 0755, anything else 0644; set-user-ID and other special bits are never
  // carried over.
  const mode_t permissions = (mode & 0111) != 0 ? 0755 : 0644;
  return out.Commit(permissions);
}

bool UnzipFile(const std::wstring& archivePath, const std::wstring& folder, uint64_t byteLimit) {
  CFileZip_LibZip archive;
  return archive.Open(archivePath) && archive.ExtractAll(folder, byteLimit);
}
