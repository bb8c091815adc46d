#pragma once

#include <string>

// Why a piece of work failed, in the few kinds a user can act on. The layer that sees the
// cause (a transfer, a write, FFmpeg's output) hands it back in the result it already returns,
// and each layer above passes it on in its own result, up to the job's final message: a cause
// never waits anywhere for a later reader, so a failure can neither lose one nor borrow
// another's.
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

// ENOSPC, EDQUOT and EFBIG: no room; EACCES, EPERM and EROFS: no permission; anything else
// kNone.
FailureCause FailureCauseOfErrno(int error);

// Whether a folder stands (and, for an output file's, may be written: base/FileUtil.h makes
// and checks them); when not, the errno that stopped it and the part of the path it concerns
// (the folder that could not be made, or the one a file of the same name stands in for).
struct FolderResult {
  int error = 0;
  std::wstring blocked;

  explicit operator bool() const { return error == 0; }
  // kNone for an errno the causes do not cover (Reason still tells it).
  FailureCause Cause() const { return FailureCauseOfErrno(error); }
  // The sentence the user reads; empty when the folder can take the file.
  std::wstring Reason() const;
};

// Whether a step succeeded, and when it did not, why (kNone when it cannot tell). Tested like
// the bool it replaces.
struct StepResult {
  bool ok = false;
  FailureCause cause = FailureCause::kNone;

  static StepResult Success() { return {true, FailureCause::kNone}; }
  static StepResult Failure(FailureCause why = FailureCause::kNone) { return {false, why}; }
  explicit operator bool() const { return ok; }
};

// WriteStringToFile (base/FileUtil.h) with the cause of a failure.
StepResult WriteFileSayingWhy(const std::wstring& path, const std::string& bytes);

// A failure's fixed text with its reason after it: "text：reason", or after a text that ends
// in its own exclamation mark the reason alone (after a blank for "!"); the fixed text alone
// when there is no reason or the reason only repeats it.
std::wstring WithFailureReason(const std::wstring& fixed, const std::wstring& reason);

// A service's refusal as the user reads it (UTF-8). Services lead with a code
// ("AUDIO_TOO_LONG: …", or the code alone) that means nothing to a user: a code the client
// knows is told in Chinese first, the service's own words follow and the code goes last, for
// support. Words of an unknown code come before it; a message that is already a sentence
// stays as it is.
std::string ServiceMessageReason(const std::string& message);
