#include "base/RunLeftovers.h"

#include "base/DeadRunSweep.h"
#include "base/DownloadPartNames.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/MadeFiles.h"
#include "base/RunRecordFiles.h"
#include "platform/AtomicFile.h"
#include "platform/LinkFreeFiles.h"
#include "platform/NoReplaceRename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::Fd;
using platform::OpenFolderWithoutLinks;
using platform::SplitPlainPath;

constexpr wchar_t kStagingStart[] = L".qvpart";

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

void FollowReplacedFile(const std::string& utf8);

// The records start with the first file made or the first record folder named, whichever
// comes first: a file made before the record folder is known is followed through its
// replacement all the same.
Registry& Runs() {
  static Registry* registry = [] {
    platform::SetReplacedFileListener(&FollowReplacedFile);
    return new Registry();
  }();
  return *registry;
}

std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder;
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

// Makes the folder `name` in `parent`, which must not hold it yet, and takes its identity into
// `made`; false with errno set when it could not be made or looked at.
bool MakeFolderIn(int parent, const std::string& name, Made& made) {
  if (::mkdirat(parent, name.c_str(), 0777) != 0) return false;
  const Fd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return folder.Valid() && IdentityOf(folder.Get(), made.id);
}

// Deletes a file of this run when it is still the one made.
Removal DeleteOwnFile(const Made& made) {
  int error = 0;
  const Fd folder = run_records::OpenHoldingFolder(made.path, &error);
  return folder.Valid() ? DeleteMade(folder.Get(), run_records::LastPart(made.path), made)
                        : run_records::Unreached(made.path, error);
}

// Deletes a job folder of this run with all in it when it is still the one made.
Removal DeleteOwnJobFolder(const Made& made) {
  int error = 0;
  const Fd tmp = run_records::OpenHoldingFolder(made.path, &error);
  if (!tmp.Valid()) return run_records::Unreached(made.path, error);
  const std::string key = run_records::LastPart(made.path);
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
  if (found == runs.made.end() || found->second.kind != MadeKind::kHoldingFolder) return;
  for (const auto& [key, made] : runs.made) {
    if (made.kind == MadeKind::kJobFolder && key.starts_with(tmpKey)) return;
  }
  if (run_records::DeleteTmpWhenEmpty(found->second) != Removal::kLater) runs.made.erase(found);
}

std::string RecordContent(const Registry& runs) {
  std::vector<Made> entries;
  for (const auto& [path, made] : runs.made) entries.push_back(made);
  return run_records::RecordText(entries);
}

