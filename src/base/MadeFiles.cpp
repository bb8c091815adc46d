#include "base/MadeFiles.h"

#include "base/Encoding.h"
#include "base/Logger.h"
#include "platform/Dir.h"
#include "platform/LinkFreeFiles.h"
#include "platform/RandomBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

std::wstring Wide(const std::string& path) { return Utf8ToWide(path); }

// A number, or "-" for one the file system did not give.
void AppendOptional(std::string& text, bool has, const std::string& value) {
  text += ' ';
  text += has ? value : "-";
}

template <typename T>
bool ParseNumber(const char*& at, const char* end, T& value) {
  const auto parsed = std::from_chars(at, end, value);
  if (parsed.ec != std::errc()) return false;
  at = parsed.ptr;
  return true;
}

bool Expect(const char*& at, const char* end, char c) {
  if (at == end || *at != c) return false;
  ++at;
  return true;
}

// "-" or a number, then a space.
template <typename T>
bool ParseOptional(const char*& at, const char* end, bool& has, T& value) {
  has = !(at != end && *at == '-');
  if (!has) ++at;
  return (!has || ParseNumber(at, end, value)) && Expect(at, end, ' ');
}

}  // namespace

bool IdentityOf(int fd, MadeIdentity& id) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0 ||
      !(info.stx_mask & STATX_INO)) {
    return false;
  }
  id = MadeIdentity{};
  id.dev = makedev(info.stx_dev_major, info.stx_dev_minor);
  id.ino = static_cast<ino_t>(info.stx_ino);
  id.hasBirth = (info.stx_mask & STATX_BTIME) != 0;
  if (id.hasBirth) {
    id.birthSeconds = info.stx_btime.tv_sec;
    id.birthNanoseconds = info.stx_btime.tv_nsec;
  }
  // The kernel writes an int whatever the request's declared size.
  int generation = 0;
  id.hasGeneration = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
  if (id.hasGeneration) id.generation = static_cast<uint32_t>(generation);
  return true;
}

bool KindOfLetter(char letter, MadeKind& kind) {
  for (const MadeKind known : {MadeKind::kFile, MadeKind::kJobFolder, MadeKind::kHoldingFolder}) {
    if (letter == static_cast<char>(known)) {
      kind = known;
      return true;
    }
  }
  return false;
}

bool IsWhatWasMade(const MadeIdentity& now, const MadeIdentity& made) {
  if (now.dev != made.dev || now.ino != made.ino) return false;
  bool proven = false;
  if (made.hasBirth) {
    if (!now.hasBirth || now.birthSeconds != made.birthSeconds ||
        now.birthNanoseconds != made.birthNanoseconds) {
      return false;
    }
    proven = true;
  }
  if (made.hasGeneration) {
    if (!now.hasGeneration || now.generation != made.generation) return false;
    proven = true;
  }
  return proven;
}

std::string EntryText(const Made& made) {
  std::string text(1, static_cast<char>(made.kind));
  text += ' ' + std::to_string(made.id.dev) + ' ' + std::to_string(made.id.ino);
  AppendOptional(
      text, made.id.hasBirth,
      std::to_string(made.id.birthSeconds) + '.' + std::to_string(made.id.birthNanoseconds));
  AppendOptional(text, made.id.hasGeneration, std::to_string(made.id.generation));
  text += ' ';
  text += made.path;
  text += '\0';
  return text;
}

bool ParseEntry(std::string_view entry, bool withBirth, Made& made) {
  made = Made{};
  if (entry.size() < 2 || !KindOfLetter(entry[0], made.kind) || entry[1] != ' ') return false;
  const char* at = entry.data() + 2;
  const char* end = entry.data() + entry.size();
  unsigned long long dev = 0;
  unsigned long long ino = 0;
  if (!ParseNumber(at, end, dev) || !Expect(at, end, ' ') || !ParseNumber(at, end, ino) ||
      !Expect(at, end, ' ')) {
    return false;
  }
  made.id.dev = static_cast<dev_t>(dev);
  made.id.ino = static_cast<ino_t>(ino);
  if (withBirth) {
    bool hasBirth = false;
    if (at != end && *at == '-') {
      ++at;
      if (!Expect(at, end, ' ')) return false;
    } else {
      hasBirth = ParseNumber(at, end, made.id.birthSeconds) && Expect(at, end, '.') &&
                 ParseNumber(at, end, made.id.birthNanoseconds) && Expect(at, end, ' ');
      if (!hasBirth) return false;
    }
    made.id.hasBirth = hasBirth;
    if (!ParseOptional(at, end, made.id.hasGeneration, made.id.generation)) return false;
  }
  made.path.assign(at, end);
  std::vector<std::string> parts;
  return platform::SplitPlainPath(made.path, parts) &&
         WideToUtf8(Utf8ToWide(made.path)) == made.path;
}

