/*
 * Reads, writes, lists, probes and deletes files and folders, and builds file names that fit a
 * byte limit. Wide paths are turned into UTF-8 for the system calls. Whole-file reads share one
 * block-wise loop, after which text is decoded by its byte-order mark or by detection. Making and
 * checking folders share one walk from the top, which reports the errno and the part of the path
 * that stopped it. For names, the visible stem is shortened first, so that the kept tail, number
 * and extension stay whole.
 */
#include "base/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "base/Encoding.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage936.h"
#include "platform/DriveTable.h"
#include "platform/LinkFreeFiles.h"
#include "platform/Unicode.h"

#include <QChar>

namespace {

// unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

FilePtr OpenForReading(const std::wstring& path) {
  return FilePtr(std::fopen(WideToUtf8(path).c_str(), "rb"));
}

// Reads until a block comes back short.
void AppendAll(std::FILE* file, std::string& out, std::size_t block) {
  for (;;) {
    const std::size_t start = out.size();
    // The string grows by a full block so that fread can write straight into it, and is then cut
    // back to what arrived. With a block of 1024, a file of 2500 bytes comes in as 1024, 1024 and
    // 452, and the short one ends the loop.
    out.resize(start + block);
    const std::size_t n = std::fread(out.data() + start, 1, block, file);
    out.resize(start + n);
    if (n < block) break;
  }
}

// `folder` must end in '/', because entry names are appended straight to it. A folder that cannot
// be opened adds nothing.
void ListInto(const std::wstring& folder, std::vector<std::wstring>& out, bool listFolders,
              bool recurse) {
  const std::string utf8 = WideToUtf8(folder);
  DirPtr dir(::opendir(utf8.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // lstat does not follow links, so the recursion enters real folders only and a link back to a
    // parent cannot make it run in circles.
    if (::lstat((utf8 + name).c_str(), &st) != 0) continue;
    const std::wstring wideName = Utf8ToWide(name);
    if (S_ISDIR(st.st_mode)) {
      const std::wstring sub = folder + wideName + L"/";
      if (listFolders) out.push_back(sub);
      if (recurse) ListInto(sub, out, listFolders, recurse);
      continue;
    }
    // A link to a folder is neither listed nor entered. A link to a file, or one whose target is
    // gone, is listed like a file.
    if (S_ISLNK(st.st_mode)) {
      struct stat target {};
      if (::stat((utf8 + name).c_str(), &target) == 0 && S_ISDIR(target.st_mode)) continue;
    }
    out.push_back(folder + wideName);
  }
}

std::wstring ToLower(std::wstring text) {
  for (auto& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

}  // namespace

bool ReadFileToString(std::string& out, const std::wstring& path) {
  FilePtr file = OpenForReading(path);
  if (!file) return false;
  // The text is appended to whatever `out` already holds; a caller that wants the file alone
  // passes an empty string.
  AppendAll(file.get(), out, 102400);
  return true;
}

bool ReadFileToSharedString(std::shared_ptr<std::string>& out, const std::wstring& path) {
  FilePtr file = OpenForReading(path);
  if (!file) return false;
  auto text = std::make_shared<std::string>();
  AppendAll(file.get(), *text, 1048576);
  // The pointer is replaced only after the read, so a failed open leaves the caller's old text in
  // place, and other holders of that text keep it.
  out = std::move(text);
  return true;
}

bool WriteStringToFile(const std::wstring& path, const std::string& bytes) {
  const std::string target = WideToUtf8(path);
  return !target.empty() && platform::WriteFileAtomically(target, bytes);
}

bool GetFileSizeByPath(const std::wstring& path, uint64_t& size) {
  struct stat st {};
  if (::stat(WideToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// Returns 1 for code page 936, 2 for UTF-8 and 3 for UTF-16 little-endian. The order settles ties:
// plain ASCII fits the first two tests and must come out as 2. The bytes C4 E3 are not UTF-8 but
// are valid in code page 936, so they give 1. Bytes that fit nothing fall back to 2.
int DetectTextEncoding(const std::string& bytes) {
  if (bytes.empty()) return 2;
  if (platform::IsValidUtf8(bytes)) return 2;
  if (platform::IsValidCp936(bytes)) return 1;
  if (bytes.size() >= 2 && platform::IsValidUtf16LeBytes(bytes)) return 3;
  return 2;
}

bool ReadTextFileAsUtf8(int& encoding, std::string& out, const std::string& path) {
  out.clear();
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::string bytes;
  AppendAll(file.get(), bytes, 1024);
  file.reset();

  auto startsWith = [&](std::string_view mark) { return bytes.starts_with(mark); };
  if (startsWith("\xEF\xBB\xBF")) {
    encoding = 1;
    bytes.erase(0, 3);
  } else if (startsWith("\xFF\xFE")) {
    encoding = 2;
    bytes.erase(0, 2);
  } else if (startsWith("\xFE\xFF")) {
    encoding = 2;
    bytes.erase(0, 2);
    // Swapping each pair turns big-endian into little-endian, so one decoder serves both: 4E 2D
    // becomes 2D 4E. An odd last byte stays as it is.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  } else {
    const int detected = DetectTextEncoding(bytes);
    // `encoding` has its own numbering, unlike DetectTextEncoding: 0 is GBK, 1 UTF-8 and 2 UTF-16.
    // So a detected 1 becomes 0, 3 becomes 2 and 2 becomes 1.
    encoding = detected == 1 ? 0 : detected == 3 ? 2 : 1;
  }

  if (encoding == 0) {
    out = GbkToUtf8(bytes);
  } else if (encoding == 2) {
    out = WideToUtf8(platform::Utf16LeBytesToWide(bytes));
  } else {
    out = std::move(bytes);
  }
  return true;
}

bool FolderExists(const std::wstring& folder) {
  struct stat st {};
  return !folder.empty() && ::stat(WideToUtf8(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RegularFileExists(const std::wstring& path) {
  struct stat st {};
  return !path.empty() && ::stat(WideToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Device and inode together identify a file, so different spellings, symbolic links and hard links
// of one file compare equal. A path that cannot be looked up equals nothing, not even itself.
bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(WideToUtf8(a).c_str(), &first) != 0 || ::stat(WideToUtf8(b).c_str(), &second) != 0) {
    return false;
  }
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Creates a real file instead of reading permission bits, so a read-only mount shows up as well.
// Returns 0 or the errno that stopped the creation.
int FileCreationErrorIn(const std::wstring& folder) {
  if (folder.empty()) return ENOENT;
  std::string base = WideToUtf8(folder);
  if (base.back() != '/') base += '/';
  // Only a file this call made is removed: a name taken (a file of the user's, a link, another
  // probe at the same moment) is passed by for a name of this process's own, never opened.
  static std::atomic<unsigned> probes{0};
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string probe = base + "QvAudioTestRight";
    // The first try uses the plain name. Later ones add the process id and a counter shared by all
    // threads, as in "QvAudioTestRight-4242-0.txt".
    if (attempt > 0) {
      // Appended piece by piece: GCC's optimiser takes "-" + to_string(...) for an overlapping
      // copy.
      probe += '-';
      probe += std::to_string(::getpid());
      probe += '-';
      probe += std::to_string(probes++);
    }
    probe += ".txt";
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return 0;
    }
    // Only a taken name is worth another try; any other errno is the answer about the folder.
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

bool CanCreateFileIn(const std::wstring& folder) { return FileCreationErrorIn(folder) == 0; }

namespace {

FolderResult Blocked(int error, const std::string& part) { return {error, Utf8ToWide(part)}; }

// The folder above a part of a path.
std::string Above(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  // "/a/b" gives "/a", "/a" gives "/", and "a" gives ".", the working directory.
  return slash == std::string::npos ? "." : slash == 0 ? "/" : part.substr(0, slash);
}

// Walks the folder's parts from the top; a missing one is made, or with `make` false is the
// answer unless the folder above it refuses new folders.
FolderResult WalkFolder(const std::string& folder, bool make) {
  if (folder.empty()) return Blocked(ENOENT, folder);
  std::size_t end = 0;
  do {
    // Searching from one past the last slash skips a leading '/': "/a/b" is visited as "/a" and
    // then as "/a/b". At the last part `end` is npos, which makes substr take the whole path and
    // ends the loop.
    end = folder.find('/', end + 1);
    const std::string part = folder.substr(0, end);
    // The root and doubled or trailing slashes give a part ending in '/', which needs no step of
    // its own. `continue` still evaluates the loop's condition.
    if (part.back() == '/') continue;
    struct stat info {};
    if (::stat(part.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      return Blocked(EEXIST, part);
    }
    int error = errno;
    if (error == ENOENT) {
      // stat found nothing but lstat does: a link with a missing target holds the name, so no
      // folder can be made there.
      if (::lstat(part.c_str(), &info) == 0) return Blocked(EEXIST, part);
      if (!make) {
        // ENOENT here means the part is merely missing and the folder above would take it;
        // otherwise access has left the reason in errno.
        return Blocked(::access(Above(part).c_str(), W_OK | X_OK) == 0 ? ENOENT : errno, part);
      }
      if (::mkdir(part.c_str(), 0777) == 0) continue;
      error = errno;
      // Made at the same moment by another job.
      if (error == EEXIST && ::stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    }
    return Blocked(error, part);
  } while (end != std::string::npos);
  return {};
}

FolderResult WalkOutputFolder(const std::wstring& file, bool make) {
  const std::string path = WideToUtf8(file);
  const std::size_t slash = path.rfind('/');
  // A bare file name has no folder part to make or check, so it counts as success.
  if (slash == std::string::npos) return {};
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  if (FolderResult walked = WalkFolder(folder, make); !walked) return walked;
  // An existing folder may still refuse files: adding an entry needs both write and search
  // permission on it.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return Blocked(errno, folder);
  return {};
}

}  // namespace

FolderResult MakeFolder(const std::wstring& folder) { return WalkFolder(WideToUtf8(folder), true); }

bool CreateDirectoryRecursive(const std::wstring& path) {
  return static_cast<bool>(MakeFolder(path));
}

FolderResult MakeOutputFolder(const std::wstring& file) { return WalkOutputFolder(file, true); }

FolderResult CheckOutputFolder(const std::wstring& file) { return WalkOutputFolder(file, false); }

bool DeleteFolderTree(const std::wstring& folder) {
  // A path without any separator is refused, so an empty string or a bare word never deletes
  // something in the working directory.
  if (folder.find_first_of(L"/\\") == std::wstring::npos) return false;
  // Trailing slashes must go before the open: "link/" would be resolved to the link's target in
  // spite of O_NOFOLLOW.
  std::string utf8 = WideToUtf8(folder);
  while (utf8.size() > 1 && utf8.back() == '/') utf8.pop_back();
  // A link named as the folder is refused rather than followed into its target.
  const platform::Fd dir(::open(utf8.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.Valid()) return false;
  platform::DeleteFolderContents(dir.Get());
  // rmdir fails on a folder that still holds something, so its result also tells whether the
  // contents are gone.
  return ::rmdir(utf8.c_str()) == 0;
}

bool ListFilesInFolder(std::wstring& folder, std::vector<std::wstring>& out, bool listFolders,
                       bool recurse) {
  // The slash is added to the caller's own string, and the paths found start with it. `out` is
  // appended to, not cleared.
  if (folder.empty() || folder.back() != L'/') folder += L'/';
  ListInto(folder, out, listFolders, recurse);
  return true;
}

void FilterFilesByExtension(std::vector<std::wstring>& paths,
                            const std::vector<std::wstring>& extensions) {
  // No extensions means no filter: every path stays.
  if (extensions.empty()) return;
  std::vector<std::wstring> wanted;
  for (const auto& ext : extensions) {
    std::wstring e = ext;
    // "*avi" and "*.avi" are the same wish as ".avi".
    while (!e.empty() && e.front() == L'*') e.erase(0, 1);
    if (e.empty()) continue;
    if (e.front() != L'.') e.insert(0, 1, L'.');
    wanted.push_back(ToLower(e));
  }
  std::erase_if(paths, [&](const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder name, so "/a.b/c" has no extension and
    // is dropped.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return true;
    // The extension starts at the last dot, so "x.tar.gz" is matched as ".gz".
    const std::wstring ext = ToLower(path.substr(dot));
    for (const auto& w : wanted) {
      if (w == ext) return false;
    }
    return true;
  });
}

namespace {

std::size_t Utf8Bytes(wchar_t c) {
  const auto code = static_cast<uint32_t>(c);
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The format characters that draw a sign of their own over what follows them (the Arabic
// number signs and end of ayah, the Syriac abbreviation mark, the Kaithi number signs).
bool DrawsASign(char32_t c) {
  return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 || c == 0x0891 ||
         c == 0x08E2 || c == 0x110BD || c == 0x110CD;
}

// Judges by Unicode category, so a tab or the ideographic space U+3000 is as blank as a plain
// space.
bool IsBlankCharacter(wchar_t c) {
  const auto code = static_cast<char32_t>(c);
  switch (QChar::category(code)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
      return true;
    case QChar::Other_Format:
      // Zero-width spaces and joiners, direction marks, embeddings and isolates, the soft
      // hyphen, the byte-order mark, tags.
      return !DrawsASign(code);
    default:
      // Letters to Unicode that draw nothing.
      return code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0;
  }
}

std::wstring WithoutBlanksAtTheEnd(std::wstring name) {
  while (!name.empty() && IsBlankCharacter(name.back())) name.pop_back();
  return name;
}

}  // namespace

// Leading dots go together with the blanks, since a leading dot hides a file; dots elsewhere stay.
// " .my.song " becomes "my.song", and a name with nothing left becomes kUnnamedStem.
std::wstring VisibleNameStem(const std::wstring& name) {
  std::size_t start = 0;
  while (start < name.size() && (name[start] == L'.' || IsBlankCharacter(name[start]))) ++start;
  std::wstring stem = WithoutBlanksAtTheEnd(name.substr(start));
  return stem.empty() ? std::wstring(kUnnamedStem) : stem;
}

// Trims each part between slashes and drops the parts that were only blanks. "/a /  /b" becomes
// "/a/b": the middle part is empty, so the slash before it is removed and the one after it added.
// A leading '/' survives because `out` is still empty there.
std::wstring WithoutBlanksAroundNames(const std::wstring& path) {
  std::wstring out;
  out.reserve(path.size());
  std::size_t start = 0;
  // With `<=` the empty part after a final '/' is visited too; the loop ends once `start` is past
  // the size.
  while (start <= path.size()) {
    std::size_t end = path.find(L'/', start);
    if (end == std::wstring::npos) end = path.size();
    std::size_t first = start;
    while (first < end && IsBlankCharacter(path[first])) ++first;
    std::size_t last = end;
    while (last > first && IsBlankCharacter(path[last - 1])) --last;
    if (last > first) {
      out.append(path, first, last - first);
    } else if (!out.empty() && out.back() == L'/' && end < path.size()) {
      // An empty name between two separators: the next one stands for both.
      out.pop_back();
    }
    if (end < path.size()) out += L'/';
    start = end + 1;
  }
  return out;
}

std::wstring FitNameInBytes(const std::wstring& name, const std::wstring& kept, std::size_t limit) {
  // Number 1 adds no "(n)", so the result is the shortened stem plus `kept`, which is then taken
  // off again. Empty means that `kept` alone exceeds the limit.
  const std::wstring fitted = NumberedFileName(VisibleNameStem(name), kept, {}, 1, limit);
  return fitted.empty() ? fitted : fitted.substr(0, fitted.size() - kept.size());
}

// `rest` is never shortened; `cut` gets the bytes it leaves. With `kept` empty, number 2, ".mp3"
// and a limit of 14, "(2).mp3" takes 7 bytes. Of "中文字", at 3 bytes a character, two fit (13) and
// the third would make 16, giving "中文(2).mp3".
std::wstring NumberedFileName(const std::wstring& cut, const std::wstring& kept,
                              const std::wstring& ext, int number, std::size_t limit) {
  const std::wstring rest =
      kept + (number > 1 ? L"(" + std::to_wstring(number) + L")" : std::wstring()) + ext;
  std::size_t used = 0;
  for (const wchar_t c : rest) used += Utf8Bytes(c);
  if (used > limit) return {};
  std::size_t length = 0;
  for (; length < cut.size(); ++length) {
    const std::size_t bytes = Utf8Bytes(cut[length]);
    // Whole characters are counted, so a cut never falls inside a UTF-8 sequence.
    if (used + bytes > limit) break;
    used += bytes;
  }
  // An uncut name is returned untouched. Only a cut can bring a blank from the middle to the end,
  // and that is trimmed.
  if (length == cut.size()) return cut + rest;
  return WithoutBlanksAtTheEnd(cut.substr(0, length)) + rest;
}

// Counts the characters of a tail such as "(voice)_03月05日14时07分09秒", or of its time tag alone. For
// "song" followed by that tail, `tag` is 11 and `open` is 4, so the result is 27 - 4 = 23. Without
// a time tag it is 0. Only the shape is checked, not whether the digits make a real date.
std::size_t MadeUpNameTailLength(const std::wstring& stem) {
  const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  static constexpr std::wstring_view kUnits = L"月日时分秒";
  // "_" and five times two digits and a unit.
  constexpr std::size_t kTimeTag = 1 + 3 * kUnits.size();
  if (stem.size() < kTimeTag) return 0;
  const std::size_t tag = stem.size() - kTimeTag;
  if (stem[tag] != L'_') return 0;
  for (std::size_t i = 0; i < kUnits.size(); ++i) {
    const std::size_t at = tag + 1 + 3 * i;
    if (!digit(stem[at]) || !digit(stem[at + 1]) || stem[at + 2] != kUnits[i]) {
      return 0;
    }
  }
  if (tag < 3 || stem[tag - 1] != L')') return kTimeTag;
  const std::size_t open = stem.rfind(L'(', tag - 1);
  // The parentheses count only when they hold something and no other ')' lies between them. After
  // "()" or "(a)b)" the time tag alone is the tail.
  if (open == std::wstring::npos || open + 2 >= tag || stem.find(L')', open) != tag - 1) {
    return kTimeTag;
  }
  return stem.size() - open;
}

std::wstring GetParentFolder(const std::wstring& path) {
  std::wstring normal = path;
  for (auto& c : normal) {
    if (c == L'\\') c = L'/';
  }
  const std::size_t slash = normal.rfind(L'/');
  // Without a separator the path itself comes back, not an empty string. Otherwise the result
  // keeps its last slash and has '/' throughout: "a\b\c.mp3" gives "a/b/".
  if (slash == std::wstring::npos) return path;
  return normal.substr(0, slash + 1);
}

bool DriveOfPathExists(const std::wstring& path) {
  return DriveOfPathExists(path, platform::CDriveTable::Live());
}

// Takes the table as an argument, so the answer depends on the given mounts and not on the live
// ones.
bool DriveOfPathExists(const std::wstring& path, const platform::CDriveTable& drives) {
  return drives.FileSystemIsMounted(path);
}
