#include "base/RunLeftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "platform/AtomicFile.h"
#include "platform/LinkFreeFiles.h"
#include "platform/RandomBytes.h"

namespace {

using platform::Fd;
using platform::OpenFolderWithoutLinks;
using platform::SplitPlainPath;

constexpr wchar_t kStagingStart[] = L".qvpart";

// Records of live or dead runs end so; a record still being made under a name ends otherwise,
// and one set aside is never read again.
constexpr std::string_view kRecordEnd = ".run";
constexpr std::string_view kMakingEnd = ".making";
constexpr std::string_view kAsideEnd = ".aside";
// The first line of every record; anything else in the folder is no record of this program.
constexpr std::string_view kRecordHeader = "qv run record 1\n";
// A run's record names only what its live jobs hold: a few paths each. Far below this; a
// larger file is no record a run wrote, and reading it would only hold up the start.
constexpr off_t kLargestRecord = 1 << 20;
// Records read at one start; more wait for the next one.
constexpr std::size_t kMostRecordsPerStart = 256;

// A file or job folder this program made: where (UTF-8, every link resolved when it was made)
// and which one.
struct Made {
  char kind = 'f';  // 'f' a file, 'd' a job folder
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
};

struct Registry {
  std::mutex lock;
  std::string recordFolder;  // UTF-8, ends with '/'; empty until records are started
  std::string recordName;    // this run's record in it, once made
  std::string storeTemp;     // UTF-8, every link resolved; where extracted audio lies
  Fd record;                 // holds the record's lock while the run lives
  // By the path the jobs use; a folder's ends with '/'.
  std::map<std::wstring, Made> made;
  std::thread sweep;
};

Registry& Runs() {
  static Registry* registry = new Registry();
  return *registry;
}

std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder;
}

