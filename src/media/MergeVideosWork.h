#pragma once

#include "base/BaseTask.h"

#include <memory>
#include <string>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// Type 17: two or more videos one after the other at one picture size. Each input becomes a
// transport stream of the target size with the same codecs and sound format, the streams are
// joined without re-encoding through a concat list, and the joined stream is encoded into the
// output with the volume and speed asked for. Progress: 30 for the inputs, 10 for the join, 60
// for the last stage. Every temporary file lives in the job's own folder.
bool MergeVideos(FFMpegFuncTask& task, TaskContext* context,
                 const std::shared_ptr<FFMpegFuncMsg>& msg);

// The filter that brings a w x h picture to W x H: none when equal, borders when it fits, else
// scaled down keeping its shape, then borders.
std::wstring MergeFitFilter(int width, int height, int targetWidth, int targetHeight);

// One line of the concat demuxer's list: "file '<path>'" with each "'" written as '\''.
std::string ConcatListLine(const std::string& utf8Path);
