#include "base/MadeFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/Encoding.h"
#include "base/Logger.h"
#include "platform/LinkFreeFiles.h"
#include "platform/RandomBytes.h"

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

bool IsMadeFile(int folder, const char* name, const Made& made) {
  const platform::Fd file(
      ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  MadeIdentity now;
  return file.Valid() && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
         IdentityOf(file.Get(), now) && IsWhatWasMade(now, made.id);
}

}  // namespace

std::string RandomHexName() {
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
  std::string text(1, made.kind);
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
  if (entry.size() < 2 || (entry[0] != 'f' && entry[0] != 'd' && entry[0] != 't') ||
      entry[1] != ' ') {
    return false;
  }
  made = Made{};
  made.kind = entry[0];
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

platform::Fd OpenMadeFolder(int parent, const std::string& name, const Made& made) {
  platform::Fd folder(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.Valid()) {
    if (errno != ENOENT) LOG_INFO(L"kept %ls: not a folder", Wide(made.path).c_str());
    return folder;
  }
  MadeIdentity now;
  if (!IdentityOf(folder.Get(), now) || !IsWhatWasMade(now, made.id)) {
    LOG_INFO(L"kept %ls: not the folder this program made there", Wide(made.path).c_str());
    return platform::Fd();
  }
  return folder;
}

bool DeleteMadeFile(int folder, const std::string& name, const Made& made) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  // Checked where it is first: a file that is plainly someone else's is never moved at all.
  if (!S_ISREG(info.st_mode) || !IsMadeFile(folder, name.c_str(), made)) {
    LOG_INFO(L"kept %ls: not the file this program made there", Wide(made.path).c_str());
    return false;
  }
  // Then again under a name in the folder that nobody but this process knows, for the moment
  // between the check and the delete.
  const std::string random = RandomHexName();
  const std::string aside = random.empty() ? std::string() : ".qvgone-" + random;
  if (aside.empty() ||
      ::renameat2(folder, name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == ENOENT) return false;
    // A file system without the no-replace rename: the check above stands, and a file put
    // under the name since is not noticed.
    if (aside.empty() || errno != EINVAL) {
      LOG_INFO(L"kept %ls: not the file this program made there", Wide(made.path).c_str());
      return false;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0;
  }
  if (IsMadeFile(folder, aside.c_str(), made)) return ::unlinkat(folder, aside.c_str(), 0) == 0;
  // Someone's file: back under its name, unless another has been put there meanwhile.
  if (::renameat2(folder, aside.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
    LOG_INFO(L"kept %ls: not the file this program made there", Wide(made.path).c_str());
  } else {
    LOG_WARN(L"kept %ls: not the file this program made there; it is now beside it as %ls",
             Wide(made.path).c_str(), Wide(aside).c_str());
  }
  return false;
}
