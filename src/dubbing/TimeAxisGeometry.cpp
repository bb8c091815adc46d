/*
 * Converts between element times and pixel spans without keeping state. PlaceElement gives the
 * span to draw, PressMode picks what a press grabs, DragElement applies each mouse move, and
 * ReleaseTimes turns the final span back into milliseconds. VisibleSpans separately thins out
 * spans hidden under later ones.
 */
#include "dubbing/TimeAxisGeometry.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

#include "dubbing/TimeAxisMath.h"

namespace timeaxis {

Span PlaceElement(int64_t beginMs, int64_t endMs, int msPerTick, int64_t trackWidth) {
  Span s{TimeToPx(beginMs, msPerTick), TimeToPx(endMs, msPerTick)};
  // Widening goes right first, then left if the track ends: on a 100 px track, 95 to 98 becomes 95
  // to 107, is cut to 100 and ends as 88 to 100.
  s.right = std::max(s.right, s.left + kMinElementPx);
  s.right = std::min(s.right, trackWidth);
  if (s.right < s.left + kMinElementPx) s.left = s.right - kMinElementPx;
  if (s.left < 0) {
    s.left = 0;
    s.right = std::max<int64_t>(std::min<int64_t>(kMinElementPx, trackWidth), 0);
  }
  return s;
}

DragMode PressMode(int64_t x, const Span& span) {
  // The left grip is tested first, so it wins where the grips overlap; a span of 10 px or less has
  // no middle to move.
  if (x < span.left + kEdgeGripPx) return kDragLeftEdge;
  if (x >= span.right - kEdgeGripPx) return kDragRightEdge;
  return kDragMove;
}

DragStep DragElement(const Span& span, int64_t dx, DragMode mode, const Span& track) {
  DragStep step{span, mode, std::nullopt};
  Span& s = step.span;
  // Pushing the left edge of 100 to 110 right by 3 moves the right edge instead, giving 100 to
  // 113. The new mode is returned in the step.
  if (mode == kDragLeftEdge && dx > 0 && s.Width() <= kMinMufflingPx) step.mode = kDragRightEdge;
  if (mode == kDragRightEdge && dx < 0 && s.Width() <= kMinMufflingPx) step.mode = kDragLeftEdge;
  switch (step.mode) {
    case kDragLeftEdge:
      s.left = std::max(std::min(s.left + dx, s.right - kMinMufflingPx), track.left);
      break;
    case kDragRightEdge:
      s.right = std::min(std::max(s.right + dx, s.left + kMinMufflingPx), track.right);
      break;
    default:
      s.left += dx;
      s.right += dx;
      break;
  }
  // Shifting both edges by the overshoot keeps a moved span's width.
  if (s.left < track.left) {
    s.right += track.left - s.left;
    s.left = track.left;
  } else if (s.right > track.right) {
    s.left += track.right - s.right;
    s.right = track.right;
  }
  // An edge being pushed inward asks for a point 20 px further inside the span; a move follows its
  // leading edge.
  switch (step.mode) {
    case kDragLeftEdge:
      step.scrollX = s.left - track.left + (dx > 0 ? kEdgeScrollLead : 0);
      break;
    case kDragRightEdge:
      step.scrollX = s.right - track.left - (dx < 0 ? kEdgeScrollLead : 0);
      break;
    default:
      if (dx < 0) step.scrollX = s.left - track.left;
      if (dx > 0) step.scrollX = s.right - track.left;
      break;
  }
  return step;
}

Times ReleaseTimes(const Times& before, const Span& pressed, const Span& released, bool move,
                   int msPerTick, int64_t trackWidth, int64_t durationMs) {
  if (pressed == released) return before;
  const int64_t duration = std::max<int64_t>(durationMs, 0);
  Times t = before;
  if (move) {
    const int64_t length = std::max<int64_t>(before.end - before.begin, 0);
    // Touching an end of the track sets the exact limit, which truncated pixels could miss.
    if (released.left <= 0) {
      t.begin = 0;
    } else if (released.right >= trackWidth) {
      t.begin = duration - length;
    } else {
      // Only the shift comes from pixels, so finer detail survives: at 1000 ms per tick, 9 px
      // right turns 1234 into 1334.
      t.begin = before.begin + PixelToTime(released.left - pressed.left, msPerTick);
    }
    // The upper bound is kept at 0 or more, since clamp needs ordered bounds even when the element
    // outlasts the video.
    t.begin = std::clamp<int64_t>(t.begin, 0, std::max<int64_t>(duration - length, 0));
    t.end = t.begin + length;
    return t;
  }
  const int64_t minLength = std::max<int64_t>(PixelToTime(kMinMufflingPx, msPerTick), 1);
  const bool leftMoved = released.left != pressed.left;
  if (leftMoved) t.begin = PixelToTime(released.left, msPerTick);
  if (released.right != pressed.right) t.end = PixelToTime(released.right, msPerTick);
  t.begin = std::clamp<int64_t>(t.begin, 0, duration);
  t.end = std::clamp<int64_t>(t.end, 0, duration);
  // The edge that moved gives way and the other stays, unless 0 or the duration leaves too little
  // room.
  if (t.end - t.begin < minLength) {
    if (leftMoved) {
      t.begin = std::max<int64_t>(t.end - minLength, 0);
    } else {
      t.end = std::min(t.begin + minLength, duration);
    }
  }
  return t;
}

std::vector<size_t> VisibleSpans(const std::vector<Span>& spans, int64_t inset) {
  std::vector<size_t> visible;
  std::set<std::pair<int64_t, int64_t>> seen;
  std::map<int64_t, int64_t> covered;  // disjoint, left -> right
  // Going from the top span down, covered already holds what lies above. With inset 2, a later 0
  // to 100 covers 2 to 98: it hides 10 to 50 but not 0 to 50.
  for (size_t i = spans.size(); i-- > 0;) {
    const Span& s = spans[i];
    if (!seen.emplace(s.left, s.right).second) continue;
    auto at = covered.upper_bound(s.left);
    // The pieces are disjoint, so only the last one starting at or before s.left can contain the
    // span.
    if (at != covered.begin() && std::prev(at)->second >= s.right) continue;
    visible.push_back(i);
    int64_t left = s.left + inset;
    int64_t right = s.right - inset;
    if (left >= right) continue;
    // Merge with every covered piece it touches.
    at = covered.upper_bound(left);
    // The piece before may reach into the new one: 0 to 10 and 8 to 20 become 0 to 20. Without
    // merging, a span across both would wrongly count as visible.
    if (at != covered.begin() && std::prev(at)->second >= left) --at;
    while (at != covered.end() && at->first <= right) {
      left = std::min(left, at->first);
      right = std::max(right, at->second);
      at = covered.erase(at);
    }
    covered.emplace(left, right);
  }
  std::reverse(visible.begin(), visible.end());
  return visible;
}

}  // namespace timeaxis
