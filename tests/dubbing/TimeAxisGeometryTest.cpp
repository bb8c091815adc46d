/*
 * Checks the pixel arithmetic of the time axis without a window, following an element through its
 * life: times become a span on the track, a press picks a drag mode, each drag step moves the
 * span, and the release turns pixels back into times. A last test decides which of several stacked
 * spans are worth drawing. Most tests are tables whose first field names the failing case. At
 * level 11 a second is 90 px, so three minutes make a track of 16200 px.
 */
#include "dubbing/TimeAxisGeometry.h"

#include <gtest/gtest.h>

#include "dubbing/TimeAxisMath.h"

using namespace timeaxis;

// An element gets at least 12 px so that it stays visible, and the track's bounds win over that.
// 179900 ms falls at 16191, only 9 px from the end, so the begin moves back to 16188. An end
// before the begin counts as too short: 5000 ms gives 450, widened to 462.
TEST(TimeAxisGeometry, PlacementKeeps12PxInsideTheTrack) {
  const struct {
    const char* what;
    int64_t begin;
    int64_t end;
    int level;
    int64_t track;
    Span span;
  } cases[] = {
      {"as its times say", 1000, 3000, 11, 16200, {90, 270}},
      {"1234 ms at level 11", 1234, 5000, 11, 16200, {111, 450}},
      {"100 ms at level 1 is 12 px wide", 0, 100, 1, 15, {0, 12}},
      {"at the end it grows to the left", 179900, 180000, 11, 16200, {16188, 16200}},
      {"dropped past the end", 200000, 210000, 11, 16200, {16188, 16200}},
      {"longer than the rest of the video", 170000, 190000, 11, 16200, {15300, 16200}},
      {"a track narrower than 12 px", 0, 50, 11, 5, {0, 5}},
      {"a track of nothing", 0, 50, 11, 0, {0, 0}},
      {"end before begin", 5000, 1000, 11, 16200, {450, 462}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceElement(c.begin, c.end, GetMsPerTick(c.level), c.track), c.span) << c.what;
  }
}

// The outer 5 px at either end resize and the rest moves: for 100 to 200, the left edge answers up
// to 104 and the right edge from 195.
TEST(TimeAxisGeometry, PressModeByEdge) {
  const Span s{100, 200};
  EXPECT_EQ(PressMode(100, s), kDragLeftEdge);
  EXPECT_EQ(PressMode(104, s), kDragLeftEdge);
  EXPECT_EQ(PressMode(105, s), kDragMove);
  EXPECT_EQ(PressMode(194, s), kDragMove);
  EXPECT_EQ(PressMode(195, s), kDragRightEdge);
}

// Spans here share the coordinates of a track that starts at 1000, while scroll counts from the
// track's start. A move reports the side it heads for: right to 1230 gives 230, left to 1070 gives
// 70. A left edge pulled inwards reports 20 px beyond itself, so 1130 gives 150.
TEST(TimeAxisGeometry, DragSteps) {
  const Span track{1000, 2000};
  const struct {
    const char* what;
    Span span;
    int64_t dx;
    DragMode mode;
    Span expected;
    DragMode mode2;
    std::optional<int64_t> scroll;
  } cases[] = {
      {"move right", {1100, 1200}, 30, kDragMove, {1130, 1230}, kDragMove, 230},
      {"move left", {1100, 1200}, -30, kDragMove, {1070, 1170}, kDragMove, 70},
      {"against the start keeps the width",
       {1010, 1110},
       -50,
       kDragMove,
       {1000, 1100},
       kDragMove,
       0},
      {"against the end keeps the width",
       {1850, 1950},
       500,
       kDragMove,
       {1900, 2000},
       kDragMove,
       1000},
      {"left edge in", {1100, 1200}, 30, kDragLeftEdge, {1130, 1200}, kDragLeftEdge, 150},
      {"left edge stops 10 px short",
       {1100, 1200},
       200,
       kDragLeftEdge,
       {1190, 1200},
       kDragLeftEdge,
       210},
      {"a thin range turns over to its right edge",
       {1190, 1200},
       20,
       kDragLeftEdge,
       {1190, 1220},
       kDragRightEdge,
       220},
      {"right edge out", {1100, 1200}, 30, kDragRightEdge, {1100, 1230}, kDragRightEdge, 230},
      {"right edge in turns over when thin",
       {1100, 1110},
       -20,
       kDragRightEdge,
       {1080, 1110},
       kDragLeftEdge,
       80},
      {"right edge stops at the track's end",
       {1900, 1950},
       300,
       kDragRightEdge,
       {1900, 2000},
       kDragRightEdge,
       1000},
      {"left edge stops at the track's start",
       {1050, 1150},
       -300,
       kDragLeftEdge,
       {1000, 1150},
       kDragLeftEdge,
       0},
  };
  for (const auto& c : cases) {
    const DragStep step = DragElement(c.span, c.dx, c.mode, track);
    EXPECT_EQ(step.span, c.expected) << c.what;
    EXPECT_EQ(step.mode, c.mode2) << c.what;
    EXPECT_EQ(step.scrollX, c.scroll) << c.what;
  }
}

