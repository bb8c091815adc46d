#pragma once

#include <string>

// The temporary folders of running media jobs ("<output folder>/tmp/<job key>/") hold copies of
// the user's media. None may outlive its program: the folders of this run are deleted at exit,
// and those of a run that ended without its exit (killed, crashed, power lost) at the next
// start. Only folders of that shape that a job of this program noted are ever deleted.

// Whether the path has the shape of a job folder: absolute, and its last two parts "tmp" and a
// job key (decimal digits, perhaps after '-').
bool IsJobFolderPath(const std::wstring& folder);

// From now on every noted folder is also recorded in `recordFolder` (a per-user folder), in a
// record that stays locked while its job or its program lives. Removes first the folders of
// records that nobody holds any more: their program is gone.
void StartJobFolderRecords(const std::wstring& recordFolder);

// Notes the job folder before it is made; false (nothing noted) for a path of another shape.
// Noting a folder again changes nothing.
bool NoteJobFolder(const std::wstring& folder);
// The job deleted its folder itself: its note and record go.
void ForgetJobFolder(const std::wstring& folder);
// Deletes every folder noted in this run and not forgotten, and its "tmp" parent when nothing
// else is left in it; their records go.
void RemoveJobFoldersOfThisRun();
