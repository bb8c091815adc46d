#pragma once

#include "Task/FFMpegFuncTask.h"
#include "base/BaseTask.h"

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

// Where a synthesis engine puts its work: side files and temporary folders are named after the
// output, the audio goes to writeTo, which the caller renames over the output once the whole
// job has succeeded.
struct SynthesisTarget {
  std::wstring output;
  std::wstring writeTo;
};