namespace {

enum class Found { kMade, kNothing, kOther, kUnreadable };

// What is under the name: the very file or folder made, nothing, something else, or what
// cannot be looked at now (errno tells).
Found Look(int folder, const char* name, const Made& made, platform::Fd* opened = nullptr) {
  const bool file = made.kind == MadeKind::kFile;
  const int kind = file ? O_NONBLOCK | O_NOCTTY : O_DIRECTORY;
  platform::Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | kind));
  if (!fd.Valid()) {
    if (errno == ENOENT) return Found::kNothing;
    return errno == ELOOP || errno == ENOTDIR || errno == ENXIO ? Found::kOther
                                                                : Found::kUnreadable;
  }
  struct stat info {};
  MadeIdentity now;
  if (::fstat(fd.Get(), &info) != 0 || !IdentityOf(fd.Get(), now)) return Found::kUnreadable;
  if ((file ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) || !IsWhatWasMade(now, made.id)) {
    return Found::kOther;
  }
  if (opened != nullptr) *opened = std::move(fd);
  return Found::kMade;
}

bool IsEmptyFolder(int folder) {
  platform::Fd copy(::dup(folder));
  const platform::Dir dir(copy.Valid() ? ::fdopendir(copy.Get()) : nullptr);
  if (!dir) return false;
  copy.Release();
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return false;
  }
  return true;
}

const wchar_t* What(const Made& made) { return made.kind == MadeKind::kFile ? L"file" : L"folder"; }

Removal Kept(const Made& made, const wchar_t* why) {
  LOG_INFO(L"kept %ls: %ls", Wide(made.path).c_str(), why);
  return Removal::kKept;
}

Removal Later(const Made& made, int error) {
  LOG_INFO(L"kept %ls for a later try: %hs", Wide(made.path).c_str(), std::strerror(error));
  return Removal::kLater;
}

Removal NotMade(const Made& made) {
  LOG_INFO(L"kept %ls: not the %ls this program made there", Wide(made.path).c_str(), What(made));
  return Removal::kKept;
}

// A job folder holding what its job did not make stays for good; a holding folder with other
// jobs' folders or the user's files in it simply stays in use.
Removal NotEmpty(const Made& made) {
  return made.kind == MadeKind::kJobFolder ? Kept(made, L"it holds files its job did not make")
                                           : Removal::kKept;
}

// The moved one back under its name, unless another has been put there meanwhile.
void PutBack(int folder, const std::string& aside, const std::string& name, const Made& made) {
  if (::renameat2(folder, aside.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0) {
    LOG_WARN(L"%ls is now beside it as %ls: another was put under its name meanwhile",
             Wide(made.path).c_str(), Wide(aside).c_str());
  }
}

int RemoveEntry(int folder, const std::string& name, const Made& made) {
  return ::unlinkat(folder, name.c_str(), made.kind == MadeKind::kFile ? 0 : AT_REMOVEDIR);
}

}  // namespace

platform::Fd OpenMadeFolder(int parent, const std::string& name, const Made& made,
                            Removal* otherwise) {
  platform::Fd folder;
  Removal why = Removal::kGone;
  switch (Look(parent, name.c_str(), made, &folder)) {
    case Found::kMade:
      return folder;
    case Found::kNothing:
      break;
    case Found::kOther:
      why = NotMade(made);
      break;
    case Found::kUnreadable:
      why = Later(made, errno);
      break;
  }
  if (otherwise != nullptr) *otherwise = why;
  return platform::Fd();
}

Removal DeleteMade(int folder, const std::string& name, const Made& made) {
  // Checked where it is first: what is plainly someone else's is never moved at all, nor is a
  // folder with something in it, which may be in use.
  platform::Fd opened;
  switch (Look(folder, name.c_str(), made, &opened)) {
    case Found::kMade:
      break;
    case Found::kNothing:
      return Removal::kGone;
    case Found::kOther:
      return NotMade(made);
    case Found::kUnreadable:
      return Later(made, errno);
  }
  if (made.kind != MadeKind::kFile && !IsEmptyFolder(opened.Get())) return NotEmpty(made);
  opened.Reset();
  // Then again under a name in the folder that nobody but this process knows, for the moment
  // between the check and the delete.
  const std::string random = platform::RandomHexName();
  if (random.empty()) return Later(made, EAGAIN);
  const std::string aside = ".qvgone-" + random;
  if (::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error == ENOENT) return Removal::kGone;
    if (error != EINVAL) return Later(made, error);
    // A file system without the no-replace rename: the check above stands, and what is put
    // under the name since is not noticed.
    if (RemoveEntry(folder, name, made) == 0 || errno == ENOENT) return Removal::kGone;
    if (errno == ENOTEMPTY || errno == EEXIST) return NotEmpty(made);
    return Later(made, errno);
  }
  const Found there = Look(folder, aside.c_str(), made);
  // Taken away from under a name only this process knew: nothing to put back.
  if (there == Found::kNothing) return Removal::kGone;
  if (there == Found::kMade && RemoveEntry(folder, aside, made) == 0) return Removal::kGone;
  const int error = errno;
  PutBack(folder, aside, name, made);
  if (there == Found::kOther) return NotMade(made);
  if (there == Found::kMade && (error == ENOTEMPTY || error == EEXIST)) return NotEmpty(made);
  return Later(made, error);
}
