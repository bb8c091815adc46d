#pragma once

#include <cstdint>
#include <string>

class FFMpegFuncTask;

// Names and folders for FFmpeg's outputs and temporary files. Paths use '/'.

// The first eight bytes of a new random identifier as a signed 64-bit little-endian integer in
// decimal (it may begin with "-"); names temporary files, covers and "fileid" values.
int64_t NewFreshNumber();
std::wstring NewFreshNumberW();

// Deletes the file at the path and creates its folder with every missing parent. False when
// the path has no folder part (the file is deleted all the same).
bool PrepareOutputFile(const std::wstring& path);

// Temporary files of one job live in "tmp/<job key>/" beside the output, so jobs writing into
// the same folder never delete each other's files. The key is the job's own fresh number. The
// folder and the file are made and recorded (base/RunLeftovers.h), so that they go at the
// program's end at the latest; false when either could not be made.
[[nodiscard]] bool MakeTmpFileBeside(const std::wstring& ext, std::wstring& out,
                                     const std::wstring& path, const std::wstring& jobKey);
// Deletes that job's folder when this run made it, then "tmp" itself only when no other job
// still uses it.
bool DeleteTmpFolderBeside(const std::wstring& path, const std::wstring& jobKey);
// The same for the task's own job; its key is made on first use.
[[nodiscard]] bool MakeTmpFileBeside(const std::wstring& ext, std::wstring& out,
                                     const std::wstring& path, FFMpegFuncTask& task);
bool DeleteTmpFolderBeside(const std::wstring& path, FFMpegFuncTask& task);

// A fresh file in the store's temporary folder, made and recorded likewise.
[[nodiscard]] bool MakeStoreTempFile(const std::wstring& ext, std::wstring& out);

// FFmpeg writes into a hidden name beside the output, with the output's extension so that the
// format is still chosen from it; Commit renames it over the output. A run that fails or is
// stopped leaves no half file under the output's name, and the staging file goes with the
// object; one that a killed run left goes at the next start (base/RunLeftovers.h). An output
// that is the run's own (IsStoreTempFile, base/RunLeftovers.h) stays recorded under its name once
// committed, and never takes the name from a file the run did not make: it then stays under its
// staging name (Output); every other output is the user's, and replaces what the user chose to
// replace.
class OutputStaging {
 public:
  explicit OutputStaging(std::wstring output);
  ~OutputStaging();
  OutputStaging(const OutputStaging&) = delete;
  OutputStaging& operator=(const OutputStaging&) = delete;

  const std::wstring& Path() const { return _staging; }
  // Where the output lies once committed: its own name, or the staging name when another file
  // holds the run's own name.
  const std::wstring& Output() const { return _output; }
  // False when nothing was written or the rename failed.
  bool Commit();

 private:
  std::wstring _output;
  std::wstring _staging;
  bool _committed = false;
};
