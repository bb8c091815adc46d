#include "base/RunLeftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/MadeFiles.h"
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
// A run's record names only what its live jobs hold: a few paths each. Far below this; a
// larger file is no record a run wrote, and reading it would only hold up the start.
constexpr off_t kLargestRecord = 1 << 20;
// Records read at one start; more wait for the next one. What is no record that can be read
// (a folder, a pipe, another user's file, a link) is set aside and takes no place.
constexpr std::size_t kMostRecordsPerStart = 256;
// The sweep's work is counted in folders opened and files looked at. A run's record names a
// few job folders and files in a few output folders; one that would take more is no record a
// run wrote. A start does at most a few records' worth, so that the sweep stays short.
constexpr std::size_t kMostStepsPerRecord = 20000;
constexpr std::size_t kMostStepsPerSweep = 50000;

struct Registry {
  std::mutex lock;
  std::string recordFolder;  // UTF-8, ends with '/'; empty until records are started
  std::string recordName;    // this run's record in it, once made
  std::string storeTemp;     // UTF-8, every link resolved; where extracted audio lies
  Fd record;                 // holds the record's lock while the run lives
  // By the path the jobs use; a folder's ends with '/'.
  std::map<std::wstring, Made> made;
  std::thread sweep;
  // Set at the program's end: the sweep stops at its next step rather than hold the exit up.
  std::atomic<bool> stopSweep{false};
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

// The folder holding the last part of `path`, reached from the root without following links;
// not valid when a part of the way is missing, is a link or no folder, or cannot be looked at,
// and `error` then says which (LinkFreeFiles.h).
Fd OpenHoldingFolder(const std::string& path, int* error) {
  std::vector<std::string> parts;
  *error = ELOOP;
  if (!SplitPlainPath(path, parts) || parts.size() < 2) return Fd();
  return OpenFolderWithoutLinks(parts, parts.size() - 1, error);
}

// What stays of what a path names whose folder could not be opened, with its line in the log.
// A folder that is not there now may come back (a disk not plugged in, a folder moved away for
// a while) and is looked for again; one reached only through a link is not this program's.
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

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

std::wstring NameOf(const std::string& path) { return Utf8ToWide(LastPart(path)); }

// Deletes a file of this run when it is still the one made.
Removal DeleteOwnFile(const Made& made) {
  int error = 0;
  const Fd folder = OpenHoldingFolder(made.path, &error);
  return folder.Valid() ? DeleteMade(folder.Get(), LastPart(made.path), made)
                        : Unreached(made.path, error);
}

// Deletes a "tmp" folder this program made when nothing is left in it.
Removal DeleteTmpWhenEmpty(const Made& made) {
  int error = 0;
  const Fd above = OpenHoldingFolder(made.path, &error);
  return above.Valid() ? DeleteMade(above.Get(), "tmp", made) : Unreached(made.path, error);
}

// Deletes a job folder of this run with all in it when it is still the one made.
Removal DeleteOwnJobFolder(const Made& made) {
  int error = 0;
  const Fd tmp = OpenHoldingFolder(made.path, &error);
  if (!tmp.Valid()) return Unreached(made.path, error);
  const std::string key = LastPart(made.path);
  Removal otherwise = Removal::kGone;
  const Fd job = OpenMadeFolder(tmp.Get(), key, made, &otherwise);
  if (!job.Valid()) return otherwise;
  platform::DeleteFolderContents(job.Get());
  return DeleteMade(tmp.Get(), key, made);
}

// The "tmp" folder above a job folder path, as its key in the registry.
std::wstring TmpKeyOf(const std::wstring& jobKey) {
  const std::wstring bare = jobKey.substr(0, jobKey.size() - 1);
  return bare.substr(0, bare.rfind(L'/') + 1);
}

// Goes when this run made it and no job folder of this run is left in it.
void DeleteOwnTmpIfDone(Registry& runs, const std::wstring& tmpKey) {
  const auto found = runs.made.find(tmpKey);
  if (found == runs.made.end() || found->second.kind != 't') return;
  for (const auto& [key, made] : runs.made) {
    if (made.kind == 'd' && key.rfind(tmpKey, 0) == 0) return;
  }
  if (DeleteTmpWhenEmpty(found->second) != Removal::kLater) runs.made.erase(found);
}

template <typename Entries, typename Get>
std::string RecordContent(const Entries& entries, Get get) {
  std::string content(kRecordHeader);
  for (const auto& entry : entries) content += EntryText(get(entry));
  return content;
}

std::string RecordContent(const Registry& runs) {
  return RecordContent(runs.made, [](const auto& entry) -> const Made& { return entry.second; });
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
      const std::string random = platform::RandomHexName();
      if (random.empty()) return Fd();
      name = random + std::string(kRecordEnd);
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

// What a dead run's record names, sorted, with the way to it counted.
struct Recorded {
  std::vector<Made> files;
  std::vector<Made> jobFolders;
  std::vector<Made> tmpFolders;
  std::size_t steps = 0;
};

Recorded ReadEntries(const std::string& content, bool withBirth) {
  Recorded recorded;
  std::set<std::string> folders;
  const std::size_t headerSize = kRecordHeader.size();
  for (std::size_t start = headerSize; start < content.size();) {
    const std::size_t end = content.find('\0', start);
    if (end == std::string::npos) {
      LOG_INFO(L"a dead run's record ends in the middle of an entry; that entry is kept");
      break;
    }
    Made made;
    const std::string_view entry(content.data() + start, end - start);
    start = end + 1;
    if (!ParseEntry(entry, withBirth, made)) {
      LOG_INFO(L"kept what a damaged entry of a dead run's record names: %ls",
               Utf8ToWide(std::string(entry.substr(0, 200))).c_str());
      continue;
    }
    if ((made.kind == 'd' && !IsJobFolderPath(Utf8ToWide(made.path))) ||
        (made.kind == 't' && LastPart(made.path) != "tmp")) {
      LOG_INFO(L"kept %ls: not a folder this program makes", Utf8ToWide(made.path).c_str());
      continue;
    }
    // Each folder is walked to once; each file is one more step.
    const std::string folder = made.kind == 'f' ? FolderOf(made.path) : made.path;
    if (folders.insert(folder).second)
      recorded.steps += std::count(folder.begin(), folder.end(), '/');
    ++recorded.steps;
    (made.kind == 'f'   ? recorded.files
     : made.kind == 'd' ? recorded.jobFolders
                        : recorded.tmpFolders)
        .push_back(std::move(made));
  }
  return recorded;
}

// Deletes what one dead run made, as its record names it, when it passes the checks of what
// this program makes; everything else stays, named in the log. A job folder is checked before
// anything in it. Returns what could not be looked at or deleted now, to be tried again.
std::vector<Made> DeleteRecorded(const Recorded& recorded, const std::string& storeTemp,
                                 const std::atomic<bool>& stop) {
  std::vector<Made> later;
  std::map<std::string, Fd> jobs;            // the job folders that are still the ones made
  std::map<std::string, Removal> notOpened;  // the others, with what became of them
  std::set<std::string> jobsWithLater;       // job folders holding a file left for later
  struct Holding {
    Fd folder;
    int error = 0;
  };
  std::map<std::string, Holding> holding;  // other folders, opened once
  for (const Made& folder : recorded.jobFolders) {
    int error = 0;
    const Fd tmp = OpenHoldingFolder(folder.path, &error);
    Removal otherwise = tmp.Valid() ? Removal::kGone : Unreached(folder.path, error);
    Fd job =
        tmp.Valid() ? OpenMadeFolder(tmp.Get(), LastPart(folder.path), folder, &otherwise) : Fd();
    if (job.Valid()) {
      jobs.emplace(folder.path, std::move(job));
    } else {
      notOpened.emplace(folder.path, otherwise);
      if (otherwise == Removal::kLater) later.push_back(folder);
    }
  }
  for (const Made& file : recorded.files) {
    if (stop) return later;
    const std::wstring name = NameOf(file.path);
    const std::string folder = FolderOf(file.path);
    const auto unopened = notOpened.find(folder);
    const bool inJob = jobs.count(folder) != 0 || unopened != notOpened.end();
    const bool ours =
        IsStagingFileName(name) ||
        (IsJobFileName(name) && ((!storeTemp.empty() && folder == storeTemp) || inJob));
    if (!ours) {
      LOG_INFO(L"kept %ls: not where this program leaves files", Utf8ToWide(file.path).c_str());
      continue;
    }
    Removal removal = Removal::kGone;
    if (unopened != notOpened.end()) {
      // Its folder is gone, is another one (logged there) or waits for a later try.
      removal = unopened->second;
      if (removal == Removal::kKept) {
        LOG_INFO(L"kept %ls: its job folder is not the one this program made",
                 Utf8ToWide(file.path).c_str());
      } else if (removal == Removal::kLater) {
        LOG_INFO(L"kept %ls for a later try: its job folder cannot be looked at now",
                 Utf8ToWide(file.path).c_str());
      }
    } else if (inJob) {
      removal = DeleteMade(jobs.find(folder)->second.Get(), LastPart(file.path), file);
      if (removal == Removal::kLater) jobsWithLater.insert(folder);
    } else {
      auto held = holding.find(folder);
      if (held == holding.end()) {
        Holding opened;
        opened.folder = OpenHoldingFolder(file.path, &opened.error);
        held = holding.emplace(folder, std::move(opened)).first;
      }
      removal = held->second.folder.Valid()
                    ? DeleteMade(held->second.folder.Get(), LastPart(file.path), file)
                    : Unreached(file.path, held->second.error);
    }
    if (removal == Removal::kLater) later.push_back(file);
  }
  for (const Made& folder : recorded.jobFolders) {
    if (jobs.count(folder.path) == 0) continue;
    if (jobsWithLater.count(folder.path) != 0) {
      later.push_back(folder);
      continue;
    }
    int error = 0;
    const Fd tmp = OpenHoldingFolder(folder.path, &error);
    const Removal removal = tmp.Valid() ? DeleteMade(tmp.Get(), LastPart(folder.path), folder)
                                        : Unreached(folder.path, error);
    if (removal == Removal::kLater) later.push_back(folder);
  }
  for (const Made& tmp : recorded.tmpFolders) {
    // It goes with its last job folder, also when that goes at a later start.
    const bool holdsLater = std::any_of(later.begin(), later.end(), [&tmp](const Made& made) {
      return made.kind == 'd' && made.path.rfind(tmp.path + "/", 0) == 0;
    });
    if (holdsLater || DeleteTmpWhenEmpty(tmp) == Removal::kLater) later.push_back(tmp);
  }
  return later;
}

enum class Swept { kDone, kSkipped, kOverBudget };

// A record that can be locked belongs to a program that is gone.
Swept SweepRecord(const std::string& folder, const std::string& name, const std::string& storeTemp,
                  std::size_t& budget, const std::atomic<bool>& stop) {
  const std::string path = folder + name;
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) {
    // A link, or a file this user cannot read: never a record a run of this user wrote.
    if (errno != ENOENT) SetAside(folder, name, L"cannot be read");
    return Swept::kSkipped;
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    SetAside(folder, name, L"not a file of this user");
    return Swept::kSkipped;
  }
  if (!platform::LockFile(fd.Get(), LOCK_EX | LOCK_NB)) return Swept::kSkipped;
  // Another start may have taken it meanwhile; what its name holds now is another matter.
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
      named.st_ino != info.st_ino) {
    return Swept::kSkipped;
  }
  if (info.st_size > kLargestRecord) {
    SetAside(folder, name, L"larger than any run writes");
    return Swept::kDone;
  }
  std::string content(static_cast<std::size_t>(info.st_size), '\0');
  if (::pread(fd.Get(), content.data(), content.size(), 0) != info.st_size) return Swept::kSkipped;
  const bool withBirth = content.compare(0, kRecordHeader.size(), kRecordHeader) == 0;
  if (!withBirth &&
      content.compare(0, kRecordHeaderWithoutBirth.size(), kRecordHeaderWithoutBirth) == 0) {
    // Device and inode alone cannot tell its files from ones made later under a reused inode.
    const Recorded old = ReadEntries(content, false);
    for (const auto* made : {&old.files, &old.jobFolders, &old.tmpFolders}) {
      for (const Made& entry : *made) {
        LOG_INFO(L"kept %ls: record %ls of an earlier version cannot tell it from a later file",
                 Utf8ToWide(entry.path).c_str(), Utf8ToWide(name).c_str());
      }
    }
    ::unlink(path.c_str());
    return Swept::kDone;
  }
  if (!withBirth) {
    SetAside(folder, name, L"not a record of this program");
    return Swept::kDone;
  }
  const Recorded recorded = ReadEntries(content, withBirth);
  if (recorded.steps > kMostStepsPerRecord) {
    SetAside(folder, name, L"more work than any run's record");
    return Swept::kDone;
  }
  if (recorded.steps > budget) return Swept::kOverBudget;
  budget -= recorded.steps;
  const std::vector<Made> later = DeleteRecorded(recorded, storeTemp, stop);
  if (stop) return Swept::kDone;
  if (!later.empty()) {
    // In a record of its own, made and locked before this one goes, so that no start between
    // the two finds neither.
    std::string kept;
    const Fd next = MakeRecord(
        folder, RecordContent(later, [](const Made& made) -> const Made& { return made; }), kept);
    if (!next.Valid()) {
      LOG_WARN(L"record %ls kept whole: the part left for later could not be written",
               Utf8ToWide(name).c_str());
      return Swept::kDone;
    }
    LOG_INFO(L"%zu entries of record %ls stay recorded for a later start, in %ls", later.size(),
             Utf8ToWide(name).c_str(), Utf8ToWide(kept).c_str());
  }
  ::unlink(path.c_str());
  return Swept::kDone;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

void SweepDeadRecords(const std::string& folder, const std::string& storeTemp,
                      const std::atomic<bool>& stop) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (EndsWith(entry->d_name, kRecordEnd)) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::size_t read = 0;
  std::size_t budget = kMostStepsPerSweep;
  for (const std::string& name : names) {
    if (stop) return;
    const Swept swept = SweepRecord(folder, name, storeTemp, budget, stop);
    if (swept == Swept::kOverBudget || (swept == Swept::kDone && ++read == kMostRecordsPerStart)) {
      LOG_INFO(L"the records left of dead runs wait for the next start");
      return;
    }
  }
}

