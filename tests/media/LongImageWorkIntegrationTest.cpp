/*
 * Runs the long-image job, type 20, on small solid-colour pictures and checks the written files,
 * then checks the size limit function by itself. The fixture turns input paths and a canvas size
 * into job parameters and later reads back single rows of the output, so a test can tell which
 * picture landed where. Refused jobs are judged by their final message and by the absence of an
 * output file.
 */
#include "media/ProcessingTestSupport.h"

#include "media/LongImageWork.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace processing_test;

// Solid pictures, so every row of the long image can be told by its colour.
std::string Solid(const TempFolder& folder, const std::string& name, int width, int height,
                  Qt::GlobalColor color) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(color);
  const std::string path = folder.Utf8(name);
  // Qt picks the format from the suffix, so a ".jpg" name gives a lossy picture and colours have
  // to be compared by nearness.
  image.save(QString::fromStdString(path));
  return path;
}

// GoogleTest builds a new fixture for each test, so tests can reuse names such as "tall.png".
class LongImage : public ::testing::Test {
 protected:
  // `inputs` are full paths, which lets a case name a file that does not exist; `output` is a bare
  // name put into the fixture's folder.
  Outcome Make(const std::vector<std::string>& inputs, int width, int height,
               const std::string& output) {
    Json::Value params;
    for (const std::string& input : inputs) params["input"].append(input);
    params["output"] = _folder.Utf8(output);
    params["longimagewidth"] = width;
    params["longimageheight"] = height;
    return RunJob(20, params, _plugIn);
  }
  // One pixel from the middle of the row stands for all of it, since the sources are solid. Rows
  // count from the top.
  QRgb Row(const std::string& output, int y) {
    QImage image(QString::fromStdString(_folder.Utf8(output)));
    return image.pixel(image.width() / 2, y);
  }
  PlugIn _plugIn;
  TempFolder _folder;
};

TEST_F(LongImage, PicturesFollowEachOtherFromTheTopAtTheCanvasWidth) {
  // The second picture has half the canvas width and is doubled from 54x48 to 108x96, so 192 + 96
  // = 288 rows fill the canvas exactly.
  const std::string tall = Solid(_folder, "tall.png", 108, 192, Qt::red);
  const std::string small = Solid(_folder, "small.jpg", 54, 48, Qt::blue);
  Outcome outcome = Make({tall, small}, 108, 288, "long.PNG");
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  // The pictures share the span from 10 to 90 evenly, here 40 each.
  EXPECT_EQ(outcome.Progress(), (std::vector<int>{10, 50, 90, 95}));
  EXPECT_EQ(testing_support::ReadBytes(_folder.Utf8("long.PNG")).substr(1, 3), "PNG");
  EXPECT_TRUE(IsNear(Row("long.PNG", 0), 255, 0, 0));
  // Rows 191 and 192 are the two sides of the seam, so a shift by one row fails.
  EXPECT_TRUE(IsNear(Row("long.PNG", 191), 255, 0, 0));
  EXPECT_TRUE(IsNear(Row("long.PNG", 192), 0, 0, 255));
  EXPECT_TRUE(IsNear(Row("long.PNG", 287), 0, 0, 255));
  EXPECT_EQ(outcome.Final().result["realheight"].asInt(), 288);
  CxImage cover;
  ASSERT_TRUE(cover.Load(platform::Utf8ToWideString(outcome.Final().result["cover"].asString())));
  // 108/288 and 300/800 are both 0.375, so this cover has the canvas's own proportions.
  EXPECT_EQ(cover.GetWidth(), 300);
  EXPECT_EQ(cover.GetHeight(), 800);

  // Shorter in total: a band of zero at the top; taller: the first picture's top is cut.
  outcome = Make({tall, small, small}, 108, 500, "band.png");
  ASSERT_TRUE(outcome.Final().isSuccess);
  // 80 / 3 is 26.67 for each picture, and the sums are cut to whole numbers: 36, 63, 90.
  EXPECT_EQ(outcome.Progress(), (std::vector<int>{10, 36, 63, 90, 95}));
  // The pictures take 192 + 96 + 96 rows, so the band is 500 - 384 = 116 rows high and row 116 is
  // the first red one.
  EXPECT_TRUE(IsNear(Row("band.png", 500 - 192 - 192 - 1), 0, 0, 0));
  EXPECT_TRUE(IsNear(Row("band.png", 500 - 192 - 192), 255, 0, 0));
  outcome = Make({small, tall}, 108, 200, "cut.jpeg");
  ASSERT_TRUE(outcome.Final().isSuccess);
  EXPECT_EQ(testing_support::ReadBytes(_folder.Utf8("cut.jpeg")).substr(0, 2), "\xff\xd8");
  // 96 + 192 rows on a canvas of 200 lose the top 88, which leaves blue in rows 0 to 7 and red
  // from row 8. Rows 4 and 12 keep clear of the edge, where JPEG mixes colours.
  EXPECT_TRUE(IsNear(Row("cut.jpeg", 4), 0, 0, 255));
  EXPECT_TRUE(IsNear(Row("cut.jpeg", 12), 255, 0, 0));
}

