#pragma once

#include "base/BaseTask.h"

#include <json/value.h>

#include <string>
#include <vector>

class FFMpegFuncTask;

// The text and image watermarks of a job ("drawtext" and "overlay") as filter text and extra
// FFmpeg inputs, for the options builder.
struct WatermarkParts {
  std::wstring textChain;                   // drawtext filters joined with ","
  std::wstring overlayChain;                // overlay filters joined with ","
  std::vector<std::wstring> overlayInputs;  // "-i" and the picture, per image
  bool animated = false;                    // one of the pictures is a GIF
};

// Each text goes to drawtext through a UTF-8 file in the job's temporary folder, read with
// expansion off, so colons, quotes, percent signs and commas are drawn as they are. A text
// list ends at the first empty text. An image list ends at the first empty path; a picture
// that is missing or does not decode fails the job with a text naming it, rather than leaving
// overlay filters without their inputs.
bool BuildWatermarkOptions(FFMpegFuncTask& task, const std::wstring& output, WatermarkParts& parts,
                           std::string& failure, TaskContext* context);

// "0x%02x%02x%02x" of bits 16-23, 8-15 and 0-7.
std::wstring FormatFontColor(int64_t value);
