#include "media/FFmpegPaths.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/CommonHelper.h"
#include "base/FileUtil.h"
#include "base/RunLeftovers.h"
#include "platform/NoReplaceRename.h"
#include "platform/RandomBytes.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

std::string Narrow(const std::wstring& path) { return platform::WideToUtf8String(path); }

bool IsPlainKey(const std::wstring& key) {
  return !key.empty() && key != L"." && key != L".." && key.find(L'/') == std::wstring::npos;
}

std::wstring ExtensionOf(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return path.substr(dot);
}

// A folder that holds this many numbered names of one output is no place to look further.
constexpr int kNumberedTries = 1000;

// A path's folder (up to its last '/'), and its file name's stem and extension.
struct PathParts {
  std::wstring folder;
  std::wstring stem;
  std::wstring ext;

  explicit PathParts(const std::wstring& path) {
    const std::size_t slash = path.rfind(L'/');
    folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    ext = ExtensionOf(path);
    stem = path.substr(folder.size(), path.size() - folder.size() - ext.size());
  }
};

// An output's name with "(n)" before its extension, as the start numbers a taken name, fitted
// as the start fits it (NumberedFileName), so that the audio's side file still fits beside it:
// a name the start made up loses characters of the source's part, never of its time tag. A
// name numbered so already counts on from its number rather than take a second one.
struct NumberedName {
  PathParts parts;
  int first = 2;

  explicit NumberedName(const std::wstring& path) : parts(path) {
    std::wstring& stem = parts.stem;
    const std::size_t open = stem.rfind(L'(');
    if (open == std::wstring::npos || stem.back() != L')' || open + 2 >= stem.size()) return;
    const std::wstring digits = stem.substr(open + 1, stem.size() - open - 2);
    if (digits.size() > 6 || digits.front() == L'0' ||
        digits.find_first_not_of(L"0123456789") != std::wstring::npos) {
      return;
    }
    const int number = std::stoi(digits);
    if (number < 2) return;
    stem.resize(open);
    first = number + 1;
  }
  // Empty when no name with that number fits.
  std::wstring With(int n) const {
    const std::size_t cut = parts.stem.size() - MadeUpNameTailLength(parts.stem);
    const std::wstring name =
        NumberedFileName(parts.stem.substr(0, cut), parts.stem.substr(cut), parts.ext, n);
    return name.empty() ? name : parts.folder + name;
  }
};

}  // namespace

int64_t NewFreshNumber() {
  int64_t number = 0;
  platform::UniqueBytes(&number, sizeof(number));
  return number;
}

std::wstring NewFreshNumberW() { return std::to_wstring(NewFreshNumber()); }

bool MakeFolderOf(const std::wstring& path) {
  std::wstring folder;
  if (!GetDirOfPath(folder, path)) return false;
  CreateDirectoryRecursive(folder);
  return true;
}

bool MakeTmpFileBeside(const std::wstring& ext, std::wstring& out, const std::wstring& path,
                       const std::wstring& jobKey) {
  std::wstring folder;
  if (!GetDirOfPath(folder, path) || !IsPlainKey(jobKey)) return false;
  folder += L"tmp/" + jobKey + L"/";
  // Made and recorded here, so that no end of the program leaves them behind; FFmpeg writes
  // into the file made for it.
  if (!CreateJobFolder(folder)) return false;
  out = folder + NewFreshNumberW() + ext;
  return CreateRunFile(out);
}

bool DeleteTmpFolderBeside(const std::wstring& path, const std::wstring& jobKey) {
  std::wstring folder;
  if (!GetDirOfPath(folder, path) || !IsPlainKey(jobKey)) return false;
  RemoveJobFolder(folder + L"tmp/" + jobKey + L"/");
  return true;
}

bool MakeTmpFileBeside(const std::wstring& ext, std::wstring& out, const std::wstring& path,
                       FFMpegFuncTask& task) {
  if (task._jobKey.empty()) task._jobKey = NewFreshNumberW();
  return MakeTmpFileBeside(ext, out, path, task._jobKey);
}

bool DeleteTmpFolderBeside(const std::wstring& path, FFMpegFuncTask& task) {
  if (task._jobKey.empty()) return true;
  return DeleteTmpFolderBeside(path, task._jobKey);
}

bool MakeStoreTempFile(const std::wstring& ext, std::wstring& out) {
  // Recorded as it is made: the audio of a long video must not outlive a killed run. Another
  // client that ends may take the folder away the moment it is empty; it is made again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    out = GetStoreTempDir() + NewFreshNumberW() + ext;
    if (CreateRunFile(out)) return true;
  }
  return false;
}

OutputStaging::OutputStaging(std::wstring output) : _output(std::move(output)) {
  std::wstring folder;
  GetDirOfPath(folder, _output);
  _staging = folder + StagingFileName(NewFreshNumberW(), ExtensionOf(_output));
  // Made before FFmpeg writes into it, so that a run killed meanwhile cannot leave it and the
  // next start knows it from a file put under its name later.
  if (!CreateRunFile(_staging)) {
    MEDIA_LOG(2, L"the staging file %ls could not be made; FFmpeg makes it unrecorded",
              _staging.c_str());
  }
}

OutputStaging::~OutputStaging() {
  if (!_committed) RemoveRunFile(_staging);
}

platform::RenameResult OutputStaging::Commit() {
  using platform::RenameResult;
  struct stat info {};
  const std::string staging = Narrow(_staging);
  if (::stat(staging.c_str(), &info) != 0) return RenameResult::Failed(errno);
  if (!S_ISREG(info.st_mode) || info.st_size == 0) return RenameResult::Failed(0);
  if (IsStoreTempFile(_output, StoredStoreTempDir())) {
    const RenameResult renamed = RenameRunFile(_staging, _output);
    if (renamed.NameWasTaken()) {
      // Another file holds the run's name (put there by hand, or by another program): it stays,
      // and the output stays under its staging name, which goes with the run all the same.
      _output = _staging;
    } else if (!renamed) {
      return renamed;
    }
  } else {
    // The name was free when the job began; a file put under it since is not the job's to
    // replace, and the output takes the next free name as the start would have given it.
    RenameResult renamed = platform::RenameWithoutReplacing(staging, Narrow(_output));
    const NumberedName numbered(_output);
    for (int n = numbered.first; renamed.NameWasTaken() && n < numbered.first + kNumberedTries;
         ++n) {
      const std::wstring next = numbered.With(n);
      if (next.empty()) return RenameResult::Failed(ENAMETOOLONG);
      renamed = platform::RenameWithoutReplacing(staging, Narrow(next));
      if (renamed) _output = next;
    }
    if (!renamed) return renamed;
    // The output is the user's, and the staging name is free: a file put under it later is
    // nobody's leftover.
    ForgetRunFile(_staging);
  }
  _committed = true;
  return RenameResult::Renamed();
}

std::wstring SideFileName(const std::wstring& path, const std::wstring& end) {
  const PathParts parts(path);
  return parts.folder + NumberedFileName(parts.stem, {}, parts.ext + end, 1, kMaxFileNameBytes);
}

void TellOutput(Json::Value& result, const OutputStaging& staging) {
  result["output"] = Narrow(staging.Output());
}