bool IsJobNumber(std::wstring_view text) {
  const std::size_t sign = !text.empty() && text.front() == L'-' ? 1 : 0;
  // A 64-bit number has at most 19 digits.
  if (text.size() <= sign || text.size() > sign + 19) return false;
  return std::all_of(text.begin() + sign, text.end(),
                     [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A dot and a few letters or digits ("mp3", "m4a").
bool IsExtension(std::wstring_view ext) {
  if (ext.size() < 2 || ext.size() > 17 || ext.front() != L'.') return false;
  return std::all_of(ext.begin() + 1, ext.end(), [](wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
  });
}

// "<job number><ext>": the files a job makes in its folder and the audio in "Temp".
bool IsJobFileName(std::wstring_view name) {
  const std::size_t dot = name.find(L'.');
  return dot != std::wstring_view::npos && IsJobNumber(name.substr(0, dot)) &&
         IsExtension(name.substr(dot));
}

// The folder with every link resolved, so that a walk without links reaches it later; empty
// when it does not exist.
std::string ResolvedFolder(const std::string& folder) {
  char* resolved = ::realpath(folder.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string result = resolved;
  std::free(resolved);
  return result;
}

bool SameIdentity(const struct stat& info, const Made& made) {
  return info.st_dev == made.dev && info.st_ino == made.ino;
}

// The folder that holds what was made, reached without following links; not valid when a part
// of the way is missing (so is what was made) or is a link or no folder (logged).
Fd OpenHoldingFolder(const Made& made, std::vector<std::string>& parts) {
  if (!SplitPlainPath(made.path, parts) || parts.size() < 2) return Fd();
  bool missing = false;
  Fd folder = OpenFolderWithoutLinks(parts, parts.size() - 1, &missing);
  if (!folder.Valid() && !missing) {
    LOG_INFO(L"kept %ls: its folder cannot be reached without a link",
             Utf8ToWide(made.path).c_str());
  }
  return folder;
}

// Deletes the file when it is still the one made.
void DeleteMadeFile(const Made& made) {
  std::vector<std::string> parts;
  const Fd folder = OpenHoldingFolder(made, parts);
  if (!folder.Valid()) return;
  struct stat info {};
  if (::fstatat(folder.Get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISREG(info.st_mode) || !SameIdentity(info, made)) {
    LOG_INFO(L"kept %ls: not the file this program made there", Utf8ToWide(made.path).c_str());
    return;
  }
  ::unlinkat(folder.Get(), parts.back().c_str(), 0);
}

// Deletes the job folder when it is still the one made, with all in it (`withContents`, for a
// run's own live folder) or only when nothing is left in it; then its "tmp" parent when that
// is empty.
void DeleteMadeFolder(const Made& made, bool withContents) {
  std::vector<std::string> parts;
  const Fd tmp = OpenHoldingFolder(made, parts);
  if (!tmp.Valid()) return;
  const char* key = parts.back().c_str();
  const Fd job(::openat(tmp.Get(), key, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!job.Valid() || ::fstat(job.Get(), &info) != 0) {
    if (errno != ENOENT) LOG_INFO(L"kept %ls: not a folder", Utf8ToWide(made.path).c_str());
    return;
  }
  if (!SameIdentity(info, made)) {
    LOG_INFO(L"kept %ls: not the job folder this program made there",
             Utf8ToWide(made.path).c_str());
    return;
  }
  if (withContents) platform::DeleteFolderContents(job.Get());
  if (::unlinkat(tmp.Get(), key, AT_REMOVEDIR) != 0) {
    LOG_INFO(L"kept %ls: it holds files its job did not make", Utf8ToWide(made.path).c_str());
    return;
  }
  // Another job's folder, or anything else in "tmp", keeps it.
  const Fd above = OpenFolderWithoutLinks(parts, parts.size() - 2);
  if (above.Valid()) ::unlinkat(above.Get(), parts[parts.size() - 2].c_str(), AT_REMOVEDIR);
}

std::string RecordContent(const Registry& runs) {
  std::string content(kRecordHeader);
  for (const auto& [path, made] : runs.made) {
    content += made.kind;
    content += ' ' + std::to_string(made.dev) + ' ' + std::to_string(made.ino) + ' ';
    content += made.path;
    content += '\0';
  }
  return content;
}

// Empty when the kernel gives no random bytes.
std::string RandomName() {
  unsigned char bytes[8] = {};
  if (!platform::RandomBytes(bytes, sizeof(bytes))) return {};
  static const char digits[] = "0123456789abcdef";
  std::string name;
  for (const unsigned char byte : bytes) {
    name += digits[byte >> 4];
    name += digits[byte & 15];
  }
  return name;
}

// A new record holding `content`, locked before any other program can see it: made without a
// name and given one when it is whole. Where the file system cannot do that, it is made under
// a name that no sweep reads and renamed once locked.
Fd MakeRecord(const std::string& folder, const std::string& content, std::string& name) {
  Fd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.Valid()) {
    if (!platform::LockFile(fd.Get(), LOCK_EX | LOCK_NB) ||
        !platform::WriteAllBytes(fd.Get(), content))
      return Fd();
    const std::string self = "/proc/self/fd/" + std::to_string(fd.Get());
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string random = RandomName();
      if (random.empty()) return Fd();
      name = random + std::string(kRecordEnd);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, (folder + name).c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        return fd;
      }
      if (errno != EEXIST) break;
    }
  }
  const std::string base = RandomName();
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

// Brings the run's record in line with what is made now. Written over in place under the lock
// the run holds: a record that is replaced could be taken by a sweep between the two files.
void UpdateRecord(Registry& runs) {
  if (runs.recordFolder.empty()) return;
  const std::string content = RecordContent(runs);
  if (!runs.record.Valid()) {
    runs.record = MakeRecord(runs.recordFolder, content, runs.recordName);
    if (!runs.record.Valid()) LOG_WARN(L"the record of this run's files could not be made");
    return;
  }
  // Written first and cut after, so that a run killed in between leaves every live name.
  if (::lseek(runs.record.Get(), 0, SEEK_SET) != 0 ||
      !platform::WriteAllBytes(runs.record.Get(), content) ||
      ::ftruncate(runs.record.Get(), static_cast<off_t>(content.size())) != 0) {
    LOG_WARN(L"the record of this run's files could not be brought up to date");
  }
}

void DropRecord(Registry& runs) {
  if (runs.record.Valid() && !runs.recordName.empty()) {
    ::unlink((runs.recordFolder + runs.recordName).c_str());
  }
  runs.record.Reset();
  runs.recordName.clear();
}

// ---- the records of dead runs

void SetAside(const std::string& folder, const std::string& name, const wchar_t* why) {
  LOG_WARN(L"record %ls set aside, nothing it names deleted: %ls", Utf8ToWide(name).c_str(), why);
  ::rename((folder + name).c_str(), (folder + name + std::string(kAsideEnd)).c_str());
}

// One entry: "<kind> <device> <inode> <path>".
bool ParseEntry(std::string_view entry, Made& made) {
  if (entry.size() < 2 || (entry[0] != 'f' && entry[0] != 'd') || entry[1] != ' ') return false;
  made.kind = entry[0];
  const char* at = entry.data() + 2;
  const char* end = entry.data() + entry.size();
  unsigned long long dev = 0;
  unsigned long long ino = 0;
  auto parsed = std::from_chars(at, end, dev);
  if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ') return false;
  parsed = std::from_chars(parsed.ptr + 1, end, ino);
  if (parsed.ec != std::errc() || parsed.ptr == end || *parsed.ptr != ' ') return false;
  made.dev = static_cast<dev_t>(dev);
  made.ino = static_cast<ino_t>(ino);
  made.path.assign(parsed.ptr + 1, end);
  // Only a path as this program writes it: valid UTF-8, absolute, without "." or "..".
  std::vector<std::string> parts;
  return SplitPlainPath(made.path, parts) && WideToUtf8(Utf8ToWide(made.path)) == made.path;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::wstring NameOf(const std::string& path) {
  return Utf8ToWide(path.substr(path.rfind('/') + 1));
}

// Deletes what one dead run's record names and passes the checks of a path this program
// writes to; everything else stays.
void DeleteRecorded(const std::string& content, const std::string& storeTemp) {
  std::vector<Made> files;
  std::vector<Made> folders;
  std::size_t start = kRecordHeader.size();
  while (start < content.size()) {
    const std::size_t end = content.find('\0', start);
    if (end == std::string::npos) {
      LOG_INFO(L"a dead run's record ends in the middle of an entry; that entry is kept");
      break;
    }
    Made made;
    const std::string_view entry(content.data() + start, end - start);
    if (!ParseEntry(entry, made)) {
      LOG_INFO(L"kept what a damaged entry of a dead run's record names: %ls",
               Utf8ToWide(std::string(entry.substr(0, 200))).c_str());
    } else if (made.kind != 'd' || IsJobFolderPath(Utf8ToWide(made.path))) {
      (made.kind == 'd' ? folders : files).push_back(made);
    } else {
      LOG_INFO(L"kept %ls: not a job folder", Utf8ToWide(made.path).c_str());
    }
    start = end + 1;
  }
  std::set<std::string> jobFolders;
  for (const Made& folder : folders) jobFolders.insert(folder.path);
  for (const Made& file : files) {
    const std::wstring name = NameOf(file.path);
    const std::string folder = FolderOf(file.path);
    const bool ours = IsStagingFileName(name) ||
                      (IsJobFileName(name) &&
                       ((!storeTemp.empty() && folder == storeTemp) || jobFolders.count(folder)));
    if (!ours) {
      LOG_INFO(L"kept %ls: not where this program leaves files", Utf8ToWide(file.path).c_str());
      continue;
    }
    DeleteMadeFile(file);
  }
  for (const Made& folder : folders) DeleteMadeFolder(folder, false);
}

// A record that can be locked belongs to a program that is gone.
void SweepRecord(const std::string& folder, const std::string& name, const std::string& storeTemp) {
  const std::string path = folder + name;
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid() || !platform::LockFile(fd.Get(), LOCK_EX | LOCK_NB)) {
    return;
  }
  // Another start may have taken it meanwhile; what its name holds now is another matter.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
      named.st_ino != info.st_ino) {
    return;
  }
  if (info.st_size > kLargestRecord) {
    SetAside(folder, name, L"larger than any run writes");
    return;
  }
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  if (::pread(fd.Get(), content.data(), content.size(), 0) != info.st_size) return;
  if (content.compare(0, kRecordHeader.size(), kRecordHeader) != 0) {
    SetAside(folder, name, L"not a record of this program");
    return;
  }
  DeleteRecorded(content, storeTemp);
  ::unlink(path.c_str());
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

void SweepDeadRecords(const std::string& folder, const std::string& storeTemp) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (EndsWith(entry->d_name, kRecordEnd)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (names.size() > kMostRecordsPerStart) {
    LOG_WARN(L"%zu run records; the next start reads those beyond %zu", names.size(),
             kMostRecordsPerStart);
    names.resize(kMostRecordsPerStart);
  }
  for (const std::string& name : names) SweepRecord(folder, name, storeTemp);
}

void JoinSweep(Registry& runs) {
  std::thread sweep;
  {
    std::lock_guard<std::mutex> hold(runs.lock);
    sweep = std::move(runs.sweep);
  }
  if (sweep.joinable()) sweep.join();
}

}  // namespace

std::wstring StagingFileName(const std::wstring& jobNumber, const std::wstring& ext) {
  return kStagingStart + jobNumber + ext;
}

bool IsStagingFileName(std::wstring_view name) {
  const std::wstring_view start = kStagingStart;
  if (name.substr(0, start.size()) != start) return false;
  const std::wstring_view rest = name.substr(start.size());
  const std::size_t dot = rest.find(L'.');
  return IsJobNumber(rest.substr(0, dot)) &&
         (dot == std::wstring_view::npos || IsExtension(rest.substr(dot)));
}

bool IsJobFolderPath(const std::wstring& folder) {
  if (folder.empty() || folder.front() != L'/') return false;
  std::wstring path = folder;
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  const std::size_t slash = path.rfind(L'/');
  const std::wstring parent = path.substr(0, slash);
  return IsJobNumber(std::wstring_view(path).substr(slash + 1)) && parent.size() >= 4 &&
         parent.compare(parent.size() - 4, 4, L"/tmp") == 0;
}

void StartRunRecords(const std::wstring& recordFolder, const std::wstring& storeTemp) {
  if (recordFolder.empty()) return;
  Registry& runs = Runs();
  JoinSweep(runs);
  const std::wstring folder = WithSlash(recordFolder);
  CreateDirectoryRecursive(folder);
  const std::string temp =
      storeTemp.empty() ? std::string() : ResolvedFolder(WideToUtf8(storeTemp));
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.storeTemp = temp;
  const std::string utf8 = WideToUtf8(folder);
  if (runs.recordFolder != utf8) {
    DropRecord(runs);
    runs.recordFolder = utf8;
    // What was made before the records started is recorded now.
    if (!runs.made.empty()) UpdateRecord(runs);
  }
}

void SweepLeftoversOfDeadRuns() {
  Registry& runs = Runs();
  std::string folder;
  std::string temp;
  {
    std::lock_guard<std::mutex> hold(runs.lock);
    folder = runs.recordFolder;
    temp = runs.storeTemp;
  }
  if (!folder.empty()) SweepDeadRecords(folder, temp);
}

void StartLeftoverSweep() {
  Registry& runs = Runs();
  JoinSweep(runs);
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.sweep = std::thread(SweepLeftoversOfDeadRuns);
}

void WaitForLeftoverSweep() { JoinSweep(Runs()); }

bool CreateRunFile(const std::wstring& path) {
  const std::string utf8 = WideToUtf8(path);
  const std::size_t slash = utf8.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string name = utf8.substr(slash + 1);
  const std::string folder = ResolvedFolder(slash == 0 ? "/" : utf8.substr(0, slash));
  const std::string full = folder == "/" ? "/" + name : folder + "/" + name;
  std::vector<std::string> parts;
  if (folder.empty() || !SplitPlainPath(full, parts)) return false;
  const Fd parent = OpenFolderWithoutLinks(parts, parts.size() - 1);
  if (!parent.Valid()) return false;
  const Fd file(::openat(parent.Get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  struct stat info {};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0) return false;
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.made[path] = Made{'f', full, info.st_dev, info.st_ino};
  UpdateRecord(runs);
  return true;
}

void RecordReplacedRunFile(const std::wstring& path) {
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(path);
  if (found == runs.made.end() || found->second.kind != 'f') return;
  std::vector<std::string> parts;
  if (!SplitPlainPath(found->second.path, parts)) return;
  const Fd folder = OpenFolderWithoutLinks(parts, parts.size() - 1);
  struct stat info {};
  if (!folder.Valid() ||
      ::fstatat(folder.Get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    return;
  }
  found->second.dev = info.st_dev;
  found->second.ino = info.st_ino;
  UpdateRecord(runs);
}

void ForgetRunFile(const std::wstring& path) {
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  if (runs.made.erase(path) != 0) UpdateRecord(runs);
}

void RemoveRunFile(const std::wstring& path) {
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(path);
  if (found == runs.made.end() || found->second.kind != 'f') return;
  DeleteMadeFile(found->second);
  runs.made.erase(found);
  UpdateRecord(runs);
}

bool CreateJobFolder(const std::wstring& folder) {
  if (!IsJobFolderPath(folder)) return false;
  const std::wstring key = WithSlash(folder);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  if (runs.made.count(key) != 0) return true;
  const std::wstring bare = key.substr(0, key.size() - 1);
  const std::size_t slash = bare.rfind(L'/');
  const std::wstring tmp = bare.substr(0, slash);
  CreateDirectoryRecursive(tmp);
  const std::string resolved = ResolvedFolder(WideToUtf8(tmp));
  const std::string name = WideToUtf8(bare.substr(slash + 1));
  std::vector<std::string> parts;
  if (resolved.empty() || !SplitPlainPath(resolved + "/" + name, parts)) return false;
  const Fd parent = OpenFolderWithoutLinks(parts, parts.size() - 1);
  if (!parent.Valid() || ::mkdirat(parent.Get(), name.c_str(), 0777) != 0) return false;
  const Fd job(
      ::openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!job.Valid() || ::fstat(job.Get(), &info) != 0) return false;
  runs.made[key] = Made{'d', resolved + "/" + name, info.st_dev, info.st_ino};
  UpdateRecord(runs);
  return true;
}

void RemoveJobFolder(const std::wstring& folder) {
  const std::wstring key = WithSlash(folder);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(key);
  if (found == runs.made.end()) return;
  DeleteMadeFolder(found->second, true);
  runs.made.erase(found);
  // Its files went with it.
  std::erase_if(runs.made, [&](const auto& entry) {
    return entry.second.kind == 'f' && entry.first.rfind(key, 0) == 0;
  });
  UpdateRecord(runs);
}

void RemoveWhatThisRunLeft() {
  Registry& runs = Runs();
  JoinSweep(runs);
  std::lock_guard<std::mutex> hold(runs.lock);
  for (const auto& [path, made] : runs.made) {
    if (made.kind == 'f') DeleteMadeFile(made);
  }
  for (const auto& [path, made] : runs.made) {
    if (made.kind == 'd') DeleteMadeFolder(made, true);
  }
  runs.made.clear();
  DropRecord(runs);
}
