#include "dubbing/TimeAxisMath.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace timeaxis {

namespace {

constexpr int kMsPerTick[kMaxLevel] = {3600000, 1800000, 600000, 300000, 180000, 60000, 30000,
                                       10000,   5000,    3000,   1000,   500,    200,   100};

}  // namespace

bool IsValidLevel(int level) { return level >= kMinLevel && level <= kMaxLevel; }

int GetMsPerTick(int level) { return IsValidLevel(level) ? kMsPerTick[level - 1] : kMsPerTick[0]; }

int64_t TimeToPx(int64_t ms, int level) { return ms * kTickPx / GetMsPerTick(level); }

int64_t PixelToTime(int64_t px, int level) { return px * GetMsPerTick(level) / kTickPx; }

int RulerMajorCount(int controlWidth) { return std::max(0, (controlWidth - kOriginX) / kTickPx); }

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

std::vector<RulerTick> RulerTicks(int controlWidth, int level, int clipLeft, int clipRight) {
  std::vector<RulerTick> ticks;
  const int n = RulerMajorCount(controlWidth);
  const int64_t msPerTick = GetMsPerTick(level);
  const int64_t span = n * msPerTick;
  const int last = n * kMinorPerMajor;
  // A label box reaches 80 px either side of its tick: ticks that far out may still show text.
  const int64_t from = (static_cast<int64_t>(clipLeft) - kLabelWidth - kOriginX) / kMinorPx - 1;
  const int64_t to = (static_cast<int64_t>(clipRight) + kLabelWidth - kOriginX) / kMinorPx + 1;
  const int first = static_cast<int>(std::clamp<int64_t>(from, 0, last));
  const int end = static_cast<int>(std::clamp<int64_t>(to, 0, last));
  if (first > end) return ticks;
  ticks.reserve(static_cast<size_t>(end - first + 1));
  for (int i = first; i <= end; ++i) {
    RulerTick t;
    t.x = kOriginX + kMinorPx * i;
    t.major = i % kMinorPerMajor == 0;
    if (t.major) {
      const int64_t ms = static_cast<int64_t>(i / kMinorPerMajor) * msPerTick;
      t.labelled = ms % 1000 == 0;
      if (t.labelled) {
        t.label = FormatRulerLabel(ms, span);
        if (i == 0) {
          t.align = LabelAlign::Left;
          t.boxLeft = t.x;
          t.boxRight = t.x + kLabelWidth;
        } else if (i == last) {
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
  const int64_t msPerTick = GetMsPerTick(level);
  const int64_t ticks = durationMs / msPerTick + (durationMs % msPerTick ? 1 : 0);
  w.control = std::max<int64_t>(ticks * kTickPx + kWidthExtra, parentWidth);
  w.track = std::max<int64_t>(TimeToPx(durationMs, level), 1);
  return w;
}

std::optional<int64_t> ScrollTarget(int64_t contentX, int64_t offset, int64_t viewWidth) {
  if (contentX + kOriginX < offset) return contentX + 2;
  if (contentX + kOriginX > offset + viewWidth) return contentX + kWidthExtra - viewWidth;
  return std::nullopt;
}

std::optional<int64_t> ClickToTime(int64_t pxFromOrigin, int level, int64_t durationMs) {
  const int64_t t = PixelToTime(pxFromOrigin, level);
  if (t > durationMs) return std::nullopt;
  return std::max<int64_t>(t, 0);
}

int64_t DragToTime(int64_t pxFromOrigin, int level, int64_t durationMs) {
  return std::clamp<int64_t>(PixelToTime(pxFromOrigin, level), 0, std::max<int64_t>(durationMs, 0));
}

int WheelLevel(int level, bool wheelUp) {
  const int next = wheelUp ? level - 1 : level + 1;
  return IsValidLevel(next) ? next : 0;
}

}  // namespace timeaxis
