#pragma once

#include "base/BaseTask.h"

#include <string>
#include <vector>

class FFMpegFuncTask;

// Runs the task's FFmpeg program with the arguments (an argv list; "-hide_banner" is appended)
// and blocks until it ends or the job is stopped by the worker's cancel event or the task's
// quit flag. With parseProgress the output of the parsed function types becomes progress
// messages. workingFolder is the child's only. True when FFmpeg ended with exit code 0 (any
// code for screenshots). errorText is written only when FFmpeg could not start or was stopped.
bool RunFFmpeg(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
               const std::vector<std::wstring>& args, bool parseProgress,
               const std::wstring& workingFolder = {});

// One output line: "Duration:" gives the total when none is known, the last "time=" the
// percentage; at most one message per clock second, only when the percentage grew.
void ParseFFmpegProgress(FFMpegFuncTask& task, const std::string& line);

// Whether the function type's FFmpeg output is read for progress.
bool IsProgressParsedType(int funcType);
