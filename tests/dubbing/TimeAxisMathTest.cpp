#include "dubbing/TimeAxisMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace timeaxis;

TEST(TimeAxisMath, MsPerTickByLevel) {
  const struct {
    int level;
    int ms;
  } cases[] = {{0, 3600000}, {1, 3600000}, {2, 1800000}, {3, 600000},   {4, 300000},  {5, 180000},
               {6, 60000},   {7, 30000},   {8, 10000},   {9, 5000},     {10, 3000},   {11, 1000},
               {12, 500},    {13, 200},    {14, 100},    {15, 3600000}, {-3, 3600000}};
  for (const auto& c : cases) EXPECT_EQ(GetMsPerTick(c.level), c.ms) << c.level;
}

TEST(TimeAxisMath, TimeAndPixelsTruncateTowardZero) {
  const struct {
    int64_t ms;
    int level;
    int64_t px;
    int64_t back;  // PixelToTime(px)
  } cases[] = {
      {1234, 11, 111, 1233},
      {100, 1, 0, 0},
      {600000, 1, 15, 600000},
      {999, 11, 89, 988},
      {-500, 11, -45, -500},
      // Three hours at the finest level: past 32 bits in the product, not in the result.
      {10800000, 14, 9720000, 10800000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeToPx(c.ms, GetMsPerTick(c.level)), c.px) << c.ms;
    EXPECT_EQ(PixelToTime(c.px, GetMsPerTick(c.level)), c.back) << c.ms;
  }
}

namespace {

std::vector<RulerTick> Labels(int width, int msPerTick) {
  std::vector<RulerTick> out;
  for (RulerTick& t : RulerTicks(width, msPerTick, INT_MIN, INT_MAX)) {
    if (t.labelled) out.push_back(std::move(t));
  }
  return out;
}

}  // namespace

TEST(TimeAxisMath, RulerLabelsFollowTheSpan) {
  const struct {
    const char* what;
    int64_t duration;
    int level;
    int parentWidth;
    size_t labels;
    const wchar_t* first;
    const wchar_t* second;
    const wchar_t* last;
  } cases[] = {
      {"3 minutes at level 11", 180000, 11, 800, 181, L"00:00", L"00:01", L"03:00"},
      {"45 s in a narrow parent", 45000, 11, 4000, 46, L"0s", L"1s", L"45s"},
      {"3 hours at level 1", 10800000, 1, 200, 4, L"00:00:00", L"01:00:00", L"03:00:00"},
      {"level 12 labels every 2nd tick", 10000, 12, 100, 11, L"0s", L"1s", L"10s"},
      {"level 13 labels every 5th tick", 10000, 13, 100, 11, L"0s", L"1s", L"10s"},
      {"level 14 labels every 10th tick", 10000, 14, 100, 11, L"0s", L"1s", L"10s"},
  };
  for (const auto& c : cases) {
    const ZoomWidths w = ComputeZoomWidths(c.duration, c.level, c.parentWidth);
    const auto labels = Labels(static_cast<int>(w.control), w.msPerTick);
    ASSERT_EQ(labels.size(), c.labels) << c.what;
    EXPECT_EQ(labels.front().label, c.first) << c.what;
    EXPECT_EQ(labels[1].label, c.second) << c.what;
    EXPECT_EQ(labels.back().label, c.last) << c.what;
    EXPECT_EQ(labels.front().align, LabelAlign::Left) << c.what;
    // Right of the play head's handle, which rests on time 0 and would cover the label.
    EXPECT_GE(labels.front().boxLeft, kHandleWidth) << c.what;
    EXPECT_LE(labels.front().boxLeft, kHandleWidth + 4) << c.what;
    EXPECT_EQ(labels.back().align, LabelAlign::Right) << c.what;
    EXPECT_EQ(labels.back().boxRight, labels.back().x) << c.what;
    EXPECT_EQ(labels[1].align, LabelAlign::Center) << c.what;
    EXPECT_EQ(labels[1].boxRight - labels[1].boxLeft, kLabelWidth) << c.what;
  }
  // Level 14: one major tick is 100 ms, so labels stand 900 px apart.
  const auto fine =
      Labels(static_cast<int>(ComputeZoomWidths(10000, 14, 0).control), GetMsPerTick(14));
  EXPECT_EQ(fine[1].x - fine[0].x, 10 * kTickPx);
}

