#include "base/JobFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string_view>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "platform/AtomicFile.h"

namespace {

constexpr std::string_view kRecordEnd = ".job";
constexpr std::string_view kNewRecordStart = "new-";

struct Noted {
  std::string record;  // empty when records are not kept
  int fd = -1;         // holds the record's lock
};

// A record's content: the paths it names, each ended by '\0'. A job folder's record names only
// its folder, and records of earlier versions hold that one path without an end.
constexpr char kPathEnd = '\0';
// Far beyond any run's list; a larger file is no record of ours.
constexpr off_t kLargestRecord = 16 << 20;

struct Registry {
  std::mutex lock;
  std::string recordFolder;  // UTF-8, ends with '/'; empty until records are started
  std::map<std::wstring, Noted> folders;
  std::set<std::wstring> files;
  Noted run;  // the record of this run's files, made for the first one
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

// Deletes a job's file; anything but a regular file under that name (a link, a folder) stays.
void DeleteJobFile(const std::wstring& path) {
  const std::string utf8 = WideToUtf8(path);
  struct stat info {};
  if (::lstat(utf8.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(utf8.c_str());
}

// A record holding `content`, written under a name the sweep takes for unfinished and locked
// before it gets its final name, so no live record is ever seen unlocked.
Noted WriteRecord(const std::string& recordFolder, const std::string& content) {
  Noted noted;
  if (recordFolder.empty()) return noted;
  std::string temporary = recordFolder + std::string(kNewRecordStart) + "XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return noted;
  const std::string name = temporary.substr(recordFolder.size() + kNewRecordStart.size());
  const std::string record = recordFolder + name + std::string(kRecordEnd);
  if (!LockNow(fd) || !platform::WriteAllBytes(fd, content) ||
      ::rename(temporary.c_str(), record.c_str()) != 0) {
    ::unlink(temporary.c_str());
    ::close(fd);
    return noted;
  }
  noted.record = record;
  noted.fd = fd;
  return noted;
}

Noted WriteFolderRecord(const std::string& recordFolder, const std::wstring& folder) {
  return WriteRecord(recordFolder, WideToUtf8(folder));
}

std::string FileEntry(const std::wstring& path) { return WideToUtf8(path) + kPathEnd; }

// Adds the file to the run's record, which is made for the first one.
void RecordRunFile(Registry& jobs, const std::wstring& path) {
  if (jobs.recordFolder.empty()) return;
  if (jobs.run.fd < 0) {
    jobs.run = WriteRecord(jobs.recordFolder, FileEntry(path));
  } else if (!platform::WriteAllBytes(jobs.run.fd, FileEntry(path))) {
    LOG_WARN(L"the record of this run's files could not be extended");
  }
}

// Deletes what a record names: job folders and job files, nothing of another shape.
void DeleteRecorded(const std::string& content) {
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find(kPathEnd, start);
    if (end == std::string::npos) end = content.size();
    const std::wstring path = Utf8ToWide(content.substr(start, end - start));
    if (IsJobFolderPath(path)) {
      DeleteJobFolder(WithSlash(path));
    } else if (IsJobFilePath(path)) {
      DeleteJobFile(path);
    }
    start = end + 1;
  }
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
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < kLargestRecord &&
        LockNow(fd)) {
      std::string content(static_cast<std::size_t>(info.st_size), '\0');
      if (::pread(fd, content.data(), content.size(), 0) == info.st_size) DeleteRecorded(content);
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
    if (entry.fd < 0) entry = WriteFolderRecord(jobs.recordFolder, noted);
  }
  // So do the files, in this folder's record.
  if (jobs.run.record.rfind(jobs.recordFolder, 0) != 0) {
    DropRecord(jobs.run);
    std::string content;
    for (const std::wstring& file : jobs.files) content += FileEntry(file);
    if (!content.empty()) jobs.run = WriteRecord(jobs.recordFolder, content);
  }
}

bool IsJobFilePath(const std::wstring& path) {
  if (path.empty() || path.front() != L'/') return false;
  const std::size_t slash = path.rfind(L'/');
  const std::wstring_view name = std::wstring_view(path).substr(slash + 1);
  const std::wstring_view staging = kStagingNameStart;
  const bool isStaging = name.substr(0, staging.size()) == staging;
  const std::wstring_view rest = isStaging ? name.substr(staging.size()) : name;
  const std::size_t dot = rest.find(L'.');
  const std::wstring_view number = rest.substr(0, dot);
  const std::wstring_view ext =
      dot == std::wstring_view::npos ? std::wstring_view() : rest.substr(dot);
  const std::size_t sign = !number.empty() && number.front() == L'-' ? 1 : 0;
  if (number.size() <= sign) return false;
  for (std::size_t i = sign; i < number.size(); ++i) {
    if (number[i] < L'0' || number[i] > L'9') return false;
  }
  // An extension is a dot and a few letters or digits ("mp3", "m4a").
  if (!ext.empty() && (ext.size() < 2 || ext.size() > 17)) return false;
  for (std::size_t i = 1; i < ext.size(); ++i) {
    const wchar_t c = ext[i];
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))) {
      return false;
    }
  }
  if (isStaging) return true;
  const std::wstring_view folder = std::wstring_view(path).substr(0, slash);
  return !ext.empty() && folder.size() >= 5 && folder.substr(folder.size() - 5) == L"/Temp";
}

bool NoteJobFile(const std::wstring& path) {
  if (!IsJobFilePath(path)) return false;
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  if (!jobs.files.insert(path).second) return true;
  RecordRunFile(jobs, path);
  return true;
}

void ForgetJobFile(const std::wstring& path) {
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  // The run's record keeps the name: a later start finds nothing under it, or a file made by
  // no one else, since the number is fresh.
  jobs.files.erase(path);
}

bool NoteJobFolder(const std::wstring& folder) {
  if (!IsJobFolderPath(folder)) return false;
  const std::wstring key = WithSlash(folder);
  Registry& jobs = Jobs();
  std::lock_guard<std::mutex> hold(jobs.lock);
  if (jobs.folders.count(key) != 0) return true;
  jobs.folders[key] = WriteFolderRecord(jobs.recordFolder, key);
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
  for (const std::wstring& file : jobs.files) DeleteJobFile(file);
  jobs.files.clear();
  DropRecord(jobs.run);
}
