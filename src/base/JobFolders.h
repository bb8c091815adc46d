#pragma once

#include <string>

// The temporary folders of running media jobs ("<output folder>/tmp/<job key>/") hold copies of
// the user's media. None may outlive its program: the folders of this run are deleted at exit,
// and those of a run that ended without its exit (killed, crashed, power lost) at the next
// start. Only folders of that shape that a job of this program noted are ever deleted.
//
// The same holds for the files a job writes outside such a folder: FFmpeg's staging file beside
// the output (".qvpart<number><ext>") and the audio taken from a video in the store's "Temp"
// folder ("<number><ext>"). They are listed in one record of the run, locked while the program
// lives; a run that ended without its exit has its listed files deleted at the next start.
// Only regular files of those shapes are deleted, never through a link.

// The start of a staging file's name.
inline constexpr wchar_t kStagingNameStart[] = L".qvpart";

// Whether the path has the shape of a job folder: absolute, and its last two parts "tmp" and a
// job key (decimal digits, perhaps after '-').
bool IsJobFolderPath(const std::wstring& folder);

// From now on every noted folder is also recorded in `recordFolder` (a per-user folder), in a
// record that stays locked while its job or its program lives. Removes first the folders of
// records that nobody holds any more: their program is gone.
void StartJobFolderRecords(const std::wstring& recordFolder);

// Whether the path has the shape of a job's file: absolute, and named as a staging file
// (".qvpart", a job number, an extension or none) or, directly in a folder named "Temp", as a
// job number with an extension. A job number is decimal digits, perhaps after '-'.
bool IsJobFilePath(const std::wstring& path);

// Notes the job's file before it is made; false (nothing noted) for a path of another shape.
bool NoteJobFile(const std::wstring& path);
// The file was renamed or deleted by its job; the end of the run leaves it alone.
void ForgetJobFile(const std::wstring& path);

// Notes the job folder before it is made; false (nothing noted) for a path of another shape.
// Noting a folder again changes nothing.
bool NoteJobFolder(const std::wstring& folder);
// The job deleted its folder itself: its note and record go.
void ForgetJobFolder(const std::wstring& folder);
// Deletes every folder and file noted in this run and not forgotten, and a folder's "tmp"
// parent when nothing else is left in it; their records go.
void RemoveJobFoldersOfThisRun();
