#pragma once

#include "base/BaseTask.h"

#include <memory>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// The work function of the dubbing export (type 23): the editor's project into one new video
// in one FFmpeg run. With hardware codecs chosen and a failed run, it runs once more in
// software. msg->result is the new file's media information; msg->msg the failure text.
bool VideoDubbing(FFMpegFuncTask& task, TaskContext* context,
                  const std::shared_ptr<FFMpegFuncMsg>& msg);
