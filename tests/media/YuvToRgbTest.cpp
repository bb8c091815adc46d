#include "media/YuvToRgb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Colour {
  const char* name;
  bool fullRange;
  unsigned char y, u, v;
  int r, g, b;
};

// BT.601's YUV for pure colours (rounded) and the RGB they stand for, and the YUV FFmpeg
// encodes 0x3060C0 as, with the RGB libvlc's own converter made of it (at 360 and 720 lines).
const Colour kColours[] = {
    {"black, limited", false, 16, 128, 128, 0, 0, 0},
    {"white, limited", false, 235, 128, 128, 255, 255, 255},
    {"below black is black", false, 4, 128, 128, 0, 0, 0},
    {"above white is white", false, 250, 128, 128, 255, 255, 255},
    {"grey, limited", false, 126, 128, 128, 128, 128, 128},
    {"red, BT.601 limited", false, 81, 90, 240, 255, 0, 0},
    {"green, BT.601 limited", false, 145, 54, 34, 0, 255, 0},
    {"blue, BT.601 limited", false, 41, 240, 110, 0, 0, 255},
    {"a colour as libvlc shows it", false, 96, 177, 100, 0x30, 0x5f, 0xc0},
    {"black, full", true, 0, 128, 128, 0, 0, 0},
    {"white, full", true, 255, 128, 128, 255, 255, 255},
    {"red, BT.601 full", true, 76, 85, 255, 255, 0, 0},
};

uint32_t Convert1x1(const Colour& c) {
  const YuvPlanes planes{&c.y, &c.u, &c.v, 1, 1, 1};
  uint32_t out = 0;
  ConvertYuv420ToRgb32(planes, 1, 1, c.fullRange, reinterpret_cast<unsigned char*>(&out), 4);
  return out;
}

}  // namespace

TEST(YuvToRgb, KnownColoursComeOutWithinTwoSteps) {
  for (const Colour& c : kColours) {
    SCOPED_TRACE(c.name);
    const uint32_t rgb = Convert1x1(c);
    EXPECT_EQ(rgb >> 24, 0xffu);
    EXPECT_LE(std::abs(int(rgb >> 16 & 0xff) - c.r), 2);
    EXPECT_LE(std::abs(int(rgb >> 8 & 0xff) - c.g), 2);
    EXPECT_LE(std::abs(int(rgb & 0xff) - c.b), 2);
  }
}

// A 3x3 picture: the last column and row take the sample of their half block, each pixel its
// own luma, and the strides' padding is never read into the picture.
TEST(YuvToRgb, OddSizesTakeTheHalfBlockAndKeepToTheStrides) {
  const int yStride = 8, cStride = 4;
  std::vector<unsigned char> y(yStride * 3, 0), u(cStride * 2, 0), v(cStride * 2, 0);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) y[row * yStride + col] = 235;  // white luma
  }
  // Block (1,1) is red's chroma; the others grey.
  u[0] = u[1] = u[cStride] = 128;
  v[0] = v[1] = v[cStride] = 128;
  y[2 * yStride + 2] = 81;
  u[cStride + 1] = 90;
  v[cStride + 1] = 240;
  const YuvPlanes planes{y.data(), u.data(), v.data(), yStride, cStride, cStride};
  const int outStride = 3 * 4 + 4;
  std::vector<unsigned char> out(outStride * 3, 0xAB);
  ConvertYuv420ToRgb32(planes, 3, 3, false, out.data(), outStride);
  auto at = [&](int col, int row) {
    return *reinterpret_cast<const uint32_t*>(out.data() + row * outStride + col * 4);
  };
  EXPECT_EQ(at(0, 0), 0xffffffffu);
  EXPECT_EQ(at(2, 0), 0xffffffffu);
  EXPECT_EQ(at(2, 1), 0xffffffffu);
  // The corner, alone in its block, is red.
  const uint32_t corner = at(2, 2) & 0xffffff;
  EXPECT_NEAR(int(corner >> 16), 255, 2) << std::hex << corner;
  EXPECT_NEAR(int(corner >> 8 & 0xff), 0, 2) << std::hex << corner;
  EXPECT_NEAR(int(corner & 0xff), 0, 2) << std::hex << corner;
  // The row's padding past three pixels is left alone.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(out[row * outStride + 12], 0xAB);
}
