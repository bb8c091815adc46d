#pragma once

#include "base/BaseTask.h"

#include <cstdint>
#include <memory>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// Type 20: pictures one above the other in list order on a canvas of the caller's size, each
// brought to the canvas width keeping its shape; saved as PNG or JPEG with a 300-pixel-wide
// cover. Only the canvas and one picture are held at a time.
bool MakeLongImage(FFMpegFuncTask& task, TaskContext* context,
                   const std::shared_ptr<FFMpegFuncMsg>& msg);

// The largest canvas, in pixels, the long image accepts: about 1.2 GB at 32 bits a pixel.
inline constexpr int64_t kMaxLongImagePixels = 300'000'000;

// Whether a canvas of positive width and height holds more than kMaxLongImagePixels, without
// forming the product (which could overflow for absurd sizes).
inline bool LongImageCanvasTooLarge(int64_t width, int64_t height) {
  return width > kMaxLongImagePixels / height;
}
