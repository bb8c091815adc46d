#pragma once

#include <cstdint>

// The planes of one 4:2:0 picture (I420 order: Y, then U, then V), each chroma plane holding a
// sample for every 2x2 block of pixels; an odd width or height ends in a half block.
struct YuvPlanes {
  const unsigned char* y = nullptr;
  const unsigned char* u = nullptr;
  const unsigned char* v = nullptr;
  int yStride = 0;
  int uStride = 0;
  int vStride = 0;
};

// Writes the picture as 32-bit RGB (0xffRRGGBB), outStride bytes a row, by BT.601, which is
// what libvlc's own converter applies to every size and what FFmpeg encodes untagged video
// with. Limited range takes luma 16-235 and chroma 16-240 as black to white; full range the
// whole 0-255.
void ConvertYuv420ToRgb32(const YuvPlanes& in, int width, int height, bool fullRange,
                          unsigned char* out, int outStride);
