#pragma once

#include "base/BaseTask.h"

#include <memory>
#include <string>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// The work function of type 1: the file's description into msg->result (see
// DescribeMediaFile), with a cover frame in the plug-in's "cover" folder when asked for.
// Asked with "checkpicture", a file described with a picture size also gets "picture": whether
// a frame of it decodes (VideoPictureDecodes).
bool GetMediaInfo(TaskContext* context, const std::wstring& path, FFMpegFuncTask& task,
                  bool getCover, const std::shared_ptr<FFMpegFuncMsg>& msg);

// One frame of the input as a JPEG at the cover path, scaled to size ("WxH") unless it is
// empty. True when FFmpeg succeeded and the cover exists, with `cover` where it went (see
// OutputStaging); a failed grab leaves no file there.
bool GrabCoverFrame(FFMpegFuncTask& task, const std::wstring& input, TaskContext* context,
                    std::wstring& cover, const std::wstring& size);

// Frames per second from FFmpeg's description of the file; 0 when it cannot be read.
int ProbeFrameRate(FFMpegFuncTask& task, const std::wstring& path);

// Binds the work functions this build has into the media task's table.
void RegisterMediaWorkFunctions();
