#include "base/JobFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "platform/AtomicFile.h"

namespace {

constexpr std::string_view kRecordEnd = ".job";
constexpr std::string_view kNewRecordStart = "new-";

struct Noted {
  std::string record;  // empty when records are not kept
  int fd = -1;         // holds the record's lock
};

struct Registry {
  std::mutex lock;
  std::string recordFolder;  // UTF-8, ends with '/'; empty until records are started
  std::map<std::wstring, Noted> folders;
};

Registry& Jobs() {
  static Registry* registry = new Registry();
  return *registry;
}

std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder;
}

bool LockNow(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void DropRecord(Noted& noted) {
  if (!noted.record.empty()) ::unlink(noted.record.c_str());
  if (noted.fd >= 0) ::close(noted.fd);
  noted = Noted{};
}

// Deletes the job folder and its "tmp" parent when that is empty now; another job's folder
// keeps the parent.
void DeleteJobFolder(const std::wstring& folder) {
  DeleteFolderTree(folder);
  const std::wstring tmp = GetParentFolder(folder.substr(0, folder.size() - 1));
  ::rmdir(WideToUtf8(tmp).c_str());
}

// A record named after the job's folder, written under a name the sweep takes for unfinished
// and locked before it gets its final name, so no live record is ever seen unlocked.
Noted WriteRecord(const std::string& recordFolder, const std::wstring& folder) {
  Noted noted;
  if (recordFolder.empty()) return noted;
  std::string temporary = recordFolder + std::string(kNewRecordStart) + "XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return noted;
  const std::string path = WideToUtf8(folder);
  const std::string name = temporary.substr(recordFolder.size() + kNewRecordStart.size());
  const std::string record = recordFolder + name + std::string(kRecordEnd);
  if (!LockNow(fd) || !platform::WriteAllBytes(fd, path) ||
      ::rename(temporary.c_str(), record.c_str()) != 0) {
    ::unlink(temporary.c_str());
    ::close(fd);
    return noted;
  }
  noted.record = record;
  noted.fd = fd;
  return noted;
}

bool IsRecordName(std::string_view name) {
  return (name.size() > kRecordEnd.size() &&
          name.substr(name.size() - kRecordEnd.size()) == kRecordEnd) ||
         name.substr(0, kNewRecordStart.size()) == kNewRecordStart;
}

// Records that can be locked belong to a program that is gone: their folders go with them.
void RemoveDeadRecords(const std::string& recordFolder) {
  DIR* dir = ::opendir(recordFolder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!IsRecordName(name)) continue;
    const std::string record = recordFolder + std::string(name);
    const int fd = ::open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < 65536 && LockNow(fd)) {
      std::string path(static_cast<std::size_t>(info.st_size), '\0');
      const ssize_t got = ::pread(fd, path.data(), path.size(), 0);
      const std::wstring folder = got == info.st_size ? Utf8ToWide(path) : std::wstring();
      if (IsJobFolderPath(folder)) DeleteJobFolder(WithSlash(folder));
      ::unlink(record.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

bool IsJobFolderPath(const std::wstring& folder) {
  if (folder.empty() || folder.front() != L'/') return false;
  std::wstring path = folder;
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  const std::size_t slash = path.rfind(L'/');
  const std::wstring key = path.substr(slash + 1);
  const std::size_t digits = !key.empty() && key.front() == L'-' ? 1 : 0;
  if (key.size() <= digits) return false;
  for (std::size_t i = digits; i < key.size(); ++i) {
    if (key[i] < L'0' || key[i] > L'9') return false;
  }
  const std::wstring parent = path.substr(0, slash);
  return parent.size() >= 4 && parent.compare(parent.size() - 4, 4, L"/tmp") == 0;
}

void StartJobFolderRecords(const std::wstring& recordFolder) {
  if (recordFolder.empty()) return;
  const std::wstring folder = WithSlash(recordFolder);
  CreateDirectoryRecursive(folder);
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  jobs.recordFolder = WideToUtf8(folder);
  RemoveDeadRecords(jobs.recordFolder);
  // Folders noted before the records started get theirs now.
  for (auto& [noted, entry] : jobs.folders) {
    if (entry.fd < 0) entry = WriteRecord(jobs.recordFolder, noted);
  }
}

bool NoteJobFolder(const std::wstring& folder) {
  if (!IsJobFolderPath(folder)) return false;
  const std::wstring key = WithSlash(folder);
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  if (jobs.folders.count(key) != 0) return true;
  jobs.folders[key] = WriteRecord(jobs.recordFolder, key);
  return true;
}

void ForgetJobFolder(const std::wstring& folder) {
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  const auto found = jobs.folders.find(WithSlash(folder));
  if (found == jobs.folders.end()) return;
  DropRecord(found->second);
  jobs.folders.erase(found);
}

void RemoveJobFoldersOfThisRun() {
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  for (auto& [folder, noted] : jobs.folders) {
    DeleteJobFolder(folder);
    DropRecord(noted);
  }
  jobs.folders.clear();
}
