/*
 * Checks unpacking and writing of zip archives, including damaged and hostile ones. Archives to
 * unpack are built by MakeZip with libzip directly, and archives written by CFileZip_LibZip are
 * read back by ReadEntries, so the class is not tested against itself. The fixture provides a
 * temporary folder with an empty "out" as destination and the archive beside it. Many tests change
 * the archive's bytes between building and unpacking, then list the destination to see what was
 * left there.
 */
#include "base/FileZip_LibZip.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FFmpegPlugin.h"
#include "platform/FsPath.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

struct ZipEntry {
  std::string name;
  std::string data;       // ignored for folder entries (name ending in '/')
  uint32_t unixMode = 0;  // 0: no Unix attributes
  bool deflate = false;   // stored uncompressed unless asked
};

// Writes an archive with libzip; entries are stored uncompressed so a test can damage them.
bool MakeZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  for (const ZipEntry& entry : entries) {
    // Stays negative when adding fails, so one check below serves both folders and files.
    zip_int64_t index = -1;
    if (!entry.name.empty() && entry.name.back() == '/') {
      index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The last argument 0 leaves the buffer with the caller: libzip reads it only when the
      // archive is closed, so the entries must live until then.
      zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0) {
        zip_set_file_compression(archive, index, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
      }
    }
    if (index < 0) {
      // Drops the archive without writing anything.
      zip_discard(archive);
      return false;
    }
    if (entry.unixMode != 0) {
      // In zip the Unix mode sits in the upper 16 bits of the external attributes, hence the
      // shift. It carries the file type as well: 0100755 is a program and 0120777 a symbolic link.
      zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, entry.unixMode << 16);
    }
  }
  // libzip writes the file at this point, so errors in writing show only in this result.
  return zip_close(archive) == 0;
}

// Every path below the folder, relative to it, so a test sees leftovers of any name.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(item.path(), folder).string());
  }
  // Sorted because the order of directory iteration is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

// Overwrites the 32-bit little-endian field at `offset` of every header with `signature`.
void PatchHeaders(std::string& bytes, const std::string& signature, std::size_t offset,
                  uint32_t value) {
  // The signature is matched anywhere in the bytes, so the payload must not contain it.
  for (std::size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 1)) {
    // Lowest byte first: 4000 is 0x0FA0 and is written as A0 0F 00 00.
    for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>(value >> (8 * i));
  }
}

// Gives each test its own folder, an archive path and an existing destination "out". The archive
// lies outside the destination, so listings of "out" show only what was extracted.
class FileZipTest : public ::testing::Test {
 protected:
  fs::path Archive() const { return folder.path() / "ffmpeg.zip"; }
  std::wstring ArchiveW() const { return platform::FromFsPath(Archive()); }
  std::wstring Dest() const { return platform::FromFsPath(folder.path() / "out"); }
  void SetUp() override { fs::create_directory(folder.path() / "out"); }
  TempFolder folder;
};

// Blanks around an entry's name are removed, so " spaced.txt " is extracted as "spaced.txt".
TEST_F(FileZipTest, FolderAndFileEntriesAndTrimmedNames) {
  ASSERT_TRUE(MakeZip(Archive(), {{"a/", ""}, {"a/b.dll", "bytes"}, {" spaced.txt ", "s"}}));
  ASSERT_TRUE(UnzipFile(ArchiveW(), Dest()));
  EXPECT_TRUE(fs::is_directory(folder.path() / "out/a"));
  EXPECT_EQ(ReadBytes(folder.path() / "out/a/b.dll"), "bytes");
  EXPECT_EQ(ReadBytes(folder.path() / "out/spaced.txt"), "s");
}

