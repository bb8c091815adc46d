#include "media/FFmpegPaths.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/JobFolders.h"
#include "platform/Unicode.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

std::string Narrow(const std::wstring& path) { return platform::WideToUtf8String(path); }

void RemoveFile(const std::wstring& path) { ::unlink(Narrow(path).c_str()); }

bool IsPlainKey(const std::wstring& key) {
  return !key.empty() && key != L"." && key != L".." && key.find(L'/') == std::wstring::npos;
}

std::wstring ExtensionOf(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  const std::size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

int64_t NewFreshNumber() {
  unsigned char bytes[8] = {};
  std::size_t got = 0;
  while (got < sizeof(bytes)) {
    const ssize_t n = ::getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  int64_t number = 0;
  std::memcpy(&number, &value, sizeof(number));
  return number;
}

std::wstring NewFreshNumberW() { return std::to_wstring(NewFreshNumber()); }

bool PrepareOutputFile(const std::wstring& path) {
  RemoveFile(path);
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
  // Noted before it exists, so that no end of the program leaves it behind.
  NoteJobFolder(folder);
  CreateDirectoryRecursive(folder);
  out = folder + NewFreshNumberW() + ext;
  RemoveFile(out);
  return true;
}

bool DeleteTmpFolderBeside(const std::wstring& path, const std::wstring& jobKey) {
  std::wstring folder;
  if (!GetDirOfPath(folder, path) || !IsPlainKey(jobKey)) return false;
  DeleteFolderTree(folder + L"tmp/" + jobKey);
  ForgetJobFolder(folder + L"tmp/" + jobKey + L"/");
  // Fails while another job still has its folder there, which is the point.
  ::rmdir(Narrow(folder + L"tmp").c_str());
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
  out = GetStoreTempDir() + NewFreshNumberW() + ext;
  RemoveFile(out);
  // Noted before it exists: the audio of a long video must not outlive a killed run.
  NoteJobFile(out);
  return true;
}

bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(Narrow(a).c_str(), &first) != 0 || ::stat(Narrow(b).c_str(), &second) != 0) {
    return false;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

OutputStaging::OutputStaging(std::wstring output) : _output(std::move(output)) {
  std::wstring folder;
  GetDirOfPath(folder, _output);
  _staging = folder + kStagingNameStart + NewFreshNumberW() + ExtensionOf(_output);
  // Noted before FFmpeg makes it, so that a run that is killed meanwhile cannot leave it.
  NoteJobFile(_staging);
}

OutputStaging::~OutputStaging() {
  if (!_committed) RemoveFile(_staging);
  ForgetJobFile(_staging);
}

bool OutputStaging::Commit() {
  struct stat info {};
  const std::string staging = Narrow(_staging);
  if (::stat(staging.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return false;
  }
  if (std::rename(staging.c_str(), Narrow(_output).c_str()) != 0) return false;
  _committed = true;
  return true;
}
