#pragma once

#include "base/BaseTask.h"
#include "base/FailureReason.h"

#include <string>
#include <vector>

class FFMpegFuncTask;
class OutputStaging;

// Runs the task's FFmpeg program with the arguments (an argv list; "-hide_banner" is appended)
// and blocks until it ends or the job is stopped by the worker's cancel event or the task's
// quit flag. With parseProgress the output of the parsed function types becomes progress
// messages. workingFolder is the child's only. Succeeds when FFmpeg ended with exit code 0 (any
// code for screenshots) and does not say it failed to finish its output; a failure carries
// what FFmpeg's words say went wrong, and when it found no such file as its output (the last
// argument), why that file's folder cannot be written. errorText is written only when FFmpeg
// could not start or was stopped.
StepResult RunFFmpeg(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                     const std::vector<std::wstring>& args, bool parseProgress,
                     const std::wstring& workingFolder = {});

// One output line: "Duration:" gives the total when none is known, the last "time=" the
// percentage; at most one message per clock second, only when the percentage grew.
void ParseFFmpegProgress(FFMpegFuncTask& task, const std::string& line);

// Whether the function type's FFmpeg output is read for progress.
bool IsProgressParsedType(int funcType);

// Commits the staging file (see FFmpegPaths.h); a failed rename carries its cause (the folder
// made read-only meanwhile).
StepResult CommitStaging(OutputStaging& staging);
