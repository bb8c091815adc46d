#pragma once

#include <string>
#include <string_view>

// Why a piece of work failed, in the few kinds a user can act on. The layer that sees the
// cause (a transfer, a write, FFmpeg's output) notes it on its own thread; the task that ran
// the work reads it when it reports the failure, so the reason reaches the user without every
// function between the two passing it along.
enum class FailureCause {
  kNone,
  kServiceUnreachable,
  kNoAnswer,
  kConnectionLost,
  kServiceError,
  kBadAnswer,
  kDiskFull,
  kNoWritePermission,
  kNoSoundTrack,
  kNotAudio,
};

// The short text the user reads for the cause; empty for kNone.
std::wstring FailureReasonText(FailureCause cause);

// ENOSPC and EDQUOT: no room; EACCES, EPERM and EROFS: no permission; anything else kNone.
FailureCause FailureCauseOfErrno(int error);

// What FFmpeg's own words (its output, any tail of it) say went wrong; kNone when they name
// nothing the user could mend.
FailureCause FailureCauseOfFFmpegOutput(std::string_view output);

// The cause noted last on this thread (kNone after Clear). A later note replaces an earlier
// one.
void NoteFailureCause(FailureCause cause);
FailureCause NotedFailureCause();
void ClearFailureCause();

// A failure's fixed text with its reason after it: "text：reason", or after a text that ends
// in its own exclamation mark the reason alone (after a blank for "!"); the fixed text alone
// when there is no reason or the reason only repeats it.
std::wstring WithFailureReason(const std::wstring& fixed, const std::wstring& reason);