// Pixels are coarser than milliseconds, so a release works from the original times and the
// distance dragged rather than from the span alone. Moving 10 px left at level 11 is 111 ms,
// turning 1234 to 5000 into 1123 to 4889. A move keeps the length, even for a clip longer than the
// video; a resize leaves the other end's time untouched.
TEST(TimeAxisGeometry, ReleaseTimes) {
  const int64_t track = 16200;  // 3 minutes at level 11
  const struct {
    const char* what;
    Times before;
    Span pressed;
    Span released;
    bool move;
    int level;
    int64_t trackWidth;
    int64_t duration;
    Times after;
  } cases[] = {
      // A click keeps the times the grid of the zoom cannot show.
      {"click at level 11",
       {1234, 5000},
       {111, 450},
       {111, 450},
       true,
       11,
       track,
       180000,
       {1234, 5000}},
      {"click on a 12-px 100-ms clip at level 1",
       {0, 100},
       {0, 12},
       {0, 12},
       true,
       1,
       15,
       600000,
       {0, 100}},
      {"move by one tick",
       {1234, 5000},
       {111, 450},
       {201, 540},
       true,
       11,
       track,
       180000,
       {2234, 6000}},
      {"move back a little",
       {1234, 5000},
       {111, 450},
       {101, 440},
       true,
       11,
       track,
       180000,
       {1123, 4889}},
      {"against the start", {1234, 5000}, {111, 450}, {0, 339}, true, 11, track, 180000, {0, 3766}},
      {"against the end",
       {1234, 5000},
       {111, 450},
       {15861, 16200},
       true,
       11,
       track,
       180000,
       {176234, 180000}},
      {"a clip longer than the video starts at 0",
       {1000, 200000},
       {90, 16200},
       {0, 16110},
       true,
       11,
       track,
       180000,
       {0, 199000}},
      {"left edge resized",
       {1000, 6000},
       {90, 540},
       {180, 540},
       false,
       11,
       track,
       180000,
       {2000, 6000}},
      {"right edge resized",
       {1000, 6000},
       {90, 540},
       {90, 990},
       false,
       11,
       track,
       180000,
       {1000, 11000}},
      {"a range never gets shorter than 10 px of time",
       {0, 50},
       {0, 5},
       {0, 4},
       false,
       11,
       5,
       50,
       {0, 50}},
      {"an edge pulled before the start stops at 0",
       {500, 3000},
       {45, 270},
       {-20, 270},
       false,
       11,
       16200,
       180000,
       {0, 3000}},
      {"a zero-length video", {0, 5000}, {0, 1}, {0, 2}, false, 11, 1, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    // Unchanged spans must return the old times. At level 1 a pixel is 40000 ms, so reading the
    // widened 12-px span back would turn a 100-ms clip into 480000 ms. Touching the track's start
    // gives exactly 0, and the minimum length of 10 px yields to the duration: 111 ms is cut to 50
    // in a 50-ms video.
    EXPECT_EQ(ReleaseTimes(c.before, c.pressed, c.released, c.move, GetMsPerTick(c.level),
                           c.trackWidth, c.duration),
              c.after)
        << c.what;
  }
}

// Later spans are drawn on top, and the result lists the indices still needing to be drawn. The 6
// px at each end of a span are corners that let what lies below show through, so only its middle
// hides others; an identical later span hides the earlier one entirely.
TEST(TimeAxisGeometry, VisibleSpansSkipWhatLaterOnesHide) {
  const struct {
    const char* what;
    std::vector<Span> spans;
    std::vector<size_t> visible;
  } cases[] = {
      {"apart", {{0, 12}, {20, 40}}, {0, 1}},
      {"the same span drawn again", {{0, 12}, {0, 12}, {0, 12}}, {2}},
      {"inside a later one's middle", {{30, 40}, {0, 100}}, {1}},
      {"under a later one's corner", {{0, 10}, {0, 100}}, {0, 1}},
      {"under two overlapping later ones", {{20, 80}, {0, 60}, {40, 100}}, {1, 2}},
      {"at the corners where two later ones meet", {{40, 60}, {0, 55}, {50, 100}}, {0, 1, 2}},
      {"on top of a bigger one", {{0, 100}, {30, 40}}, {0, 1}},
      {"a pile of equal spans and one apart", {{5, 17}, {5, 17}, {90, 102}, {5, 17}}, {2, 3}},
      {"nothing", {}, {}},
  };
  // Middles of several later spans add up. Over 20 to 80, the middles 6 to 54 and 46 to 94 join
  // and hide it; over 40 to 60, the middles 6 to 49 and 56 to 94 leave a gap, so it stays visible.
  for (const auto& c : cases) EXPECT_EQ(VisibleSpans(c.spans, 6), c.visible) << c.what;
}
