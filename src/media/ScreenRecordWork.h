#pragma once

#include "base/BaseTask.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// Type 9: records the X screen, or a rectangle of it, into a video with FFmpeg's x11grab
// device, until FFmpeg ends by itself or the job is stopped. A stop asks FFmpeg to finish
// ("q" on its standard input), so the file gets its index and plays; only an FFmpeg that does
// not end within the grace time is killed, and then nothing is kept.
bool RecordScreen(FFMpegFuncTask& task, TaskContext* context,
                  const std::shared_ptr<FFMpegFuncMsg>& msg);

// FFmpeg's arguments before the output: the device, its rate and options, the region of
// "cap_pos" when it is a usable "left,top,right,bottom", and the display.
std::vector<std::wstring> ScreenRecordInputArgs(const FFMpegFuncTask& task,
                                                const std::wstring& display);

// How long a stopped FFmpeg may take to write its index before it is killed.
inline constexpr std::chrono::milliseconds kRecordStopGrace{10000};
