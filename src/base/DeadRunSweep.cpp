#include "base/DeadRunSweep.h"

#include "base/Encoding.h"
#include "base/Logger.h"
#include "base/MadeFiles.h"
#include "base/RunLeftovers.h"
#include "base/RunRecordFiles.h"
#include "platform/Dir.h"
#include "platform/Fd.h"
#include "platform/LockFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace run_records {
namespace {

using platform::Fd;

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
    if (made.kind == MadeKind::kHoldingFolder && LastPart(made.path) == "Temp") {
      // The store's "Temp" is made again by every start, which uses it at once.
      LOG_INFO(L"kept %ls: the store's Temp folder stays for the runs that use it",
               Utf8ToWide(made.path).c_str());
      continue;
    }
    if ((made.kind == MadeKind::kJobFolder && !IsJobFolderPath(Utf8ToWide(made.path))) ||
        (made.kind == MadeKind::kHoldingFolder && LastPart(made.path) != "tmp")) {
      LOG_INFO(L"kept %ls: not a folder this program makes", Utf8ToWide(made.path).c_str());
      continue;
    }
    // Each folder is walked to once; each file is one more step.
    const bool file = made.kind == MadeKind::kFile;
    const std::string folder = file ? FolderOf(made.path) : made.path;
    if (folders.insert(folder).second)
      recorded.steps += std::count(folder.begin(), folder.end(), '/');
    ++recorded.steps;
    (file                                ? recorded.files
     : made.kind == MadeKind::kJobFolder ? recorded.jobFolders
                                         : recorded.tmpFolders)
        .push_back(std::move(made));
  }
  return recorded;
}

// What deleting one dead run's record has opened on its way, and what waits for a later start.
struct Deletion {
  std::string storeTemp;
  std::map<std::string, Fd> jobs;            // the job folders that are still the ones made
  std::map<std::string, Removal> notOpened;  // the others, with what became of them
  std::set<std::string> jobsWithLater;       // job folders holding a file left for later
  struct Holding {
    Fd folder;
    int error = 0;
  };
  std::map<std::string, Holding> holding;  // other folders, opened once
  std::vector<Made> later;
};

// Each job folder is checked before anything in it.
void OpenJobFolders(const std::vector<Made>& folders, Deletion& deletion) {
  for (const Made& folder : folders) {
    int error = 0;
    const Fd tmp = OpenHoldingFolder(folder.path, &error);
    Removal otherwise = tmp.Valid() ? Removal::kGone : Unreached(folder.path, error);
    Fd job =
        tmp.Valid() ? OpenMadeFolder(tmp.Get(), LastPart(folder.path), folder, &otherwise) : Fd();
    if (job.Valid()) {
      deletion.jobs.emplace(folder.path, std::move(job));
    } else {
      deletion.notOpened.emplace(folder.path, otherwise);
      if (otherwise == Removal::kLater) deletion.later.push_back(folder);
    }
  }
}

// A file in a job folder that is gone, is another one (logged there) or waits for a later try.
Removal InUnopenedJobFolder(const Made& file, Removal folder) {
  if (folder == Removal::kKept) {
    LOG_INFO(L"kept %ls: its job folder is not the one this program made",
             Utf8ToWide(file.path).c_str());
  } else if (folder == Removal::kLater) {
    LOG_INFO(L"kept %ls for a later try: its job folder cannot be looked at now",
             Utf8ToWide(file.path).c_str());
  }
  return folder;
}

Removal DeleteInHeldFolder(const Made& file, const std::string& folder, Deletion& deletion) {
  auto held = deletion.holding.find(folder);
  if (held == deletion.holding.end()) {
    Deletion::Holding opened;
    opened.folder = OpenHoldingFolder(file.path, &opened.error);
    held = deletion.holding.emplace(folder, std::move(opened)).first;
  }
  return held->second.folder.Valid()
             ? DeleteMade(held->second.folder.Get(), LastPart(file.path), file)
             : Unreached(file.path, held->second.error);
}

