#pragma once

#include "base/BaseTask.h"

#include <memory>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// Generic conversions (types 3 to 7, 10 to 16 and 19): one input, one FFmpeg run with the
// builder's options and the type's switches. The output is written under a staging name and
// renamed only after a successful run.
bool ProcessMedia(FFMpegFuncTask& task, TaskContext* context,
                  const std::shared_ptr<FFMpegFuncMsg>& msg);

// Type 18: two or more videos side by side or one above the other in one run.
bool StackVideos(FFMpegFuncTask& task, TaskContext* context,
                 const std::shared_ptr<FFMpegFuncMsg>& msg);
