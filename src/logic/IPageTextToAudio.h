#pragma once

// The text-to-speech page's one operation the logic layer calls beyond those of every page.
class IPageTextToAudio {
 public:
  virtual ~IPageTextToAudio() = default;

  // The voice catalogue has arrived: choose the page's default voice when none is chosen yet.
  virtual void SelectDefaultAnchor() = 0;
};