// Brings the run's record in line with what is made now. Written over in place under the lock
// the run holds: a record that is replaced could be taken by a sweep between the two files.
void UpdateRecord(Registry& runs) {
  if (runs.recordFolder.empty()) return;
  const std::string content = RecordContent(runs);
  if (!runs.record.Valid()) {
    runs.record = run_records::MakeRecord(runs.recordFolder, content, runs.recordName);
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

void JoinSweep(Registry& runs) {
  std::thread sweep;
  {
    std::lock_guard<std::mutex> hold(runs.lock);
    sweep = std::move(runs.sweep);
  }
  if (sweep.joinable()) sweep.join();
}

// The identity of the plain file now at the recorded path (every link resolved), reached
// without following a link; false when none is there or it cannot be looked at.
bool IdentityOfPlainFile(const std::string& path, MadeIdentity& id) {
  int error = 0;
  const Fd folder = run_records::OpenHoldingFolder(path, &error);
  if (!folder.Valid()) return false;
  const Fd file(::openat(folder.Get(), run_records::LastPart(path).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  return file.Valid() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
         IdentityOf(file.Get(), id);
}

// A writer renamed a new file over one this run made: that one is what was made now.
void FollowReplacedFile(const std::string& utf8) {
  const std::wstring path = Utf8ToWide(utf8);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(path);
  if (found == runs.made.end() || found->second.kind != MadeKind::kFile) return;
  MadeIdentity id;
  if (!IdentityOfPlainFile(found->second.path, id)) return;
  found->second.id = id;
  UpdateRecord(runs);
}

}  // namespace

std::wstring StagingFileName(const std::wstring& jobNumber, const std::wstring& ext) {
  return kStagingStart + jobNumber + ext;
}

bool IsStagingFileName(std::wstring_view name) {
  // A download into a staging file first writes parts of its own beside it.
  name = DownloadTargetName(name);
  const std::wstring_view start = kStagingStart;
  if (!name.starts_with(start)) return false;
  const std::wstring_view rest = name.substr(start.size());
  const std::size_t dot = rest.find(L'.');
  return run_records::IsJobNumber(rest.substr(0, dot)) &&
         (dot == std::wstring_view::npos || run_records::IsExtension(rest.substr(dot)));
}

bool IsStoreTempFileName(std::wstring_view name) {
  constexpr std::size_t kDigestSize = 32;
  const std::wstring_view sentenceEnd = kSentenceFileEnd;
  const bool sentences = name.ends_with(sentenceEnd);
  const std::wstring_view own = sentences ? name.substr(0, name.size() - sentenceEnd.size()) : name;
  const std::wstring_view digest = own.substr(0, kDigestSize);
  const bool isDigest =
      digest.size() == kDigestSize && std::all_of(digest.begin(), digest.end(), [](wchar_t c) {
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
      });
  if (isDigest && run_records::IsExtension(own.substr(kDigestSize))) return true;
  return !sentences && (run_records::IsJobFileName(name) || name == kQrPictureName);
}

bool IsStoreTempFile(const std::wstring& path, const std::wstring& storeTemp) {
  const std::size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos || storeTemp.empty() ||
      !IsStoreTempFileName(std::wstring_view(path).substr(slash + 1))) {
    return false;
  }
  return IsSameFile(path.substr(0, slash + 1), storeTemp);
}

bool IsJobFolderPath(const std::wstring& folder) {
  if (folder.empty() || folder.front() != L'/') return false;
  std::wstring path = folder;
  while (path.size() > 1 && path.back() == L'/') path.pop_back();
  const std::size_t slash = path.rfind(L'/');
  const std::wstring parent = path.substr(0, slash);
  return run_records::IsJobNumber(std::wstring_view(path).substr(slash + 1)) &&
         parent.ends_with(L"/tmp");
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
  if (!folder.empty()) run_records::SweepDeadRecords(folder, temp, runs.stopSweep);
}

void StartLeftoverSweep() {
  Registry& runs = Runs();
  JoinSweep(runs);
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.stopSweep = false;
  runs.sweep = std::thread(SweepLeftoversOfDeadRuns);
}

void WaitForLeftoverSweep() { JoinSweep(Runs()); }

namespace {

// Opens the file at `path` in its folder reached without links (`flags` as openat's) and
// records it as the run's under `path`.
bool OpenAndRecord(const std::wstring& path, int flags) {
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
  const Fd file(::openat(parent.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666));
  struct stat info {};
  Made made{MadeKind::kFile, full, {}};
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      !IdentityOf(file.Get(), made.id)) {
    return false;
  }
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.made[path] = std::move(made);
  UpdateRecord(runs);
  return true;
}

}  // namespace

bool CreateRunFile(const std::wstring& path) {
  return OpenAndRecord(path, O_WRONLY | O_CREAT | O_EXCL);
}

bool RecordRunFile(const std::wstring& path) {
  return OpenAndRecord(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
}

bool IsRunFile(const std::wstring& path) {
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(path);
  if (found == runs.made.end() || found->second.kind != MadeKind::kFile) return false;
  MadeIdentity now;
  return IdentityOfPlainFile(found->second.path, now) && IsWhatWasMade(now, found->second.id);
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
  if (found == runs.made.end() || found->second.kind != MadeKind::kFile) return;
  if (DeleteOwnFile(found->second) == Removal::kLater) return;
  runs.made.erase(found);
  UpdateRecord(runs);
}

platform::RenameResult RenameRunFile(const std::wstring& from, const std::wstring& to) {
  const std::size_t slash = to.rfind(L'/');
  if (slash == std::wstring::npos || from.rfind(L'/') != slash ||
      from.compare(0, slash, to, 0, slash) != 0) {
    return platform::RenameResult::Failed(EINVAL);
  }
  const std::string fromUtf8 = WideToUtf8(from);
  const std::string toUtf8 = WideToUtf8(to);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(from);
  const bool recorded = found != runs.made.end() && found->second.kind == MadeKind::kFile;
  std::optional<Made> before;
  if (const auto there = runs.made.find(to); there != runs.made.end()) before = there->second;
  if (recorded) {
    Made moved = found->second;
    moved.path = run_records::FolderOf(moved.path) + "/" + WideToUtf8(to.substr(slash + 1));
    runs.made[to] = std::move(moved);
    UpdateRecord(runs);
  }
  // Never over a file that is there: one the run did not make is somebody else's.
  platform::RenameResult renamed = platform::RenameWithoutReplacing(fromUtf8, toUtf8);
  if (renamed.NameWasTaken() && before && before->kind == MadeKind::kFile &&
      DeleteOwnFile(*before) == Removal::kGone) {
    // The run's own earlier file under the name makes way, when it is still the one made; what
    // was put there in its place stays, and so does this one under its own name.
    before.reset();
    if (!recorded) {
      runs.made.erase(to);
      UpdateRecord(runs);
    }
    renamed = platform::RenameWithoutReplacing(fromUtf8, toUtf8);
  }
  if (!renamed) {
    if (recorded) {
      if (before) {
        runs.made[to] = *before;
      } else {
        runs.made.erase(to);
      }
      UpdateRecord(runs);
    }
    return renamed;
  }
  if (recorded) {
    runs.made.erase(from);
    UpdateRecord(runs);
  }
  return renamed;
}

bool WriteRunFile(const std::wstring& path, const std::string& bytes) {
  // Made empty and recorded first: the writer's rename over it leaves the new file recorded.
  const bool made = CreateRunFile(path);
  if (WriteStringToFile(path, bytes)) return true;
  if (made) RemoveRunFile(path);
  return false;
}

void CreateRunFolder(const std::wstring& folder) {
  if (folder.empty() || FolderExists(folder)) return;
  std::wstring bare = folder;
  while (bare.size() > 1 && bare.back() == L'/') bare.pop_back();
  const std::size_t slash = bare.rfind(L'/');
  if (slash == std::wstring::npos || slash == 0) return;
  const std::wstring above = bare.substr(0, slash);
  CreateDirectoryRecursive(above);
  std::string resolvedAbove = ResolvedFolder(WideToUtf8(above));
  if (resolvedAbove == "/") resolvedAbove.clear();
  const std::string name = WideToUtf8(bare.substr(slash + 1));
  Made entry{MadeKind::kHoldingFolder, resolvedAbove + "/" + name, {}};
  std::vector<std::string> parts;
  if (!SplitPlainPath(entry.path, parts)) return;
  const Fd parent = OpenFolderWithoutLinks(parts, parts.size() - 1);
  if (!parent.Valid() || !MakeFolderIn(parent.Get(), name, entry)) return;
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  runs.made[WithSlash(folder)] = std::move(entry);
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
  Made tmpEntry{MadeKind::kHoldingFolder, resolvedTmp, {}};
  if (MakeFolderIn(aboveFd.Get(), "tmp", tmpEntry)) {
    runs.made[tmpKey] = std::move(tmpEntry);
  } else if (errno == EEXIST) {
    // The user's "tmp" may be a link; its job folders are kept where it leads.
    resolvedTmp = ResolvedFolder(resolvedTmp);
  } else {
    return false;
  }
  const std::string name = WideToUtf8(key.substr(tmpKey.size(), key.size() - tmpKey.size() - 1));
  const Fd parent =
      SplitPlainPath(resolvedTmp, parts) ? OpenFolderWithoutLinks(parts, parts.size()) : Fd();
  Made entry{MadeKind::kJobFolder, resolvedTmp + "/" + name, {}};
  const bool ok = parent.Valid() && MakeFolderIn(parent.Get(), name, entry);
  if (ok) runs.made[key] = std::move(entry);
  if (!ok) DeleteOwnTmpIfDone(runs, tmpKey);
  UpdateRecord(runs);
  return ok;
}

void RemoveJobFolder(const std::wstring& folder) {
  const std::wstring key = WithSlash(folder);
  Registry& runs = Runs();
  std::lock_guard<std::mutex> hold(runs.lock);
  const auto found = runs.made.find(key);
  if (found == runs.made.end() || found->second.kind != MadeKind::kJobFolder) return;
  if (DeleteOwnJobFolder(found->second) == Removal::kLater) return;
  runs.made.erase(found);
  // Its files went with it.
  std::erase_if(runs.made, [&](const auto& entry) {
    return entry.second.kind == MadeKind::kFile && entry.first.starts_with(key);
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
  // Files first, then the folders that held them.
  for (const MadeKind kind : {MadeKind::kFile, MadeKind::kJobFolder, MadeKind::kHoldingFolder}) {
    for (const auto& [path, made] : runs.made) {
      if (made.kind != kind) continue;
      const Removal removal = kind == MadeKind::kFile ? DeleteOwnFile(made)
                              : kind == MadeKind::kJobFolder
                                  ? DeleteOwnJobFolder(made)
                                  : run_records::DeleteTmpWhenEmpty(made);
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