// The length beside the ruler is the whole second nearest the video's end: a video that reads a
// hair short of 10 s ends by the ruler's 10 s, and one a hair over it too.
TEST(TimeAxisMath, TheLengthShownIsTheNearestWholeSecond) {
  const std::pair<int64_t, int64_t> cases[] = {
      {9980, 10000}, {10020, 10000}, {9499, 9000}, {9500, 10000},
      {499, 0},      {0, 0},         {-1, -1},     {1800000, 1800000},
  };
  for (const auto& [ms, shown] : cases) EXPECT_EQ(ShownLengthMs(ms), shown) << ms;
  const ZoomWidths w = ComputeZoomWidths(9980, 11, 800);
  EXPECT_EQ(Labels(static_cast<int>(w.control), w.msPerTick).back().label,
            FormatRulerLabel(ShownLengthMs(9980), 9980));
}

TEST(TimeAxisMath, RulerTicksAreMinorAndMajorAtTheirSpacing) {
  const auto ticks = RulerTicks(7 + 2 * 90 + 5, GetMsPerTick(11), INT_MIN, INT_MAX);
  ASSERT_EQ(ticks.size(), 21u);
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i].x, kOriginX + 9 * static_cast<int>(i));
    EXPECT_EQ(ticks[i].major, i % 10 == 0);
  }
  // Narrower than one tick: the first and the last label are the same one.
  EXPECT_EQ(RulerTicks(50, GetMsPerTick(11), INT_MIN, INT_MAX).size(), 1u);
}

TEST(TimeAxisMath, ClippedRulerHoldsExactlyWhatMeetsTheClip) {
  const int width = static_cast<int>(ComputeZoomWidths(1800000, 14, 0).control);
  const auto all = RulerTicks(width, GetMsPerTick(14), INT_MIN, INT_MAX);
  const struct {
    int left;
    int right;
  } clips[] = {{0, 1280}, {800000, 801280}, {width - 500, width + 100}, {-50, 3}, {5000, 5001}};
  for (const auto& c : clips) {
    const auto part = RulerTicks(width, GetMsPerTick(14), c.left, c.right);
    size_t expected = 0;
    for (const RulerTick& t : all) {
      const bool line = t.x >= c.left && t.x < c.right;
      const bool box = t.labelled && t.boxRight > c.left && t.boxLeft < c.right;
      if (line || box) ++expected;
    }
    EXPECT_EQ(part.size(), expected) << c.left;
    EXPECT_LT(part.size(), 200u) << c.left;
  }
}

TEST(TimeAxisMath, ZoomWidths) {
  const struct {
    int64_t duration;
    int level;
    int parent;
    int64_t control;
    int64_t track;
  } cases[] = {
      {180000, 11, 800, 180 * 90 + 12, 16200},
      {45500, 11, 800, 46 * 90 + 12, 4095},  // a remainder adds one tick
      {5000, 11, 1000, 1000, 988},           // shorter than the view: stretched across it
      {20000, 1, 1280, 1280, 1268},          // the coarsest level too
      {10800000, 1, 1280, 1280, 1268},       // even three hours
      {20000, 10, 0, 12 + 7 * 90, 600},      // no view laid out yet: the level's own scale
      {1, 1, 0, 102, 1},                     // the track is never narrower than 1 px
      {10800000, 14, 1280, 108000 * 90 + 12, 9720000},
  };
  for (const auto& c : cases) {
    const ZoomWidths w = ComputeZoomWidths(c.duration, c.level, c.parent);
    EXPECT_EQ(w.control, c.control) << c.duration;
    EXPECT_EQ(w.track, c.track) << c.duration;
  }
}