void JoinSweep(Registry& runs) {
  std::thread sweep;
  {
    std::lock_guard<std::mutex> hold(runs.lock);
    sweep = std::move(runs.sweep);
  }
  if (sweep.joinable()) sweep.join();
}

// A writer renamed a new file over one this run made: that one is what was made now.
void FollowReplacedFile(const std::string& utf8) {
  const std::wstring path = Utf8ToWide(utf8);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(path);
  if (found == runs.made.end() || found->second.kind != 'f') return;
  int error = 0;
  const Fd folder = OpenHoldingFolder(found->second.path, &error);
  if (!folder.Valid()) return;
  const Fd file(::openat(folder.Get(), LastPart(found->second.path).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  MadeIdentity id;
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !IdentityOf(file.Get(), id)) {
    return;
  }
  found->second.id = id;
  UpdateRecord(runs);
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
  platform::SetReplacedFileListener(&FollowReplacedFile);
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.stopSweep = false;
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
  if (!folder.empty()) SweepDeadRecords(folder, temp, runs.stopSweep);
}

void StartLeftoverSweep() {
  Registry& runs = Runs();
  JoinSweep(runs);
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.stopSweep = false;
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
  Made made{'f', full, {}};
  if (!file.Valid() || !IdentityOf(file.Get(), made.id)) return false;
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.made[path] = std::move(made);
  UpdateRecord(runs);
  return true;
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
  if (DeleteOwnFile(found->second) == Removal::kLater) return;
  runs.made.erase(found);
  UpdateRecord(runs);
}

bool CreateJobFolder(const std::wstring& folder) {
  if (!IsJobFolderPath(folder)) return false;
  const std::wstring key = WithSlash(folder);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  if (runs.made.count(key) != 0) return true;
  const std::wstring tmpKey = TmpKeyOf(key);
  const std::wstring tmp = tmpKey.substr(0, tmpKey.size() - 1);
  const std::wstring above = tmp.substr(0, tmp.rfind(L'/'));
  CreateDirectoryRecursive(above);
  std::string resolvedAbove = ResolvedFolder(WideToUtf8(above.empty() ? L"/" : above));
  if (resolvedAbove == "/") resolvedAbove.clear();
  std::vector<std::string> parts;
  if (!SplitPlainPath(resolvedAbove + "/tmp", parts)) return false;
  const Fd aboveFd = OpenFolderWithoutLinks(parts, parts.size() - 1);
  if (!aboveFd.Valid()) return false;
  // A "tmp" that was there already is the user's: only one made here goes with its last job.
  std::string resolvedTmp = resolvedAbove + "/tmp";
  if (::mkdirat(aboveFd.Get(), "tmp", 0777) == 0) {
    const Fd made(::openat(aboveFd.Get(), "tmp", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Made entry{'t', resolvedTmp, {}};
    if (made.Valid() && IdentityOf(made.Get(), entry.id)) runs.made[tmpKey] = std::move(entry);
  } else if (errno == EEXIST) {
    // The user's "tmp" may be a link; its job folders are kept where it leads.
    resolvedTmp = ResolvedFolder(resolvedTmp);
  } else {
    return false;
  }
  const std::string name = WideToUtf8(key.substr(tmpKey.size(), key.size() - tmpKey.size() - 1));
  const Fd parent =
      SplitPlainPath(resolvedTmp, parts) ? OpenFolderWithoutLinks(parts, parts.size()) : Fd();
  bool ok = parent.Valid() && ::mkdirat(parent.Get(), name.c_str(), 0777) == 0;
  if (ok) {
    const Fd job(
        ::openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Made entry{'d', resolvedTmp + "/" + name, {}};
    ok = job.Valid() && IdentityOf(job.Get(), entry.id);
    if (ok) runs.made[key] = std::move(entry);
  }
  if (!ok) DeleteOwnTmpIfDone(runs, tmpKey);
  UpdateRecord(runs);
  return ok;
}

void RemoveJobFolder(const std::wstring& folder) {
  const std::wstring key = WithSlash(folder);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(key);
  if (found == runs.made.end() || found->second.kind != 'd') return;
  if (DeleteOwnJobFolder(found->second) == Removal::kLater) return;
  runs.made.erase(found);
  // Its files went with it.
  std::erase_if(runs.made, [&](const auto& entry) {
    return entry.second.kind == 'f' && entry.first.rfind(key, 0) == 0;
  });
  DeleteOwnTmpIfDone(runs, TmpKeyOf(key));
  UpdateRecord(runs);
}

void RemoveWhatThisRunLeft() {
  Registry& runs = Runs();
  runs.stopSweep = true;
  JoinSweep(runs);
  std::lock_guard<std::mutex> hold(runs.lock);
  std::map<std::wstring, Made> later;
  for (const char kind : {'f', 'd', 't'}) {
    for (const auto& [path, made] : runs.made) {
      if (made.kind != kind) continue;
      const Removal removal = kind == 'f'   ? DeleteOwnFile(made)
                              : kind == 'd' ? DeleteOwnJobFolder(made)
                                            : DeleteTmpWhenEmpty(made);
      if (removal == Removal::kLater) later.emplace(path, made);
    }
  }
  runs.made = std::move(later);
  if (runs.made.empty()) {
    DropRecord(runs);
    return;
  }
  // What could not be deleted now stays in the record, which the next start reads once this
  // run's lock on it is gone.
  UpdateRecord(runs);
  runs.record.Reset();
  runs.recordName.clear();
  runs.made.clear();
}