void DeleteRecordedFile(const Made& file, Deletion& deletion) {
  const std::wstring name = NameOf(file.path);
  const std::string folder = FolderOf(file.path);
  const auto unopened = deletion.notOpened.find(folder);
  const auto job = deletion.jobs.find(folder);
  const bool inJob = job != deletion.jobs.end() || unopened != deletion.notOpened.end();
  const bool inTemp = !deletion.storeTemp.empty() && folder == deletion.storeTemp;
  const bool ours = IsStagingFileName(name) || (IsJobFileName(name) && inJob) ||
                    (inTemp && IsStoreTempFileName(name));
  if (!ours) {
    LOG_INFO(L"kept %ls: not where this program leaves files", Utf8ToWide(file.path).c_str());
    return;
  }
  Removal removal = Removal::kGone;
  if (unopened != deletion.notOpened.end()) {
    removal = InUnopenedJobFolder(file, unopened->second);
  } else if (job != deletion.jobs.end()) {
    removal = DeleteMade(job->second.Get(), LastPart(file.path), file);
    if (removal == Removal::kLater) deletion.jobsWithLater.insert(folder);
  } else {
    removal = DeleteInHeldFolder(file, folder, deletion);
  }
  if (removal == Removal::kLater) deletion.later.push_back(file);
}

// A job folder goes once its files have gone, not while one of them waits.
void DeleteJobFolders(const std::vector<Made>& folders, Deletion& deletion) {
  for (const Made& folder : folders) {
    if (deletion.jobs.count(folder.path) == 0) continue;
    if (deletion.jobsWithLater.count(folder.path) != 0) {
      deletion.later.push_back(folder);
      continue;
    }
    int error = 0;
    const Fd tmp = OpenHoldingFolder(folder.path, &error);
    const Removal removal = tmp.Valid() ? DeleteMade(tmp.Get(), LastPart(folder.path), folder)
                                        : Unreached(folder.path, error);
    if (removal == Removal::kLater) deletion.later.push_back(folder);
  }
}

void DeleteTmpFolders(const std::vector<Made>& tmps, Deletion& deletion) {
  for (const Made& tmp : tmps) {
    // It goes with its last job folder, also when that goes at a later start.
    const bool holdsLater =
        std::any_of(deletion.later.begin(), deletion.later.end(), [&tmp](const Made& made) {
          return made.kind == MadeKind::kJobFolder && made.path.starts_with(tmp.path + "/");
        });
    if (holdsLater || DeleteTmpWhenEmpty(tmp) == Removal::kLater) deletion.later.push_back(tmp);
  }
}

// Deletes what one dead run made, as its record names it, when it passes the checks of what
// this program makes; everything else stays, named in the log. Returns what could not be
// looked at or deleted now, to be tried again.
std::vector<Made> DeleteRecorded(const Recorded& recorded, const std::string& storeTemp,
                                 const std::atomic<bool>& stop) {
  Deletion deletion;
  deletion.storeTemp = storeTemp;
  OpenJobFolders(recorded.jobFolders, deletion);
  for (const Made& file : recorded.files) {
    if (stop) return std::move(deletion.later);
    DeleteRecordedFile(file, deletion);
  }
  DeleteJobFolders(recorded.jobFolders, deletion);
  DeleteTmpFolders(recorded.tmpFolders, deletion);
  return std::move(deletion.later);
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
  const bool withBirth = content.starts_with(kRecordHeader);
  if (!withBirth && content.starts_with(kRecordHeaderWithoutBirth)) {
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
    const Fd next = MakeRecord(folder, RecordText(later), kept);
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

}  // namespace

void SweepDeadRecords(const std::string& folder, const std::string& storeTemp,
                      const std::atomic<bool>& stop) {
  std::vector<std::string> names;
  {
    const platform::Dir dir(::opendir(folder.c_str()));
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir.get())) {
      // A record has a name before its ending.
      const std::string_view name = entry->d_name;
      if (name.size() > kRecordEnd.size() && name.ends_with(kRecordEnd)) names.emplace_back(name);
    }
  }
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

}  // namespace run_records
