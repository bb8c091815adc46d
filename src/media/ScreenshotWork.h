#pragma once

#include "base/BaseTask.h"

#include <memory>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// Type 8: one still picture of a video at a time, or a series at a fixed interval, each with
// one FFmpeg run; a single picture also gets its size and a 300-pixel-wide cover. A picture
// counts as made when its file was written, whatever FFmpeg's exit code.
bool VideoScreenshot(FFMpegFuncTask& task, TaskContext* context,
                     const std::shared_ptr<FFMpegFuncMsg>& msg);
