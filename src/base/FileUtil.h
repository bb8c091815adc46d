#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FailureReason.h"

namespace platform {
class CDriveTable;
}

// Whole-file reads and writes and folder operations. Wide paths are converted to UTF-8 for the
// file system; '/' is the separator. Failures are reported by the result, never thrown.

// Appends the file's bytes to out; false only when the file cannot be opened.
bool ReadFileToString(std::string& out, const std::wstring& path);
// Reads the whole file into a new text that out then shares.
bool ReadFileToSharedString(std::shared_ptr<std::string>& out, const std::wstring& path);
// Replaces the file's content through a temporary file in the same folder and a rename, so a
// failed or short write leaves the old content and reports false.
bool WriteStringToFile(const std::wstring& path, const std::string& bytes);
// The size of an existing regular file.
bool GetFileSizeByPath(const std::wstring& path, uint64_t& size);

// The file's text as UTF-8; encoding becomes 0 (code page 936), 1 (UTF-8) or 2 (UTF-16LE).
// The narrow path is UTF-8.
bool ReadTextFileAsUtf8(int& encoding, std::string& out, const std::string& path);
// 2 for valid UTF-8, else 1 for valid code page 936, else 3 for valid UTF-16LE, else 2.
int DetectTextEncoding(const std::string& bytes);

bool FolderExists(const std::wstring& folder);
// True when both paths name one existing file (same device and inode), links included.
bool IsSameFile(const std::wstring& a, const std::wstring& b);
// Whether a regular file (or a link to one) is at the path; a folder of that name is none.
bool RegularFileExists(const std::wstring& path);
// Why no new file can be made in the folder now (an errno value), 0 when one can: a probe file
// of a name nothing holds is created exclusively and removed, which also answers for read-only
// mounts and for the super-user, where permission bits say nothing. Whatever already stands in
// the folder, of any name, is left as it was.
int FileCreationErrorIn(const std::wstring& folder);
bool CanCreateFileIn(const std::wstring& folder);
// The one folder maker: creates every missing folder along the path, part by part from the
// top, so that what stops it is named as the user sees it (which folder could not be made, or
// which name a file, or a link to nowhere, takes).
FolderResult MakeFolder(const std::wstring& folder);
// The same, for callers that need no reason.
bool CreateDirectoryRecursive(const std::wstring& path);
// Makes the folder of an output file and asks whether a file may be written in it.
FolderResult MakeOutputFolder(const std::wstring& file);
// What would stop an output file's folder now, making nothing: a file in its place, a missing
// folder where none can be made, a folder that cannot be written. A missing folder that could
// be made again is ENOENT.
FolderResult CheckOutputFolder(const std::wstring& file);
// Deletes the folder and everything in it; symbolic links are removed, never followed. False,
// and nothing deleted, for a path without a separator. The result says whether the folder
// itself is gone.
bool DeleteFolderTree(const std::wstring& folder);
// Appends the folder's files (and with listFolders its sub-folders, ending with '/') to out;
// recurse descends into sub-folders. Symbolic links to folders are neither listed nor
// followed. A missing trailing '/' is added to folder.
bool ListFilesInFolder(std::wstring& folder, std::vector<std::wstring>& out, bool listFolders,
                       bool recurse);
// Keeps the paths whose file-name extension equals one of the wanted extensions (".mp3"),
// without regard to case; an empty list keeps everything.
void FilterFilesByExtension(std::vector<std::wstring>& paths,
                            const std::vector<std::wstring>& extensions);
// The longest file name, in UTF-8 bytes, that the program makes up for an output (from an
// input's name, a tag and the time): the file system takes 255, and a later write adds the
// speech's ".sentence" file to such a name.
inline constexpr std::size_t kMaxFileNameBytes = 255;
inline constexpr std::size_t kMaxMadeUpNameBytes = kMaxFileNameBytes - 9;
// The stem of a made-up name when nothing of its source is left: a name must never be empty.
inline constexpr wchar_t kUnnamedStem[] = L"未命名";
// The name without the dots and blanks it begins with and the blanks it ends with: a name that
// begins with a dot is hidden from `ls` and the file managers, "..x" reads as a way up, and
// blanks at either end cannot be seen in a file list or typed back. A blank is whatever shows
// as empty room or as nothing at all: a space of any width (the ideographic space, the no-break
// space), a tab or line end, a character of no width (joiners, direction marks and
// embeddings, the soft hyphen, the byte-order mark), a filler.
// kUnnamedStem when nothing is left.
std::wstring VisibleNameStem(const std::wstring& name);
// The path with the blanks (as VisibleNameStem counts them) at either end of each of its names
// taken away, and a name left empty taken away with its separator; its other separators as they
// were. A settings file trims its values, so a folder kept there must not end in one.
std::wstring WithoutBlanksAroundNames(const std::wstring& path);
// VisibleNameStem(cut) without as many whole characters at its end as it takes for it + kept
// to fit in `limit` bytes of UTF-8, and without the blanks the cut leaves at its end; empty
// when kept alone does not fit.
std::wstring FitNameInBytes(const std::wstring& cut, const std::wstring& kept,
                            std::size_t limit = kMaxMadeUpNameBytes);
// The file name `cut` + `kept` + "(n)" + `ext`, the number only from 2 on, in at most `limit`
// bytes of UTF-8: `cut` loses as many whole characters at its end as it must, then the blanks
// the cut leaves there, and the rest stays whole; empty when the rest alone does not fit. Unlike
// FitNameInBytes it keeps `cut` as it is when the name fits, since a name the user chose is
// numbered too. The one shape of a numbered name, wherever a taken one is numbered: at a job's
// start, and at its end when somebody took the output's name meanwhile.
std::wstring NumberedFileName(const std::wstring& cut, const std::wstring& kept,
                              const std::wstring& ext, int number,
                              std::size_t limit = kMaxMadeUpNameBytes);
// The characters at the end of an output name's stem (the name before its "(n)" and extension)
// that the name maker keeps whole when it shortens the name: the time tag
// "_MM月DD日HH时MM分SS秒" that ends the names it makes up, with the source's "(ext)" or "(未知)"
// before it. 0 for a name of another shape, a name the user chose.
std::size_t MadeUpNameTailLength(const std::wstring& stem);
// The path up to and including its last separator ('\' is read as '/'); the path unchanged
// when it has none.
std::wstring GetParentFolder(const std::wstring& path);
// The Linux form of "the path's drive exists": the file system meant to hold the path is
// mounted now (see CDriveTable::FileSystemIsMounted), whether or not the path itself exists.
bool DriveOfPathExists(const std::wstring& path);
bool DriveOfPathExists(const std::wstring& path, const platform::CDriveTable& drives);
