#pragma once

// The kind of a page: its decimal text is the caller tag of the page's media jobs and
// downloads. Kinds are not the page's position in the main window's tabs.
enum PageKind {
  PAGE_KIND_TEXT_TO_AUDIO = 0,
  PAGE_KIND_AUDIO_TO_TEXT = 1,
  PAGE_KIND_VIDEO_TO_AUDIO = 2,
  PAGE_KIND_VIDEO_TO_TEXT = 3,
  PAGE_KIND_VIDEO_DUBBING = 4,
  PAGE_KIND_TASK_CENTER = 5,
  PAGE_KIND_IMAGE_OCR_TEXT = 6,
  PAGE_KIND_IMAGE_TRANSLATE = 7,
  PAGE_KIND_TEXT_TRANSLATE = 8,
  PAGE_KIND_DOC_TRANSLATE = 9,
  PAGE_KIND_COUNT = 10,
  // Not a page: the dubbing page's text-to-speech pop-up, for media results only.
  PAGE_KIND_TEXT_TO_AUDIO_WND = 15,
};
