#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdlib>
#include <vector>

namespace duitest {

// Dark pixels ("ink") of text drawn dark on a light background, found column by column.
struct InkRun {
  int left = 0;
  int right = 0;   // inclusive
  int top = 0;     // highest ink row of the run
  int bottom = 0;  // lowest ink row of the run, inclusive
};

// Runs of adjacent inked columns inside `area`, left to right; ink is any pixel darker than
// `threshold` (grey level), so light prompts count with a higher one.
inline std::vector<InkRun> InkRuns(const QImage& image, const QRect& area, int threshold = 150) {
  std::vector<InkRun> runs;
  bool open = false;
  for (int x = area.left(); x <= area.right(); ++x) {
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      if (qGray(image.pixel(x, y)) >= threshold) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top < 0) {
      open = false;
      continue;
    }
    if (!open) runs.push_back({x, x, top, bottom});
    InkRun& r = runs.back();
    r.right = x;
    r.top = std::min(r.top, top);
    r.bottom = std::max(r.bottom, bottom);
    open = true;
  }
  return runs;
}

// The boxes of the ink runs in `area` that stand beside `except` rather than in it: the
// characters around one part of a text, `except` being that part.
inline std::vector<QRect> InkBoxesBeside(const QImage& image, const QRect& area,
                                         const QRect& except, int threshold = 150) {
  std::vector<QRect> boxes;
  const bool sameRows = area.top() <= except.bottom() && except.top() <= area.bottom();
  for (const InkRun& r : InkRuns(image, area, threshold)) {
    if (sameRows && r.left >= except.left() && r.right <= except.right()) continue;
    boxes.push_back(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  }
  return boxes;
}

// The box of the pixels in `area` within `tolerance` (the sum of the channels' differences) of
// `colour`: where a text of that colour stands among others. Empty when there is none.
inline QRect ColourBox(const QImage& image, const QRect& area, QRgb colour, int tolerance = 60) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(colour)) + std::abs(qGreen(p) - qGreen(colour)) +
              std::abs(qBlue(p) - qBlue(colour)) <=
          tolerance) {
        box |= QRect(x, y, 1, 1);
      }
    }
  }
  return box;
}

// Whether a pixel in `box` differs between two pictures of the same place: whether what was
// drawn between them reached into it.
inline bool Differs(const QImage& before, const QImage& after, const QRect& box) {
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) return true;
    }
  }
  return false;
}

// Whether the text in `area` ends with an ellipsis: its last three ink runs are small dots
// on one line, as "…" draws, which no letter or CJK glyph does.
inline bool EndsWithEllipsis(const QImage& image, const QRect& area) {
  const std::vector<InkRun> runs = InkRuns(image, area);
  if (runs.size() < 4) return false;
  for (size_t i = runs.size() - 3; i < runs.size(); ++i) {
    const InkRun& r = runs[i];
    if (r.right - r.left > 3 || r.bottom - r.top > 3) return false;
    if (std::abs(r.bottom - runs.back().bottom) > 1) return false;
  }
  return true;
}

// Whether the focus frame stands at one side of a control (in the shot's coordinates): its dark
// outer ring crosses the few pixels just outside that side, half way along it.
inline bool FramedAt(const QImage& shot, const QRect& control, Qt::Edge side) {
  constexpr int kReach = 4;
  for (int step = 1; step <= kReach; ++step) {
    QPoint p = control.center();
    switch (side) {
      case Qt::TopEdge:
        p.setY(control.top() - step);
        break;
      case Qt::LeftEdge:
        p.setX(control.left() - step);
        break;
      case Qt::RightEdge:
        p.setX(control.right() + step);
        break;
      case Qt::BottomEdge:
        p.setY(control.bottom() + step);
        break;
    }
    if (shot.rect().contains(p) && qGray(shot.pixel(p)) < 80) return true;
  }
  return false;
}

}  // namespace duitest