TEST_F(LongImage, RefusalsNameTheirCauseAndLeaveNoPicture) {
  const std::string tall = Solid(_folder, "tall.png", 108, 192, Qt::red);
  const std::string fake = _folder.Utf8("fake.png");
  _folder.Write("fake.png", "not a picture");
  // Each row breaks one rule and keeps the others. The 500 pictures, for example, ask for 500 x
  // 192 = 96000 rows, a canvas of 10,368,000 pixels and well under the cap, so only their number
  // can be refused.
  const struct {
    const char* name;
    std::vector<std::string> inputs;
    int width;
    int height;
    const char* msg;
  } cases[] = {
      {"one picture", {tall}, 108, 200, "input应该是大于1个小于300个的数组!"},
      {"500 tall pictures", std::vector<std::string>(500, tall), 108, 96000,
       "input应该是大于1个小于300个的数组!"},
      {"no width", {tall, tall}, 0, 200, "长图大小设置错误!"},
      {"beyond the cap", {tall, tall}, 20000, 20000, "长图尺寸过大!"},
      {"a missing picture", {tall, _folder.Utf8("none.png")}, 108, 400, "输入图片文件不存在!"},
      {"not a picture", {fake, tall}, 108, 400, "输入图片文件加载失败!"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Make(c.inputs, c.width, c.height, "out.png");
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    EXPECT_FALSE(std::filesystem::exists(_folder.Utf8("out.png"))) << c.name;
  }
}

// The cap's edge, worked out by hand: 300,000,000 pixels pass, one row or column more does not.
// (A canvas that passes is allocated whole, so the accepted side is not run as a job.)
TEST(LongImageCanvas, CapIsInclusiveAndSafeForHugeSides) {
  // 2^62 x 4 is 2^64, which wraps to 0 in 64 bits and would pass for a tiny canvas if the sides
  // were simply multiplied.
  const struct {
    int64_t width;
    int64_t height;
    bool tooLarge;
  } cases[] = {
      {1920, 156250, false},         // exactly the cap
      {1920, 156251, true},          // one row beyond
      {1921, 156250, true},          // one column beyond
      {1, 300000000, false},         // a single column
      {1, 300000001, true},          //
      {17321, 17320, false},         // 299,999,720
      {17321, 17321, true},          // 300,017,041
      {1920, 1080 * 100, false},     // a hundred screens
      {int64_t{1} << 62, 4, true},   // a product that would overflow
      {4, int64_t{1} << 62, true},   //
      {INT64_MAX, INT64_MAX, true},  //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LongImageCanvasTooLarge(c.width, c.height), c.tooLarge)
        << c.width << " x " << c.height;
  }
}

}  // namespace
