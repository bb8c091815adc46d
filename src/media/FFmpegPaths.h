#pragma once

#include "platform/NoReplaceRename.h"

#include <json/value.h>

#include <cstdint>
#include <string>

class FFMpegFuncTask;

// Names and folders for FFmpeg's outputs and temporary files. Paths use '/'.

// The first eight bytes of a new random identifier as a signed 64-bit little-endian integer in
// decimal (it may begin with "-"); names temporary files, covers and "fileid" values.
int64_t NewFreshNumber();
std::wstring NewFreshNumberW();

// Creates the output's folder with every missing parent; false when the path has no folder
// part. Whatever stands under the output's name stays: it was free when the name was handed
// out, so a file there now was put there by somebody else while the job waited, and the commit
// (OutputStaging) goes round it.
bool MakeFolderOf(const std::wstring& path);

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
// format is still chosen from it; Commit renames it to the output. A run that fails or is
// stopped leaves no half file under the output's name, and the staging file goes with the
// object; one that a killed run left goes at the next start (base/RunLeftovers.h). Commit never
// replaces a file: the name was free when it was handed out, so whatever stands there at the
// end was put there while the job waited or ran, by somebody else. An output that is the run's
// own (IsStoreTempFile, base/RunLeftovers.h) stays recorded under its name once committed, and
// replaces only the run's own earlier file there; under a name another file holds it stays under
// its staging name. Every other output is the user's, and takes the next free name "(2)", "(3)"
// ... before its extension, fitted as the start fits names (NumberedFileName). Output tells
// where it went.
class OutputStaging {
 public:
  explicit OutputStaging(std::wstring output);
  ~OutputStaging();
  OutputStaging(const OutputStaging&) = delete;
  OutputStaging& operator=(const OutputStaging&) = delete;

  const std::wstring& Path() const { return _staging; }
  // Where the output lies once committed: its own name, the next free numbered one, or the
  // staging name when another file holds the run's own name.
  const std::wstring& Output() const { return _output; }
  // Renamed once the output lies under Output(); a failure with error 0 when nothing was
  // written, with the rename's cause when it failed, and "name taken" when every numbered name
  // tried was taken too.
  platform::RenameResult Commit();

 private:
  std::wstring _output;
  std::wstring _staging;
  bool _committed = false;
};

// The path of a side file beside `path`: its name with `end` after it, where that fits what a
// file system takes; else the name loses whole characters at the end of its stem, its extension
// and `end` kept whole.
std::wstring SideFileName(const std::wstring& path, const std::wstring& end);

// The result's "output": where the job's committed output lies, which the task centre shows and
// opens (a file put under the name asked for while the job ran moves it to a numbered name).
void TellOutput(Json::Value& result, const OutputStaging& staging);
