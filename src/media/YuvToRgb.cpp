/*
 * Converts planar 4:2:0 video to packed 32-bit RGB in integer arithmetic, picking the coefficients
 * by range and clamping each channel.
 */
#include "media/YuvToRgb.h"

#include <algorithm>

namespace {

// Factors times 256: luma's scale, then V into red, U and V out of green, U into blue.
struct Coefficients {
  int y;
  int rv;
  int gu;
  int gv;
  int bu;
};

constexpr Coefficients kLimited{298, 409, 100, 208, 516};
constexpr Coefficients kFull{256, 359, 88, 183, 454};

// Drops the factor of 256; results below 0 or above 255 saturate.
inline uint32_t Clamp(int value) { return static_cast<uint32_t>(std::clamp(value >> 8, 0, 255)); }

}  // namespace

void ConvertYuv420ToRgb32(const YuvPlanes& in, int width, int height, bool fullRange,
                          unsigned char* out, int outStride) {
  const Coefficients& k = fullRange ? kFull : kLimited;
  const int black = fullRange ? 0 : 16;
  for (int row = 0; row < height; ++row) {
    const unsigned char* ys = in.y + static_cast<std::ptrdiff_t>(row) * in.yStride;
    // Two rows share one chroma row, as two columns share a sample: rows 4 and 5 both read row 2.
    const unsigned char* us = in.u + static_cast<std::ptrdiff_t>(row / 2) * in.uStride;
    const unsigned char* vs = in.v + static_cast<std::ptrdiff_t>(row / 2) * in.vStride;
    auto* line = reinterpret_cast<uint32_t*>(out + static_cast<std::ptrdiff_t>(row) * outStride);
    for (int col = 0; col < width; ++col) {
      // Adding 128, half of 256, rounds. Limited white, 235, gives 298 * 219 + 128 = 65390, which
      // Clamp shifts to 255.
      const int luma = k.y * (ys[col] - black) + 128;
      const int u = us[col / 2] - 128;
      const int v = vs[col / 2] - 128;
      line[col] = 0xff000000u | Clamp(luma + k.rv * v) << 16 |
                  Clamp(luma - k.gu * u - k.gv * v) << 8 | Clamp(luma + k.bu * u);
    }
  }
}
