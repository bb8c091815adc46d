/*
 * Tells by shape which names can belong to a run, reaches recorded paths without following links,
 * and puts a run's record on disk. The name checks build on each other and touch no file. A failed
 * folder open hands its errno to the step that decides whether an entry is given up or kept for a
 * later try. The record's lock lives in the returned descriptor, so the caller must hold that open
 * as long as the run lives.
 */
#include "base/RunRecordFiles.h"

#include "base/Encoding.h"
#include "base/Logger.h"
#include "platform/LinkFreeFiles.h"
#include "platform/LockFile.h"
#include "platform/RandomBytes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace run_records {

using platform::Fd;

// The sign does not count towards the digits: "-7" passes, while "-" alone and the empty text
// fail.
bool IsJobNumber(std::wstring_view text) {
  const std::size_t sign = !text.empty() && text.front() == L'-' ? 1 : 0;
  // A 64-bit number has at most 19 digits.
  if (text.size() <= sign || text.size() > sign + 19) return false;
  return std::all_of(text.begin() + sign, text.end(),
                     [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A dot and 1 to 16 ASCII letters or digits; a second dot fails, so ".tar.gz" is refused.
bool IsExtension(std::wstring_view ext) {
  if (ext.size() < 2 || ext.size() > 17 || ext.front() != L'.') return false;
  return std::all_of(ext.begin() + 1, ext.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
  });
}

// Split at the first dot: "12.mp3" passes, "12.tar.gz" does not.
bool IsJobFileName(std::wstring_view name) {
  const std::size_t dot = name.find(L'.');
  return dot != std::wstring_view::npos && IsJobNumber(name.substr(0, dot)) &&
         IsExtension(name.substr(dot));
}

Fd OpenHoldingFolder(const std::string& path, int* error) {
  // Set beforehand so that a path refused here, before any folder is opened, counts in Unreached
  // as kept for good, not as one to retry.
  std::vector<std::string> parts;
  *error = ELOOP;
  if (!platform::SplitPlainPath(path, parts) || parts.size() < 2) return Fd();
  return platform::OpenFolderWithoutLinks(parts, parts.size() - 1, error);
}

// The caller drops the entry on kKept but leaves it recorded on kLater.
Removal Unreached(const std::string& path, int error) {
  if (error == ELOOP || error == ENOTDIR) {
    LOG_INFO(L"kept %ls: its folder cannot be reached without a link", Utf8ToWide(path).c_str());
    return Removal::kKept;
  }
  LOG_INFO(L"kept %ls for a later try: its folder %hs", Utf8ToWide(path).c_str(),
           error == ENOENT ? "is not there now" : std::strerror(error));
  return Removal::kLater;
}

std::string LastPart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Gives "" for a file right under the root, so that adding "/" and a name still makes a correct
// path.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::wstring NameOf(const std::string& path) { return Utf8ToWide(LastPart(path)); }

Removal DeleteTmpWhenEmpty(const Made& made) {
  int error = 0;
  const Fd above = OpenHoldingFolder(made.path, &error);
  return above.Valid() ? DeleteMade(above.Get(), LastPart(made.path), made)
                       : Unreached(made.path, error);
}

// With no entries the header alone remains, which is still a record.
std::string RecordText(const std::vector<Made>& entries) {
  std::string content(kRecordHeader);
  for (const Made& made : entries) content += EntryText(made);
  return content;
}

Fd MakeRecord(const std::string& folder, const std::string& content, std::string& name) {
  // Made without a name and given one when it is whole. Where the file system cannot do that,
  // it is made under a name that no sweep reads and renamed once locked.
  Fd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.Valid()) {
    // Locked and filled before it has a name, so no sweep can find it unlocked or half written; on
    // failure, closing it is enough to make it vanish.
    if (!platform::LockFile(fd.Get(), LOCK_EX | LOCK_NB) ||
        !platform::WriteAllBytes(fd.Get(), content))
      return Fd();
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string random = platform::RandomHexName();
      if (random.empty()) return Fd();
      name = random + std::string(kRecordEnd);
      // The /proc entry is itself a link, hence AT_SYMLINK_FOLLOW. An existing name is never
      // replaced: EEXIST draws a new one, and another error leads to the named way below.
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (folder + name).c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        return fd;
      }
      if (errno != EEXIST) break;
    }
  }
  const std::string base = platform::RandomHexName();
  if (base.empty()) return Fd();
  const std::string making = folder + base + std::string(kMakingEnd);
  fd = Fd(::open(making.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid()) return Fd();
  name = base + std::string(kRecordEnd);
  if (!platform::LockFile(fd.Get(), LOCK_EX | LOCK_NB) ||
      !platform::WriteAllBytes(fd.Get(), content) ||
      ::rename(making.c_str(), (folder + name).c_str()) != 0) {
    ::unlink(making.c_str());
    return Fd();
  }
  return fd;
}

}  // namespace run_records
