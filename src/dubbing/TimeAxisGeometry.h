#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Where an element of the time axis is drawn and how a drag changes it. Pixels here are
// relative to the track's left edge unless a name says otherwise.
namespace timeaxis {

inline constexpr int kMinElementPx = 12;
inline constexpr int kEdgeGripPx = 5;
inline constexpr int kMinMufflingPx = 10;
inline constexpr int kEdgeScrollLead = 20;

enum DragMode { kDragNone = 0, kDragLeftEdge = 1, kDragMove = 2, kDragRightEdge = 3 };

struct Span {
  int64_t left = 0;
  int64_t right = 0;
  int64_t Width() const { return right - left; }
  bool operator==(const Span&) const = default;
};

struct Times {
  int64_t begin = 0;
  int64_t end = 0;
  bool operator==(const Times&) const = default;
};

// At least 12 px wide and never past the track's end; a track narrower than that holds the
// element from its start, so nothing is drawn left of time 0.
Span PlaceElement(int64_t beginMs, int64_t endMs, int msPerTick, int64_t trackWidth);

// What a left press at x does to a muffled range drawn over span (same coordinates).
DragMode PressMode(int64_t x, const Span& span);

struct DragStep {
  Span span;
  DragMode mode = kDragMove;
  std::optional<int64_t> scrollX;  // the content x to keep in view, relative to the track
};
// One mouse move of dx px. Moves keep the width and stay inside the track; an edge stops at the
// track's end and 10 px short of the other edge, and pushing a thin range further turns the
// drag over to the other edge.
DragStep DragElement(const Span& span, int64_t dx, DragMode mode, const Span& track);

// The element's times after a release. An element that did not move keeps its times: the
// pixel grid of a coarse zoom would otherwise rewrite them on a mere click. A move keeps the
// length; a resized edge takes its time from the pixels. Times stay within 0 and the duration.
Times ReleaseTimes(const Times& before, const Span& pressed, const Span& released, bool move,
                   int msPerTick, int64_t trackWidth, int64_t durationMs);

// Of spans drawn in order (later ones on top), those that still show: a span with the same
// one drawn later, or lying inside what later spans cover with their ends pulled in by inset
// (their rounded corners let what is below show through), is skipped. Indices in draw order.
std::vector<size_t> VisibleSpans(const std::vector<Span>& spans, int64_t inset);

}  // namespace timeaxis
