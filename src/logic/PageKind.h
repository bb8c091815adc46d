#pragma once

// The kind of a tool page: its decimal text is the caller tag of the page's media jobs and
// downloads, and it is the main window's tool index. Kinds are not the page's position in the
// main window's tabs. Kinds 11 to 14 are known to the page base only.
enum PageKind {
  PAGE_KIND_NONE = -2,
  PAGE_KIND_TEXT_TO_AUDIO = 0,
  PAGE_KIND_AUDIO_TO_TEXT = 1,
  PAGE_KIND_VIDEO_TO_AUDIO = 2,
  PAGE_KIND_VIDEO_TO_TEXT = 3,
  PAGE_KIND_VIDEO_DUBBING = 4,
  PAGE_KIND_TASK_CENTER = 5,
  PAGE_KIND_IMAGE_OCR = 6,
  PAGE_KIND_IMAGE_TRANSLATE = 7,
  PAGE_KIND_TEXT_TRANSLATE = 8,
  PAGE_KIND_DOC_TRANSLATE = 9,
  PAGE_KIND_AUDIO_SPLIT = 11,
  PAGE_KIND_AUDIO_CUT = 12,
  PAGE_KIND_AUDIO_MERGE = 13,
  PAGE_KIND_AUDIO_CONVERT = 14,
  // Not a page: the dubbing page's text-to-speech pop-up, for media results only.
  PAGE_KIND_TEXT_TO_AUDIO_WND = 15,
};

// The main window's pages have the kinds 0 to PAGE_KIND_COUNT - 1.
inline constexpr int PAGE_KIND_COUNT = 10;
