#pragma once

#include "Task/FFMpegFuncTask.h"
#include "base/BaseTask.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

// What the speech work functions share about the running job.

// The caller's identity for the service client: login token, user id, product (the channel
// key), channel (the sub-channel) and device id.
#define SPEECH_IDENTITY(task) \
  (task)._loginToken, (task)._userId, (task)._channel, (task)._subChannel, (task)._deviceId

// The quit flag, or the worker's cancel event.
inline bool IsJobStopped(const FFMpegFuncTask& task, const TaskContext* context) {
  return task.IsQuit() ||
         (context != nullptr && context->cancelEvent != nullptr && context->cancelEvent->IsSet());
}

// A regular file at the path holding at least minBytes bytes.
inline bool IsFileWithBytes(const std::wstring& path, int64_t minBytes = 0) {
  struct stat info {};
  return ::stat(platform::WideToUtf8String(path).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_size >= minBytes;
}

// Where a synthesis engine puts its work: side files and temporary folders are named after the
// output, the audio goes to writeTo, which the caller renames over the output once the whole
// job has succeeded.
struct SynthesisTarget {
  std::wstring output;
  std::wstring writeTo;
};
