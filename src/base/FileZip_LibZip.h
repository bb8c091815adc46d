#pragma once

#include <cstdint>
#include <string>

struct zip;

// Unpacks a zip archive into a folder, or writes a new one. Every entry must stay inside the
// destination: absolute names, ".." parts and link entries fail the extraction, as do read (CRC)
// and write errors. Entries marked executable by a Unix archiver keep their execute bits. Each
// entry is written under a temporary name and renamed once whole, so a failed entry leaves
// nothing behind; an entry whose data does not match the size its header gives fails, and so
// does an archive that would write more than the byte limit in all (a zip bomb).
class CFileZip_LibZip {
 public:
  CFileZip_LibZip() = default;
  virtual ~CFileZip_LibZip();
  CFileZip_LibZip(const CFileZip_LibZip&) = delete;
  CFileZip_LibZip& operator=(const CFileZip_LibZip&) = delete;

  bool Open(const std::wstring& path);
  // Generous for the plug-in archive, and still far below what fills a disk.
  static constexpr uint64_t kDefaultByteLimit = 2ull << 30;

  bool ExtractAll(const std::wstring& destination, uint64_t byteLimit = kDefaultByteLimit);

  // Writing: false for an empty path and when anything already exists there, so an old archive
  // is never appended to or sent as if it were new.
  bool CreateArchive(const std::wstring& path);
  // Adds an existing regular file under the entry name (UTF-8, backslashes made "/").
  // The source is read when the archive is closed.
  bool AddFile(const std::wstring& entryName, const std::wstring& sourcePath);

  // Writes a created archive (libzip writes a temporary file and renames it, so a failure
  // leaves no half archive) or lets go of an opened one; false when the writing failed.
  bool Close();

 private:
  std::wstring GetEntryName(uint64_t index);
  bool ExtractEntry(uint64_t index, const std::wstring& destination, const std::wstring& name,
                    uint64_t& budget);

  zip* _archive = nullptr;
  std::wstring _path;
  bool _writing = false;
};

// Opens the archive, extracts every entry into the folder and closes it; true only when both
// the open and the extraction succeed.
bool UnzipFile(const std::wstring& archivePath, const std::wstring& folder,
               uint64_t byteLimit = CFileZip_LibZip::kDefaultByteLimit);