TEST_F(FileZipTest, AnArchiveWithoutEntriesSucceedsWithoutTouchingTheDestination) {
  // The end record alone, 4 bytes of signature and 18 zero bytes, is a valid archive that counts
  // no entries.
  WriteBytes(Archive(), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_TRUE(UnzipFile(ArchiveW(), Dest()));
  EXPECT_TRUE(fs::is_empty(folder.path() / "out"));
}

TEST_F(FileZipTest, ProgramsKeepTheirExecuteBits) {
  ASSERT_TRUE(
      MakeZip(Archive(), {{"ffmpeg/ffmpeg", "#!", 0100755}, {"ffmpeg/readme", "r", 0100644}}));
  ASSERT_TRUE(UnzipFile(ArchiveW(), Dest()));
  EXPECT_NE(fs::status(folder.path() / "out/ffmpeg/ffmpeg").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  EXPECT_EQ(fs::status(folder.path() / "out/ffmpeg/readme").permissions() & fs::perms::owner_exec,
            fs::perms::none);
}

// Covers names that climb out at once or after entering a folder, an absolute name, and an entry
// that is itself a symbolic link. Each must fail the whole extraction, not just be skipped.
TEST_F(FileZipTest, EntriesThatLeaveTheDestinationFailTheExtraction) {
  struct Case {
    ZipEntry entry;
    const char* outside;  // relative to the temporary folder; must not appear
  };
  const std::vector<Case> cases = {
      {{"../escaped.txt", "x"}, "escaped.txt"},
      {{"a/../../escaped2.txt", "x"}, "escaped2.txt"},
      {{"/tmp/qv-absolute-entry.txt", "x"}, "../qv-absolute-entry.txt"},
      {{"link", "/etc", 0120777}, "out/link"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(MakeZip(Archive(), {c.entry}));
    EXPECT_FALSE(UnzipFile(ArchiveW(), Dest())) << c.entry.name;
    // symlink_status looks at the link itself; a plain exists would follow it and could miss a
    // link that had been created.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() / c.outside))) << c.entry.name;
  }
  EXPECT_FALSE(fs::exists("/tmp/qv-absolute-entry.txt"));
}

TEST_F(FileZipTest, AFolderLinkInsideTheDestinationIsNotFollowed) {
  TempFolder elsewhere;
  // The entry's name is harmless here; the way out is a link that already lies in the destination.
  fs::create_directory_symlink(elsewhere.path(), folder.path() / "out/sub");
  ASSERT_TRUE(MakeZip(Archive(), {{"sub/file.txt", "x"}}));
  EXPECT_FALSE(UnzipFile(ArchiveW(), Dest()));
  EXPECT_FALSE(fs::exists(elsewhere.path() / "file.txt"));
}

TEST_F(FileZipTest, DamagedOrMissingArchivesFail) {
  const std::string payload = "PAYLOAD-PAYLOAD-PAYLOAD";
  ASSERT_TRUE(MakeZip(Archive(), {{"data.bin", payload}}));
  std::string bytes = ReadBytes(Archive());
  // The payload can be found in the archive because the entry is stored uncompressed.
  const std::size_t at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);

  std::string damaged = bytes;
  // One flipped bit leaves the sizes right, so the CRC alone gives the damage away.
  damaged[at + 3] ^= 0x20;
  WriteBytes(Archive(), damaged);
  EXPECT_FALSE(UnzipFile(ArchiveW(), Dest())) << "CRC mismatch";

  // A zip's directory stands at its end, so half of the file has none and Open itself fails.
  WriteBytes(Archive(), bytes.substr(0, bytes.size() / 2));
  CFileZip_LibZip zip;
  EXPECT_FALSE(zip.Open(ArchiveW())) << "truncated";
  EXPECT_FALSE(zip.Open(L""));
  EXPECT_FALSE(zip.Open(platform::FromFsPath(folder.path() / "missing.zip")));
  // With no archive open after the failed calls, extraction fails too.
  EXPECT_FALSE(zip.ExtractAll(Dest()));
}

TEST_F(FileZipTest, ADamagedEntryLeavesNothingUnderItsName) {
  const std::string program(20000, 'P');
  ASSERT_TRUE(
      MakeZip(Archive(),
              {{"ffmpeg/", ""}, {"ffmpeg/readme", "fine"}, {"ffmpeg/ffmpeg", program, 0100755}}));
  std::string bytes = ReadBytes(Archive());
  const std::size_t at = bytes.find(program);
  ASSERT_NE(at, std::string::npos);
  bytes[at + program.size() - 1] ^= 0x01;  // found only by the CRC, after the last chunk
  WriteBytes(Archive(), bytes);

  EXPECT_FALSE(UnzipFile(ArchiveW(), Dest()));
  // Entries finished before the damaged one stay in place, while the damaged one leaves neither a
  // partial file nor a temporary. That keeps a broken program from being taken for an installed
  // plug-in, as the next check confirms.
  EXPECT_EQ(Listing(Dest()), (std::vector<std::string>{"ffmpeg", "ffmpeg/readme"}));
  EXPECT_FALSE(IsFFmpegPlugInInstalledIn(Dest() + L"/ffmpeg"));
}

TEST_F(FileZipTest, AnEntryWhoseSizeDiffersFromItsHeaderFails) {
  const std::string payload(5000, 'z');
  const struct {
    const char* name;
    bool deflate;
    uint32_t size;  // the uncompressed size both headers are made to give
  } cases[] = {
      {"stored, header too small", false, 4000},
      {"stored, header too large", false, 6000},
      {"deflated, header too small", true, 4000},
      {"deflated, header too large", true, 6000},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(MakeZip(Archive(), {{"data.bin", payload, 0, c.deflate}}));
    std::string bytes = ReadBytes(Archive());
    // The uncompressed size is at offset 22 in a local header and 24 in a central one. Both are
    // changed so that they agree with each other and only the 5000 bytes of real data contradict
    // them.
    PatchHeaders(bytes, "PK\x03\x04", 22, c.size);
    PatchHeaders(bytes, "PK\x01\x02", 24, c.size);
    WriteBytes(Archive(), bytes);
    EXPECT_FALSE(UnzipFile(ArchiveW(), Dest())) << c.name;
    EXPECT_TRUE(fs::is_empty(Dest())) << c.name;
  }
}

TEST_F(FileZipTest, TheByteLimitStopsAZipBomb) {
  const std::string zeros(1 << 20, '\0');
  ASSERT_TRUE(MakeZip(Archive(), {{"a.bin", zeros, 0, true}, {"b.bin", zeros, 0, true}}));
  // Shows that the archive is small, so its own size would give no hint of the 2 MiB it unpacks
  // to.
  ASSERT_LT(fs::file_size(Archive()), 16u << 10);

  // The limit covers all entries together: 1.5 MiB has room for a.bin with its 1 MiB, but b.bin
  // would bring the total to 2 MiB. The first file stays and the second leaves nothing.
  EXPECT_FALSE(UnzipFile(ArchiveW(), Dest(), (3u << 20) / 2));
  EXPECT_EQ(Listing(Dest()), (std::vector<std::string>{"a.bin"}));

  // Emptied so that the listing below cannot count a.bin from the first run.
  fs::remove_all(Dest());
  fs::create_directory(Dest());
  EXPECT_TRUE(UnzipFile(ArchiveW(), Dest(), 2u << 20)) << "exactly at the limit";
  EXPECT_EQ(Listing(Dest()), (std::vector<std::string>{"a.bin", "b.bin"}));
  EXPECT_EQ(fs::file_size(folder.path() / "out/b.bin"), 1u << 20);
}

TEST_F(FileZipTest, AnExistingFileIsReplacedAndNoTemporaryIsLeft) {
  WriteBytes(folder.path() / "out/keep.txt", "old");
  ASSERT_TRUE(MakeZip(Archive(), {{"keep.txt", "new"}, {"x/y.txt", "y"}}));
  ASSERT_TRUE(UnzipFile(ArchiveW(), Dest()));
  EXPECT_EQ(ReadBytes(folder.path() / "out/keep.txt"), "new");
  EXPECT_EQ(Listing(Dest()), (std::vector<std::string>{"keep.txt", "x", "x/y.txt"}));
}

// The same object may be opened again; extraction then takes only the entries of the second
// archive. An empty destination is refused even with an archive open.
TEST_F(FileZipTest, ASecondOpenReplacesTheFirstArchive) {
  const fs::path other = folder.path() / "other.zip";
  ASSERT_TRUE(MakeZip(Archive(), {{"first.txt", "1"}}));
  ASSERT_TRUE(MakeZip(other, {{"second.txt", "2"}}));
  CFileZip_LibZip zip;
  ASSERT_TRUE(zip.Open(ArchiveW()));
  ASSERT_TRUE(zip.Open(platform::FromFsPath(other)));
  ASSERT_TRUE(zip.ExtractAll(Dest()));
  EXPECT_FALSE(fs::exists(folder.path() / "out/first.txt"));
  EXPECT_TRUE(fs::exists(folder.path() / "out/second.txt"));
  EXPECT_FALSE(zip.ExtractAll(L""));
}

}  // namespace

namespace {

// Names and contents of an archive's entries, in order, read back with libzip itself.
std::vector<std::pair<std::string, std::string>> ReadEntries(const fs::path& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    // Sized from the archive's own record so that one read can take the whole entry.
    std::string data(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    if (file != nullptr) {
      zip_fread(file, data.data(), data.size());
      zip_fclose(file);
    }
    entries.emplace_back(st.name, data);
  }
  // Closes the archive without writing, as it was only read.
  zip_discard(archive);
  return entries;
}

}  // namespace

// A backslash in an entry name is stored as a slash, and an empty file still gets its entry. A
// missing file, a folder or an empty name is refused without spoiling the archive, so Close
// succeeds with the three good entries in the order they were added.
TEST_F(FileZipTest, WrittenArchiveHoldsTheFilesUnderTheirNamesInOrder) {
  WriteBytes(folder.path() / "a.dat", "report");
  WriteBytes(folder.path() / "b.dmp", std::string(70000, 'x'));
  WriteBytes(folder.path() / "日志.log", "");
  CFileZip_LibZip zip;
  ASSERT_TRUE(zip.CreateArchive(ArchiveW()));
  EXPECT_TRUE(zip.AddFile(L"a.dat", platform::FromFsPath(folder.path() / "a.dat")));
  EXPECT_TRUE(zip.AddFile(L"b.dmp", platform::FromFsPath(folder.path() / "b.dmp")));
  EXPECT_TRUE(zip.AddFile(L"log\\日志.log", folder.Wide("日志.log")));
  EXPECT_FALSE(zip.AddFile(L"missing", platform::FromFsPath(folder.path() / "missing")));
  EXPECT_FALSE(zip.AddFile(L"folder", folder.wstr()));
  EXPECT_FALSE(zip.AddFile(L"", platform::FromFsPath(folder.path() / "a.dat")));
  // The archive must be closed before it is read back, since closing completes the file.
  ASSERT_TRUE(zip.Close());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a.dat", "report"}, {"b.dmp", std::string(70000, 'x')}, {"log/日志.log", ""}};
  EXPECT_EQ(ReadEntries(Archive()), expected);
}

TEST_F(FileZipTest, AnArchiveIsNeverCreatedOverAnExistingFile) {
  WriteBytes(Archive(), "old archive");
  CFileZip_LibZip zip;
  EXPECT_FALSE(zip.CreateArchive(ArchiveW()));
  EXPECT_FALSE(zip.CreateArchive(L""));
  // After a refused CreateArchive there is no archive to add to, so AddFile fails as well and the
  // old file keeps its bytes.
  EXPECT_FALSE(zip.AddFile(L"x", ArchiveW()));
  EXPECT_EQ(ReadBytes(Archive()), "old archive");
}

TEST_F(FileZipTest, AnUnwritableFolderFailsTheArchiveAndLeavesNoFile) {
  WriteBytes(folder.path() / "a.dat", "report");
  fs::create_directory(folder.path() / "ro");
  const fs::path archive = folder.path() / "ro" / "x.zip";
  CFileZip_LibZip zip;
  // The folder is still writable here. Its write right is taken away only after AddFile, so a
  // failure can show up in Close.
  ASSERT_TRUE(zip.CreateArchive(platform::FromFsPath(archive)));
  ASSERT_TRUE(zip.AddFile(L"a.dat", platform::FromFsPath(folder.path() / "a.dat")));
  ::chmod((folder.path() / "ro").c_str(), 0500);
  // The result is kept until the folder's mode is restored, so a failed check cannot leave the
  // folder locked.
  const bool written = zip.Close();
  ::chmod((folder.path() / "ro").c_str(), 0700);
  // Root writes despite the mode, so failure is expected only of other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(written);
  }
  // Holds for root and others alike: the file exists exactly when Close reported success.
  EXPECT_EQ(fs::exists(archive), written);
}
