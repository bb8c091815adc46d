#include "dubbing/TimeAxisMath.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <numeric>

namespace timeaxis {

namespace {

constexpr int kMsPerTick[kMaxLevel] = {3600000, 1800000, 600000, 300000, 180000, 60000, 30000,
                                       10000,   5000,    3000,   1000,   500,    200,   100};

}  // namespace

bool IsValidLevel(int level) { return level >= kMinLevel && level <= kMaxLevel; }

int GetMsPerTick(int level) { return IsValidLevel(level) ? kMsPerTick[level - 1] : kMsPerTick[0]; }

int64_t TimeToPx(int64_t ms, int msPerTick) { return ms * kTickPx / std::max(msPerTick, 1); }

int64_t PixelToTime(int64_t px, int msPerTick) { return px * msPerTick / kTickPx; }

int RulerMajorMs(int msPerTick) {
  for (int i = kMaxLevel - 1; i >= 0; --i)
    if (kMsPerTick[i] >= msPerTick) return kMsPerTick[i];
  return std::max(msPerTick, 1);
}

int64_t RulerLabelledMs(int msPerTick) {
  // Labels name whole seconds: at the finer levels most major ticks go without one.
  return std::lcm<int64_t>(RulerMajorMs(msPerTick), 1000);
}

namespace {

// The index of the ruler's last minor tick. At a level's own scale the ruler ends on the last
// major tick that fits, which lies at or past the video's end; a stretched video ends at the
// view's end, so its ruler runs on through the minor ticks that fit.
int LastMinorTick(int controlWidth, int msPerTick) {
  const int64_t majorMs = RulerMajorMs(msPerTick);
  const int64_t minorMs = RulerMinorMs(msPerTick);
  const int64_t room = PixelToTime(std::max(controlWidth - kOriginX, 0), msPerTick);
  const int64_t last = majorMs == msPerTick ? room / majorMs * kMinorPerMajor : room / minorMs;
  return static_cast<int>(std::min<int64_t>(last, INT_MAX / 2));
}

}  // namespace

int RulerLength(int controlWidth, int msPerTick) {
  const int64_t minorMs = RulerMinorMs(msPerTick);
  return static_cast<int>(TimeToPx(LastMinorTick(controlWidth, msPerTick) * minorMs, msPerTick));
}

int64_t ShownLengthMs(int64_t ms) { return ms <= 0 ? ms : (ms + 500) / 1000 * 1000; }

std::wstring FormatRulerLabel(int64_t ms, int64_t spanMs) {
  const int64_t seconds = ms / 1000;
  wchar_t text[32];
  if (spanMs >= 3600 * 1000) {
    std::swprintf(text, 32, L"%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else if (spanMs <= 60 * 1000) {
    std::swprintf(text, 32, L"%llds", static_cast<long long>(seconds));
  } else {
    std::swprintf(text, 32, L"%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

std::vector<RulerTick> RulerTicks(int controlWidth, int msPerTick, int clipLeft, int clipRight) {
  std::vector<RulerTick> ticks;
  const int64_t majorMs = RulerMajorMs(msPerTick);
  const int64_t minorMs = RulerMinorMs(msPerTick);
  const int64_t labelledMs = RulerLabelledMs(msPerTick);
  const int last = LastMinorTick(controlWidth, msPerTick);
  const int64_t span = last / kMinorPerMajor * majorMs;
  // A label box reaches 80 px either side of its tick: ticks that far out may still show text.
  const int64_t from =
      PixelToTime(static_cast<int64_t>(clipLeft) - kLabelWidth - kOriginX, msPerTick) / minorMs - 1;
  const int64_t to =
      PixelToTime(static_cast<int64_t>(clipRight) + kLabelWidth - kOriginX, msPerTick) / minorMs +
      1;
  const int first = static_cast<int>(std::clamp<int64_t>(from, 0, last));
  const int end = static_cast<int>(std::clamp<int64_t>(to, 0, last));
  if (first > end) return ticks;
  ticks.reserve(static_cast<size_t>(end - first + 1));
  for (int i = first; i <= end; ++i) {
    RulerTick t;
    const int64_t ms = i * minorMs;
    t.x = kOriginX + static_cast<int>(TimeToPx(ms, msPerTick));
    t.major = i % kMinorPerMajor == 0;
    if (t.major) {
      t.labelled = ms % labelledMs == 0;
      if (t.labelled) {
        t.label = FormatRulerLabel(ms, span);
        if (i == 0) {
          // The play head's handle rests on time 0 and is drawn over the ruler: the first
          // label starts right of it.
          t.align = LabelAlign::Left;
          t.boxLeft = kHandleWidth + 2;
          t.boxRight = t.boxLeft + kLabelWidth;
        } else if (i == last || t.x + kLabelWidth / 2 > controlWidth) {
          t.align = LabelAlign::Right;
          t.boxLeft = t.x - kLabelWidth;
          t.boxRight = t.x;
        } else {
          t.boxLeft = t.x - kLabelWidth / 2;
          t.boxRight = t.x + kLabelWidth / 2;
        }
      }
    }
    const bool lineVisible = t.x >= clipLeft && t.x < clipRight;
    const bool boxVisible = t.labelled && t.boxRight > clipLeft && t.boxLeft < clipRight;
    if (lineVisible || boxVisible) ticks.push_back(std::move(t));
  }
  return ticks;
}

ZoomWidths ComputeZoomWidths(int64_t durationMs, int level, int parentWidth) {
  ZoomWidths w;
  w.msPerTick = GetMsPerTick(level);
  const int64_t view = static_cast<int64_t>(parentWidth) - kWidthExtra;
  if (view > 0 && TimeToPx(durationMs, w.msPerTick) < view) {
    // Rounded down, so the video reaches the view's end; the track stops there.
    w.msPerTick = static_cast<int>(std::max<int64_t>(durationMs * kTickPx / view, 1));
    w.control = parentWidth;
    w.track = std::clamp<int64_t>(TimeToPx(durationMs, w.msPerTick), 1, view);
    return w;
  }
  const int64_t ticks = durationMs / w.msPerTick + (durationMs % w.msPerTick ? 1 : 0);
  w.control = std::max<int64_t>(ticks * kTickPx + kWidthExtra, parentWidth);
  w.track = std::max<int64_t>(TimeToPx(durationMs, w.msPerTick), 1);
  return w;
}

std::optional<int64_t> ScrollTarget(int64_t contentX, int64_t offset, int64_t viewWidth) {
  if (contentX + kOriginX < offset) return contentX + 2;
  if (contentX + kOriginX > offset + viewWidth) return contentX + kWidthExtra - viewWidth;
  return std::nullopt;
}

std::optional<int64_t> ClickToTime(int64_t pxFromOrigin, int msPerTick, int64_t durationMs) {
  const int64_t t = PixelToTime(pxFromOrigin, msPerTick);
  if (t > durationMs) return std::nullopt;
  return std::max<int64_t>(t, 0);
}

int64_t DragToTime(int64_t pxFromOrigin, int msPerTick, int64_t durationMs) {
  return std::clamp<int64_t>(PixelToTime(pxFromOrigin, msPerTick), 0,
                             std::max<int64_t>(durationMs, 0));
}

int64_t RulerMinorMs(int msPerTick) {
  return std::max<int64_t>(RulerMajorMs(msPerTick) / kMinorPerMajor, 1);
}

int64_t GridStepTime(int64_t posMs, int64_t stepMs, int64_t count, int64_t endMs, bool forward) {
  const int64_t step = std::max<int64_t>(stepMs, 1);
  const int64_t moves = std::max<int64_t>(count, 1);
  const int64_t end = std::max<int64_t>(endMs, 0);
  // The play position is not held within the video (the player sets it): past the end, a step
  // starts from the end.
  const int64_t pos = std::clamp<int64_t>(posMs, 0, end);
  const int64_t below = pos / step * step;
  const int64_t above = below < pos ? below + step : below;
  return std::clamp<int64_t>(forward ? below + moves * step : above - moves * step, 0, end);
}

int64_t KeyStepTime(int64_t posMs, int msPerTick, int64_t endMs, bool forward, bool major) {
  const int64_t step = major ? RulerLabelledMs(msPerTick) : RulerMinorMs(msPerTick);
  return GridStepTime(posMs, step, 1, endMs, forward);
}

int64_t PageStepCount(int viewWidthPx, int msPerTick) {
  const int64_t room = std::max<int64_t>(int64_t{viewWidthPx} - kWidthExtra, 0);
  const int64_t ticks = PixelToTime(room, msPerTick) / RulerMinorMs(msPerTick);
  return ticks > 0 ? ticks : int64_t{10} * kMinorPerMajor;
}

int WheelLevel(int level, bool wheelUp) {
  const int next = wheelUp ? level - 1 : level + 1;
  return IsValidLevel(next) ? next : 0;
}

}  // namespace timeaxis
