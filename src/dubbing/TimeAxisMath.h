#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The time axis's arithmetic: zoom levels, milliseconds <-> pixels, the ruler's ticks and labels,
// widths after a zoom and scrolling. No widgets: the control asks these and draws.
namespace timeaxis {

inline constexpr int kOriginX = 7;  // x of time 0; the tracks keep the same left margin
inline constexpr int kTickPx = 90;
inline constexpr int kMinorPx = 9;
inline constexpr int kMinorPerMajor = 10;
inline constexpr int kRulerHeight = 40;
inline constexpr int kBaseLineY = 30;
inline constexpr int kMajorTickTop = 20;
inline constexpr int kMinorTickTop = 25;
inline constexpr int kLabelHeight = 20;
inline constexpr int kLabelWidth = 80;
inline constexpr int kTrackHeight = 24;
inline constexpr int kTrackGap = 4;
inline constexpr int kAxisHeight = 120;
inline constexpr int kHandleWidth = 15;
inline constexpr int kHandleHeight = 17;
inline constexpr int kLineLeft = 6;
inline constexpr int kLineRight = 9;
inline constexpr int kWidthExtra = 12;
inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 14;
inline constexpr int kDefaultLevel = 11;

// The widgets take int: a 64-bit result held within its range.
inline int ClampInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Milliseconds per major tick (90 px); any level outside 1 to 14 counts as level 1.
int GetMsPerTick(int level);
// The scale below is the milliseconds per 90 px: a level's own, or the finer one a short video
// is stretched to so that it fills the view (ComputeZoomWidths).
// Both truncate toward zero; 64-bit so a long video at a fine level cannot overflow.
int64_t TimeToPx(int64_t ms, int msPerTick);
int64_t PixelToTime(int64_t px, int msPerTick);
// The time between two labelled ticks of the ruler: the scale's own when it is a level's, else
// the next coarser level's, so that the ticks still fall on round times.
int RulerMajorMs(int msPerTick);
// The time between two ticks that carry a label: the major ticks on whole seconds.
int64_t RulerLabelledMs(int msPerTick);

enum class LabelAlign { Left, Center, Right };

struct RulerTick {
  int x = 0;  // relative to the control's left edge
  bool major = false;
  bool labelled = false;
  std::wstring label;
  int boxLeft = 0;
  int boxRight = 0;
  LabelAlign align = LabelAlign::Center;
};

// A video's length as the page shows it beside the ruler: to the nearest whole second, where
// its end lies on the ruler (9.98 s ends at the 10 s tick, not at 9 s); 0 or less unchanged.
int64_t ShownLengthMs(int64_t ms);
// The x of the ruler's last tick from the time origin: its ticks run as far as they fit.
int RulerLength(int controlWidth, int msPerTick);
// One label's text; the format follows the span of the whole ruler, so every label matches.
std::wstring FormatRulerLabel(int64_t ms, int64_t spanMs);
// The ticks whose line or label box meets [clipLeft, clipRight) (control coordinates), in
// order; a full ruler is RulerTicks(w, msPerTick, INT_MIN, INT_MAX).
std::vector<RulerTick> RulerTicks(int controlWidth, int msPerTick, int clipLeft, int clipRight);

struct ZoomWidths {
  int64_t control = 0;  // the axis's fixed width (at least the parent's)
  int64_t track = 0;    // as wide as the duration, at least 1
  int msPerTick = 0;    // the scale the level shows this video at
};
// A level never shows the video narrower than the view (the parent less the axis's margins):
// a level that would is held at the scale that stretches the video across the view. Without
// a laid-out parent the level's own scale holds.
ZoomWidths ComputeZoomWidths(int64_t durationMs, int level, int parentWidth);

// The view offset that shows content x 5 px inside the view, or nothing when it is visible.
std::optional<int64_t> ScrollTarget(int64_t contentX, int64_t offset, int64_t viewWidth);

// A press on the axis at px from the time origin: left of it seeks to 0, beyond the end is
// ignored.
std::optional<int64_t> ClickToTime(int64_t pxFromOrigin, int msPerTick, int64_t durationMs);
// The play head dragged to px from the origin, held within the video.
int64_t DragToTime(int64_t pxFromOrigin, int msPerTick, int64_t durationMs);
// The ruler's minor tick as drawn: a tenth of its major tick (RulerMajorMs), at least 1 ms.
int64_t RulerMinorMs(int msPerTick);
// A position moved `count` steps along a grid of stepMs: forward from the grid point at or below
// it, back from the one at or above it, so that off the grid (a click or the player put it
// there) the first step lands on the grid. Held within 0 and endMs.
int64_t GridStepTime(int64_t posMs, int64_t stepMs, int64_t count, int64_t endMs, bool forward);
// An arrow on the play head or a clip: to the ruler's next drawn minor tick after the position
// (forward) or the one before it; with `major` (ctrl held) to its next labelled tick, so that
// the place it lands on can be read off the ruler at every zoom. Held within 0 and endMs.
int64_t KeyStepTime(int64_t posMs, int msPerTick, int64_t endMs, bool forward, bool major = false);
// PageUp and PageDown: the ruler's minor ticks within one visible screen of the axis (the view
// less the axis's margins); ten major ticks while the axis has no view or no room for a tick.
int64_t PageStepCount(int viewWidthPx, int msPerTick);
// Ctrl + wheel: one level coarser (up) or finer (down); 0 when that leaves 1 to 14.
int WheelLevel(int level, bool wheelUp);
bool IsValidLevel(int level);

}  // namespace timeaxis
