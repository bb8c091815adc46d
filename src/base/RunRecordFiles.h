#pragma once

#include "base/MadeFiles.h"
#include "platform/Fd.h"

#include <string>
#include <string_view>
#include <vector>

// The pieces of a run's record on disk that the live run (base/RunLeftovers.cpp) and the sweep
// of dead runs' records (base/DeadRunSweep.cpp) share.
namespace run_records {

// Records of live or dead runs end so; a record still being made under a name ends otherwise,
// and one set aside is never read again.
inline constexpr std::string_view kRecordEnd = ".run";
inline constexpr std::string_view kMakingEnd = ".making";
inline constexpr std::string_view kAsideEnd = ".aside";

// A job number: decimal digits, perhaps after '-', that fit in 64 bits.
bool IsJobNumber(std::wstring_view text);
// A dot and a few letters or digits ("mp3", "m4a").
bool IsExtension(std::wstring_view ext);
// "<job number><ext>": the files a job makes in its folder and the audio in "Temp".
bool IsJobFileName(std::wstring_view name);

// The parts of a path (UTF-8) as a record holds it.
std::string LastPart(const std::string& path);
std::string FolderOf(const std::string& path);
std::wstring NameOf(const std::string& path);

// The folder holding the last part of `path`, reached from the root without following links;
// not valid when a part of the way is missing, is a link or no folder, or cannot be looked at,
// and `error` then says which (platform/LinkFreeFiles.h).
platform::Fd OpenHoldingFolder(const std::string& path, int* error);
// What stays of what a path names whose folder could not be opened, with its line in the log.
// A folder that is not there now may come back (a disk not plugged in, a folder moved away for
// a while) and is looked for again; one reached only through a link is not this program's.
Removal Unreached(const std::string& path, int error);
// Deletes a holding folder (MadeKind::kHoldingFolder) this program made when nothing is left in
// it.
Removal DeleteTmpWhenEmpty(const Made& made);

// A record's bytes: the header, then the entries.
std::string RecordText(const std::vector<Made>& entries);
// A new record holding `content` in `folder` (ending with '/'), locked before any other program
// can see it; `name` gets its name. Not valid when it could not be made.
platform::Fd MakeRecord(const std::string& folder, const std::string& content, std::string& name);

}  // namespace run_records
