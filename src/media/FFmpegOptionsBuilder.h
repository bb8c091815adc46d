#pragma once

#include "base/BaseTask.h"

#include <string>
#include <vector>

class FFMpegFuncTask;

// The processing keys of a job's parameters as FFmpeg arguments: the cut goes in front of the
// first input, the options between the inputs and the output. Filter graphs are single argv
// entries, and every text placed in them is escaped for the filter syntax, so no value can add
// a filter or an option.

// A time in milliseconds as "HH:MM:SS.mmm".
std::wstring FormatCutTime(int64_t milliseconds);

// A speed factor as "%.2f" without trailing zeros: 2.00 gives "2", 0.50 "0.5".
std::wstring TrimSpeedText(double value);

// Fills the cut and the options (both emptied first) and sets the task's _cutDuration when a
// cut is given. False, with a failure text naming the cause, when a watermark cannot be used;
// the caller then runs nothing. Temporary watermark files go into the job's own folder beside
// "output".
bool BuildFFmpegOptions(std::vector<std::wstring>& options, FFMpegFuncTask& task,
                        std::vector<std::wstring>& cut, bool dropAudio, bool dropVideo,
                        std::string& failure, TaskContext* context = nullptr);
