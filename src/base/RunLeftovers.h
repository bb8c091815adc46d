#pragma once

#include "platform/NoReplaceRename.h"

#include <string>
#include <string_view>

// What a run of the program leaves on disk while its media jobs work: job folders
// ("<output folder>/tmp/<job key>/") with copies of the user's media, FFmpeg's staging files
// beside outputs (".qvpart<number><ext>") and the audio taken from a video into the store's
// "Temp" folder ("<number><ext>"), beside the run's other files there (the speech of previews
// and clips with its sentences, the export's subtitle file, the login's QR picture) and that
// folder itself when the run made it. None may outlive its program: what this run made goes at its
// end, and what a run that ended without its exit (killed, crashed, power lost) made goes at the
// next start.
//
// Deleting is the danger, so only what this program made is deleted. Each file and job folder is
// created here, exclusively, and its identity (base/MadeFiles.h: device, inode, birth time and
// generation) is kept, with the path its folder had with every link resolved, in the run's
// record: one file per run, locked while the run lives,
// and rewritten in place whenever a file or folder comes or goes, so it names only what is still
// there. A record that nobody holds any more is a list of what a dead run may have left; it is
// read as outside input (anyone who can write the folder could have put it there): a path is
// followed from the root without following any link, and only the very file or folder that was
// made is deleted. A job folder is checked before anything in it; it goes only with the files
// made in it and only when nothing else is left in it; its "tmp" folder only when this program
// made that too. A file or folder is moved to a private name and checked there before it goes,
// so that what is put under its name meanwhile stays. Anything in doubt stays, with a line in
// the log. What cannot be looked at or deleted now (its folder away, as on a disk not plugged
// in, or not writable) stays recorded, also at this run's end, and is tried again at the next
// start. The sweep's work is bounded and the program's end never waits for it.

// The name of a staging file for a job number and the output's extension (with its dot, or
// empty), and whether a name is one, or one of the part files a download into it writes beside
// it (base/DownloadPartNames.h). The one place that knows that shape.
std::wstring StagingFileName(const std::wstring& jobNumber, const std::wstring& ext);
bool IsStagingFileName(std::wstring_view name);

// The login's QR picture: the one file of a fixed name a run keeps in the store's "Temp".
inline constexpr wchar_t kQrPictureName[] = L"wechatcode.jpg";
// The side file that holds the sentences of a preview's or a clip's speech, after the audio's
// own name.
inline constexpr wchar_t kSentenceFileEnd[] = L".sentence";

// Whether a name in the store's "Temp" is one the program gives its own files there: a job
// number or a lower-case MD5 digest with an extension, the sentence file beside such a digest's
// file, or kQrPictureName. The one place that knows those shapes; only files of these names go
// from there as left over.
bool IsStoreTempFileName(std::wstring_view name);
// Whether the path lies in `storeTemp`, the store's "Temp" folder (base/AppPaths.h), under such
// a name. Such a file is the run's, whoever asked for its name, and goes at the run's end. Only
// looks: a folder that is not there is no store's "Temp", and none is made.
bool IsStoreTempFile(const std::wstring& path, const std::wstring& storeTemp);

// Whether the path has the shape of a job folder: absolute, and its last two parts "tmp" and a
// job key (decimal digits, perhaps after '-').
bool IsJobFolderPath(const std::wstring& folder);

// From now on this run's files and job folders are recorded in `recordFolder` (a per-user
// folder). The records of dead runs there name what the sweep deletes; their audio only in
// `storeTemp`, the store's "Temp".
void StartRunRecords(const std::wstring& recordFolder, const std::wstring& storeTemp);
// Deletes what the records of dead runs name, and those records.
void SweepLeftoversOfDeadRuns();
// The same on a thread of its own, so that the first window waits for nothing; and the wait
// until it is over.
void StartLeftoverSweep();
void WaitForLeftoverSweep();

// Creates the file, which must not exist yet, and records it; false when it could not be made
// (it exists, its folder is missing or reached through nothing but links). A job's own file
// lies in a job folder made by CreateJobFolder, a staging file is named by StagingFileName, and
// the run's files in the store's "Temp" folder have the names IsStoreTempFileName takes:
// nothing else is deleted as left over.
// A writer that renames a new file over it (platform/AtomicFile.h tells of that) leaves the new
// one recorded in its place.
[[nodiscard]] bool CreateRunFile(const std::wstring& path);
// Records the file another writer has just made for the run (a download's part files, told by
// the download) as it is under its name now; false when there is no plain file to record.
[[nodiscard]] bool RecordRunFile(const std::wstring& path);
// Whether the file under the path is one this run made (or renamed there) and still the very
// one made: what was put under its name since is not.
bool IsRunFile(const std::wstring& path);
// The job renamed its file away or is done with it: the file is no longer this run's.
void ForgetRunFile(const std::wstring& path);
// Deletes the file when it is still the one made, and forgets it.
void RemoveRunFile(const std::wstring& path);
// Renames the run's file `from` to `to` in the same folder and keeps it recorded under its new
// name: what a job writes under a staging name for the run's own use (a preview's speech in the
// store's "Temp") goes at the run's end under its final one. While it moves it is recorded under
// both, so a run killed meanwhile leaves neither name behind. It never goes over a file that is
// there, save one this run made under `to` and that is still the one made. When another file
// holds `to` the name is taken; when it is taken or the rename fails, the file stays recorded
// under `from`.
[[nodiscard]] platform::RenameResult RenameRunFile(const std::wstring& from,
                                                   const std::wstring& to);

// Writes the file whole, through a temporary file and a rename. When nothing was under its name,
// or what is there is this run's, the new file is this run's and goes as its jobs' files do;
// one that was there already stays whoever's it was. False when it could not be written.
[[nodiscard]] bool WriteRunFile(const std::wstring& path, const std::string& bytes);

// Creates the folder, and those above it, when it is missing. One made here is this run's and
// goes at the run's end when nothing is left in it; one that was there already (a "Temp" of the
// user's own in a store folder the user chose) stays, and so does one a killed run made, which
// the next run uses at once.
void CreateRunFolder(const std::wstring& folder);

// Creates the job folder (and the folders above it), which must not exist yet, and records it,
// with its "tmp" folder when that is made here; true also when this run made it already. False
// for a path of another shape.
[[nodiscard]] bool CreateJobFolder(const std::wstring& folder);
// Deletes the job folder with what is in it when it is still the one made, then its "tmp"
// parent when that is empty, and forgets it with its files.
void RemoveJobFolder(const std::wstring& folder);

// At the program's end: deletes every file and job folder of this run that is still recorded,
// and the run's record.
void RemoveWhatThisRunLeft();