TEST(TimeAxisMath, ScrollTargetKeepsThePoint5PxInside) {
  const struct {
    int64_t x;
    int64_t offset;
    int64_t view;
    std::optional<int64_t> target;
  } cases[] = {
      {100, 0, 800, std::nullopt}, {100, 200, 800, 102},  // left of the view
      {900, 0, 800, 112},                                 // right of it
      {793, 0, 800, std::nullopt}, {794, 0, 800, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(ScrollTarget(c.x, c.offset, c.view), c.target) << c.x;
}

TEST(TimeAxisMath, ClickDragAndWheel) {
  EXPECT_EQ(ClickToTime(-5, 1000, 180000), 0);
  EXPECT_EQ(ClickToTime(90, 1000, 180000), 1000);
  EXPECT_EQ(ClickToTime(16200, 1000, 180000), 180000);
  EXPECT_EQ(ClickToTime(16201, 1000, 180000), std::nullopt);
  EXPECT_EQ(DragToTime(-40, 1000, 180000), 0);
  EXPECT_EQ(DragToTime(99999, 1000, 180000), 180000);
  EXPECT_EQ(DragToTime(10, 1000, 0), 0);
  EXPECT_EQ(WheelLevel(11, true), 10);
  EXPECT_EQ(WheelLevel(11, false), 12);
  EXPECT_EQ(WheelLevel(1, true), 0);
  EXPECT_EQ(WheelLevel(14, false), 0);
  EXPECT_EQ(WheelLevel(0, false), 1);
}

TEST(TimeAxisMath, KeysStepThePlayHeadByTheRulersMinorTick) {
  struct Case {
    int64_t pos;
    int msPerTick;
    int64_t duration;
    bool forward;
    int64_t expected;
  } cases[] = {
      {0, 1000, 180000, true, 100},
      {100, 1000, 180000, false, 0},
      {0, 1000, 180000, false, 0},
      {1234, 1000, 180000, true, 1300},
      {1234, 1000, 180000, false, 1200},
      {179950, 1000, 180000, true, 180000},
      {180000, 1000, 180000, true, 180000},
      {180000, 1000, 180000, false, 179900},
      {0, 100, 5000, true, 10},
      {0, 3600000, 7200000, true, 360000},
      // A video under a second stretched finer than the finest level: its ruler's 10 ms ticks.
      {0, 45, 300, true, 10},
      {0, 5, 300, true, 10},
      // The 728 ms scale of an 8-s video stretched across the view: its ticks are 100 ms.
      {4032, 728, 8000, true, 4100},
      {4032, 728, 8000, false, 4000},
      {5000, 1000, 0, true, 0},
      {-50, 1000, 180000, true, 100},
      // Past the end (the player put it there): back from the end, not from where it was.
      {200000, 1000, 180000, false, 179900},
      {200000, 1000, 180000, true, 180000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyStepTime(c.pos, c.msPerTick, c.duration, c.forward), c.expected)
        << c.pos << (c.forward ? " forward at " : " back at ") << c.msPerTick;
  }
}

// The larger steps: a major tick of a second (ctrl+arrows), a screen of the axis (PageUp and
// PageDown) and ten minor ticks, all on their grid and held within 0 and the end.
TEST(TimeAxisMath, LargerStepsStayOnTheirGridAndWithinTheVideo) {
  struct Case {
    const char* what;
    int64_t pos;
    int64_t step;
    int64_t count;
    int64_t end;
    bool forward;
    int64_t expected;
  } cases[] = {
      {"a second on", 0, 1000, 1, 180000, true, 1000},
      {"a second back from off the grid", 1234, 1000, 1, 180000, false, 1000},
      {"a second on from off the grid", 1234, 1000, 1, 180000, true, 2000},
      {"a second back at 0", 0, 1000, 1, 180000, false, 0},
      {"a second short of the end", 179500, 1000, 1, 180000, true, 180000},
      {"a second from past the end", 250000, 1000, 1, 180000, false, 179000},
      {"a screen of 110 ticks on", 0, 100, 110, 180000, true, 11000},
      {"a screen back from off the grid", 11050, 100, 110, 180000, false, 100},
      {"a screen back near the start", 5000, 100, 110, 180000, false, 0},
      {"a screen on near the end", 175000, 100, 110, 180000, true, 180000},
      {"a screen from past the end", 900000, 100, 110, 180000, false, 169000},
      {"a screen on a video shorter than a step", 0, 100, 110, 40, true, 40},
      {"a major tick with a clip 2 s long", 1000, 100, 10, 178000, true, 2000},
      {"a major tick into the last place", 177500, 100, 10, 178000, true, 178000},
      {"a clip longer than the video", 0, 100, 10, -5000, true, 0},
      {"no step counts as one millisecond", 7, 0, 0, 100, true, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridStepTime(c.pos, c.step, c.count, c.end, c.forward), c.expected) << c.what;
  }
}

// What an arrow steps by is what the ruler draws: from the video's start each arrow lands on the
// ruler's next tick and each ctrl+arrow on its next labelled tick, at the coarsest, the opening
// and a finer level of short and long videos in a 1000 px view.
TEST(TimeAxisMath, ArrowsStepOnTheRulersDrawnTicks) {
  const struct {
    const char* what;
    int64_t duration;
    int level;
    int64_t minorMs;  // the ruler's ticks, as a person reads them off its labels
    int64_t majorMs;
    int64_t labelledMs;
  } cases[] = {
      {"8 s stretched across the view at the opening level", 8000, 11, 100, 1000, 1000},
      {"8 s at the finest level", 8000, 14, 10, 100, 1000},
      {"20 s stretched across the view at the coarsest level", 20000, 1, 300, 3000, 3000},
      {"20 s at the opening level", 20000, 11, 100, 1000, 1000},
      {"3 min stretched at the coarsest level", 180000, 1, 3000, 30000, 30000},
      {"3 min at level 8", 180000, 8, 1000, 10000, 10000},
      {"2 h stretched at the coarsest level", 7200000, 1, 180000, 1800000, 1800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ZoomWidths zoom = ComputeZoomWidths(c.duration, c.level, 1000);
    const int ms = zoom.msPerTick;
    EXPECT_EQ(RulerMinorMs(ms), c.minorMs);
    const std::vector<RulerTick> ticks =
        RulerTicks(static_cast<int>(zoom.control), ms, INT_MIN, INT_MAX);
    std::vector<int> labelled;
    for (const RulerTick& t : ticks) {
      if (t.labelled) labelled.push_back(t.x);
    }
    ASSERT_GE(ticks.size(), 21u);
    ASSERT_GE(labelled.size(), 3u);
    const auto x = [&](int64_t t) { return kOriginX + static_cast<int>(TimeToPx(t, ms)); };
    int64_t pos = 0;
    for (size_t i = 1; i <= 20; ++i) {
      pos = KeyStepTime(pos, ms, c.duration, true);
      EXPECT_EQ(x(pos), ticks[i].x) << "Right number " << i;
    }
    EXPECT_EQ(pos, 20 * c.minorMs);
    pos = KeyStepTime(pos, ms, c.duration, false);
    EXPECT_EQ(x(pos), ticks[19].x) << "Left goes back one tick";
    pos = 0;
    for (size_t i = 1; i <= 2; ++i) {
      pos = KeyStepTime(pos, ms, c.duration, true, true);
      EXPECT_EQ(x(pos), labelled[i]) << "ctrl+Right number " << i;
    }
    EXPECT_EQ(pos, 2 * c.labelledMs);
    // Off the ticks (a drag put it there) the first arrow lands on the tick beyond.
    EXPECT_EQ(KeyStepTime(c.majorMs + c.minorMs / 3, ms, c.duration, true), c.majorMs + c.minorMs);
    EXPECT_EQ(KeyStepTime(c.labelledMs + c.minorMs / 3, ms, c.duration, false, true), c.labelledMs);
  }
}

// ctrl+arrow at every zoom level, from the start, from a tick and from off the ticks: it lands on
// the next tick that carries a label and passes none on the way (at the finest levels most major
// ticks carry none).
TEST(TimeAxisMath, CtrlArrowLandsOnTheNextLabelledTickAtEveryZoom) {
  constexpr int64_t kDuration = 4 * 3600 * 1000;
  for (int level = kMinLevel; level <= kMaxLevel; ++level) {
    SCOPED_TRACE(level);
    const ZoomWidths zoom = ComputeZoomWidths(kDuration, level, 1000);
    const int ms = zoom.msPerTick;
    const int width = static_cast<int>(zoom.control);
    const auto x = [&](int64_t t) { return kOriginX + static_cast<int>(TimeToPx(t, ms)); };
    // The ruler's labelled ticks whose line lies in [from, to].
    const auto labelledIn = [&](int from, int to) {
      std::vector<int> found;
      for (const RulerTick& t : RulerTicks(width, ms, from, to + 1)) {
        if (t.labelled && t.x >= from && t.x <= to) found.push_back(t.x);
      }
      return found;
    };
    const struct {
      int64_t from;
      bool forward;
    } steps[] = {{0, true},
                 {KeyStepTime(0, ms, kDuration, true, true), true},
                 {KeyStepTime(0, ms, kDuration, true, true), false},
                 {kDuration / 3 + 37, true},
                 {kDuration / 3 + 37, false},
                 {kDuration, false}};
    for (const auto& step : steps) {
      const int64_t to = KeyStepTime(step.from, ms, kDuration, step.forward, true);
      SCOPED_TRACE(std::to_string(step.from) + (step.forward ? " forward" : " back"));
      ASSERT_NE(to, step.from);
      EXPECT_EQ(labelledIn(x(to), x(to)), std::vector<int>{x(to)}) << "lands on a label";
      const int low = std::min(x(step.from), x(to));
      const int high = std::max(x(step.from), x(to));
      EXPECT_TRUE(labelledIn(low + 1, high - 1).empty()) << "passes none";
    }
  }
}

TEST(TimeAxisMath, APageIsTheVisibleScreenInTheRulersTicks) {
  const struct {
    const char* what;
    int viewWidth;
    int msPerTick;
    int64_t ticks;
  } cases[] = {
      {"988 px beside the margins at 90 px a second: 10.9 s", 1000, 1000, 109},
      {"a wider view: 15 s", 1366, 1000, 150},
      {"an 8-s video stretched: 7.99 s of 100 ms ticks", 1000, 728, 79},
      {"a 20-s video stretched: 19.99 s of 0.3 s ticks", 1000, 1821, 66},
      {"room for one tick", 21, 1000, 1},
      {"no room for a tick: ten major ticks", 20, 1000, 100},
      {"not laid out: ten major ticks", 0, 1000, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(PageStepCount(c.viewWidth, c.msPerTick), c.ticks) << c.what;
}
